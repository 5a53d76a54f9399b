// Scenario lines of the player utilities' places (game_profile.h, "Player
// utilities"): the ground the probe finds, the nearest vehicle, the weapons
// the player carries, outfits loading, a new character for the player; and
// checks of the player's state and of the calls the mod made.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/harness/scenario/section.h"
#include "tools/harness/services.h"

namespace zk_harness {

namespace {

// Counts the recorded player calls that contain a text, from the last mark on. With the mark at 3
// and five calls recorded, calls 3 and 4 are searched. A call counts once, however often the text
// occurs in it, and an empty stretch gives 0. The min() keeps the start inside the list if it is
// shorter than the mark.
size_t calls_with(Scenario& s, const std::string& part) {
  std::vector<std::string> calls = s.harness().game().player_calls();
  size_t n = 0;
  for (size_t i = std::min(s.mark().player_calls, calls.size()); i < calls.size(); ++i)
    if (calls[i].find(part) != std::string::npos) ++n;
  return n;
}

// The fixed form that positions are compared in: 12.3456 becomes "12.35". A scenario has to write
// both decimals too, as "12.00" and "12" are different texts.
std::string fixed2(f32 value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(value));
  return text;
}

// The player's state in the words `expect-player` takes.
std::string player_value(Scenario& s, const std::string& what) {
  FakeGame& game = s.harness().game();
  // One copy of the state serves all the answers below except the position, which is read from the
  // ped's memory.
  PlayerFakeState p = game.player_state();
  if (what == "invincible") return p.invincible ? "on" : "off";
  if (what == "weapon-slots") return std::to_string(p.weapon_slots);
  // A negative vehicle is on foot. Otherwise the text is two numbers, such as "2 0" for vehicle 2
  // and seat 0; the seat is a number even for the driver, so the word "driver" does not match
  // here.
  if (what == "vehicle") return p.vehicle < 0 ? "off" : std::to_string(p.vehicle) + " " + std::to_string(p.seat);
  if (what == "weapon") return std::to_string(p.weapon);
  if (what == "outfit") return std::to_string(p.outfit);
  if (what == "position") {
    f32 at[3] = {};
    // Copies the three floats as bytes from the ped's address plus PED_POSITION, the place in
    // memory where the position lies, so no float pointer is made from a plain address.
    std::memcpy(at, reinterpret_cast<const u8*>(game.ped_address()) + zelkor::game::PED_POSITION, sizeof at);
    return fixed2(at[0]) + " " + fixed2(at[1]) + " " + fixed2(at[2]);
  }
  // An unknown WHAT gives a text that no ordinary value equals, so the expectation does not hold
  // and shows "?" as the value found.
  return "?";
}

}  // namespace

std::vector<ScenarioCommand> player_utility_commands() {
  return {
    {"ground-height", "Z|none", "the ground probe finds ground at height Z below any point, or none (not loaded)",
     [](Scenario& s, const Words& a) {
       if (a[0] == "none") {
         // Without ground the height has no meaning; 0 merely fills the argument.
         s.harness().game().set_ground(false, 0);
         return true;
       }
       f32 z = 0;
       if (!parse_f32(a[0], z)) return false;
       s.harness().game().set_ground(true, z);
       return true;
     }},
    {"nearest-vehicle", "VEHICLE|none", "the vehicle (an item of pool 1) the nearest-vehicle lookup gives, or none",
     [](Scenario& s, const Words& a) {
       // -1 stands for no vehicle, as it does for set_player_vehicle().
       if (a[0] == "none") return s.harness().game().set_nearest_vehicle(-1);
       u64 vehicle = 0;
       return parse_u64(a[0], vehicle) && s.harness().game().set_nearest_vehicle(i32(vehicle));
     }},
    {"player-carries", "NAME|nothing [NAME] [NAME] [NAME]", "the weapons (by name, hashed as the game does) the player can draw",
     [](Scenario& s, const Words& a) {
       // "nothing" is skipped rather than hashed, so on its own it leaves the list empty.
       std::vector<u32> hashes;
       for (const std::string& name : a)
         if (name != "nothing") hashes.push_back(game_string_hash(name.c_str()));
       s.harness().game().set_carried_weapons(hashes);
       return true;
     }},
    {"outfits-load", "on|off", "whether an outfit asked for loads (OUTFIT_REQUEST_IS_LOADED; on at the start)",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       // Any word but "on" or "off" fails the line and leaves the setting alone.
       if (!on_off(a[0], flag)) return false;
       s.harness().game().set_outfits_load(flag);
       return true;
     }},
    {"player-replace", "",
     "the game gives the player a new character: the ped's item takes the next generation (a new handle) "
     "and the game's defaults (not invincible, no weapon-slot limit)",
     [](Scenario& s, const Words&) {
       s.harness().game().replace_player_character();
       return true;
     }},
    {"expect-player", "WHAT VALUE [VALUE] [VALUE]",
     "the player's state: invincible on|off, weapon-slots N, vehicle VEHICLE SEAT|off, weapon NAME|unarmed, "
     "outfit NAME|0 (names hashed), position X Y Z (two decimals)",
     [](Scenario& s, const Words& a) {
       std::string want;
       // Joins the words with single spaces, the form player_value() builds, so that position and
       // vehicle can be compared as one text.
       for (size_t i = 1; i < a.size(); ++i) want += (i > 1 ? " " : "") + a[i];
       // Weapons and outfits are held as hashes, so a name is hashed and written as a decimal
       // number. "unarmed" and "0" are left out: hashing "0" would look for an outfit of that name
       // instead of none.
       if (a[0] == "weapon" || a[0] == "outfit")
         if (want != "unarmed" && want != "0") want = std::to_string(game_string_hash(want.c_str()));
       // The unarmed state has its own constant, written in decimal because player_value() gives
       // the weapon that way.
       if (a[0] == "weapon" && want == "unarmed") want = std::to_string(zelkor::game::WEAPON_UNARMED);
       std::string have = player_value(s, a[0]);
       // The outcome goes to s.expect(), and the handler returns true either way.
       s.expect(have == want, "the player's " + a[0] + " is " + want + " (" + have + ")");
       return true;
     }},
    {"expect-player-call", "\"TEXT\" [COUNT]",
     "a call of the player utilities' places containing TEXT since the last mark (COUNT times)",
     [](Scenario& s, const Words& a) {
       u64 want = 0;
       if (a.size() == 2 && !parse_u64(a[1], want)) return false;
       size_t n = calls_with(s, a[0]);
       // With COUNT the number must match exactly, so a COUNT of 0 demands that no such call was
       // made. Without it one call is enough.
       s.expect(a.size() == 2 ? n == want : n > 0,
                "player call \"" + a[0] + "\" " + (a.size() == 2 ? a[1] + " times" : std::string("at least once")) +
                    " (" + std::to_string(n) + ")");
       return true;
     }},
  };
}

}  // namespace zk_harness
