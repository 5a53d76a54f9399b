// Scenario lines of the fake game: the notice box, the player and its ped,
// the game's language, the key-state counter and the game clock.
#include "tools/harness/scenario/section.h"

#include <cstdio>
#include <sstream>

namespace zk_harness {

// These rows set up the fake game that the mod sees: the player and other peds, the camera, the
// languages, the notice box and the clock. Each one parses its words and hands the result to a
// setter of the fake game, or of the fake input for key-churn. They check nothing themselves; the
// mod meets the new state when it next looks, usually in the frames that a later line runs. Rows
// that change the player's ped edit the state from ped() and then call write_ped.
std::vector<ScenarioCommand> game_commands() {
  return {
    {"notice-box", "on|off", "the game's notice box exists or not",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       s.harness().game().set_notice_box(flag);
       return true;
     }},
    {"player", "on|off", "the player exists or not",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       s.harness().game().set_player(flag);
       return true;
     }},
    {"player-model", "jason|lucia|N", "the player ped's model",
     [](Scenario& s, const Words& a) {
       u64 model = 0;
       if (a[0] == "jason") model = zelkor::game::MODEL_JASON;
       else if (a[0] == "lucia") model = zelkor::game::MODEL_LUCIA;
       else if (!parse_u64(a[0], model)) return false;
       // ped() hands out the state itself, not a copy, so this assignment changes it in place.
       // write_ped follows, as after the other changes to the ped.
       s.harness().game().ped().model = model;
       s.harness().game().write_ped();
       return true;
     }},
    {"player-position", "X Y Z", "the player ped's position",
     [](Scenario& s, const Words& a) {
       // The numbers are parsed into a copy that is stored only when all three are good. A line
       // such as "player-position 1 2 abc" leaves the ped where it was, instead of half moved.
       PedState p = s.harness().game().ped();
       if (!parse_f32(a[0], p.x) || !parse_f32(a[1], p.y) || !parse_f32(a[2], p.z)) return false;
       s.harness().game().ped() = p;
       s.harness().game().write_ped();
       return true;
     }},
    {"ped-position", "INDEX X Y Z", "the ped at entity-pool-0 item INDEX (0-7) stands there; prints its handle",
     [](Scenario& s, const Words& a) {
       u64 index = 0;
       f32 x = 0, y = 0, z = 0;
       // The index is checked before the cast and before the call, so 8 or more is refused as a
       // line that was not understood.
       if (!parse_u64(a[0], index) || index > 7 || !parse_f32(a[1], x) || !parse_f32(a[2], y) ||
           !parse_f32(a[3], z))
         return false;
       // The ped is moved while the arguments of printf are worked out, so this one statement both
       // does the work and prints the handle for whoever reads the output.
       std::printf("ped %u has handle %u\n", unsigned(index), s.harness().game().set_ped_position(u32(index), x, y, z));
       return true;
     }},
    {"camera", "X Y Z PITCH ROLL YAW FOV",
     "the camera the game rendered last: position, rotation in degrees (yaw 0 looks along +y), vertical field of view",
     [](Scenario& s, const Words& a) {
       f32 v[7];
       // The words keep the order of the row's arguments: 0 to 2 are the position, 3 to 5 pitch,
       // roll and yaw, and 6 the field of view. All seven are parsed before the camera is touched.
       for (int i = 0; i < 7; ++i)
         if (!parse_f32(a[i], v[i])) return false;
       s.harness().game().set_camera(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
       return true;
     }},
    {"line-of-sight", "clear|blocked", "what a line-of-sight probe meets (clear at start)",
     [](Scenario& s, const Words& a) {
       // Checked first, because the comparison below would take any word but "blocked" as "clear".
       if (a[0] != "clear" && a[0] != "blocked") return false;
       s.harness().game().set_line_of_sight_blocked(a[0] == "blocked");
       return true;
     }},
    {"player-facing", "FX FY", "the player ped's forward direction",
     [](Scenario& s, const Words& a) {
       // A copy is used here for the same reason as in player-position. The two numbers are stored
       // as given and are not scaled to length 1, so a scenario should write a unit vector such as
       // "0 1".
       PedState p = s.harness().game().ped();
       if (!parse_f32(a[0], p.forward_x) || !parse_f32(a[1], p.forward_y)) return false;
       s.harness().game().ped() = p;
       s.harness().game().write_ped();
       return true;
     }},
    {"game-languages", "on|off", "the game's language table is there or not",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       s.harness().game().set_game_language_table(flag);
       return true;
     }},
    {"game-languages set", "CODES", "the table holds these languages of the catalogue, in order (en,de,fr)",
     [](Scenario& s, const Words& a) {
       std::vector<std::string> codes;
       std::istringstream in(a[0]);
       // "en,de,fr" gives three codes in that order. Two commas in a row give an empty code
       // between them, while a single comma at the end adds nothing.
       for (std::string code; std::getline(in, code, ',');) codes.push_back(code);
       // The setter's answer is returned as it is. If it refuses the list, the line counts as not
       // understood and the run ends.
       return s.harness().game().set_game_languages(codes);
     }},
    {"game-language-offered", "CODE on|off", "whether this edition offers the language by itself",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       // If the word is neither on nor off, the setter is not called. If the setter refuses the
       // code, the line is reported in the same way as a bad word.
       return on_off(a[1], flag) && s.harness().game().set_game_language_offered(a[0], flag);
     }},
    {"game-language", "CODE", "the language the game runs in",
     [](Scenario& s, const Words& a) { return s.harness().game().set_game_language(a[0]); }},
    {"game-settings", "busy|idle", "the game's settings object is changing something, or idle",
     [](Scenario& s, const Words& a) {
       if (a[0] != "busy" && a[0] != "idle") return false;
       s.harness().game().set_game_settings_busy(a[0] == "busy");
       return true;
     }},
    {"game-code language", "differs|matches",
     "one code byte of the language functions differs from the profile (the build check fails)",
     [](Scenario& s, const Words& a) {
       if (a[0] != "differs" && a[0] != "matches") return false;
       s.harness().game().set_language_code_differs(a[0] == "differs");
       return true;
     }},
    {"key-churn", "on|off",
     "every read of the game's key-state counter sees a new value (the n-th copy holds only the key 'A' + n)",
     [](Scenario& s, const Words& a) {
       bool flag = false;
       if (!on_off(a[0], flag)) return false;
       // This switch belongs to the harness's input, not to the fake game as in the other rows.
       s.harness().input().set_key_counter_churn(flag);
       return true;
     }},
    {"clock-time", "H M [S]", "what GET_CLOCK_HOURS, _MINUTES and _SECONDS return",
     [](Scenario& s, const Words& a) {
       u64 h = 0, m = 0, sec = 0;
       // Without S the seconds become 0; they are not kept from an earlier clock-time line. All
       // the words are parsed before the clock is set, so a bad one leaves the old time in place.
       if (!parse_u64(a[0], h) || !parse_u64(a[1], m) || (a.size() == 3 && !parse_u64(a[2], sec))) return false;
       s.harness().game().set_clock_time(u32(h), u32(m), u32(sec));
       return true;
     }},
  };
}

}  // namespace zk_harness
