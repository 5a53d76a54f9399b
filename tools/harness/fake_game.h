// The fake game (fake_game.cpp and the files beside it): an image of the
// game's size at game_base with every place of zelkor-rt/engine/game_profile.h
// answered by a recording fake: the import cells, every native, the notice
// box, the front-end sound player, the player with its ped in entity pool 0
// and the pools, the game's language (game_language.cpp), the movie store
// (movie_store.cpp), the timecycle (timecycle.h) and the control routines
// (controllers.cpp). The key-state buffer and the controllers of the image
// are the input's (input.h).
//
// Sections:
//   [SECTION] Records of what the mod asked of the game
//   [SECTION] Fake game
#pragma once

#include <string>
#include <vector>

#include "tools/harness/options.h"
#include "zelkor-rt/engine/game_profile.h"

namespace zk_harness {

// [SECTION] Records of what the mod asked of the game -------------------------
struct NativeCall {
  std::string name;
  u64 hash;
  std::vector<u64> args;  // the argument slots as the handler saw them
  u32 result_count;
  u32 thread_id;
};

enum class NoticeKind { Show, ShowFor, Clear };
struct NoticeCall {
  NoticeKind kind;
  std::string text;      // as the game received it (up to the NUL)
  f32 seconds = 0;       // ShowFor
  u32 clear_arg = 0;     // Clear
  bool object_ok;        // the notice object passed was the game's
};

struct SoundPlay {
  u32 set_hash;
  u32 sound_hash;
};

// The fake movie store (game_profile.h, "Movie store"). Each step answers
// as told; the default is Ok everywhere, with one 1920x1080 view.
enum class MovieStep { Store, Ui, Slots, Loader, Load, Slot, Instance, Scene, Ready, Attach, Call };
enum class MovieAnswer { Ok, NotReady, Fail, NoMemory };
struct MovieStepInfo {
  MovieStep step;
  const char* name;     // as scenario lines write it
  const char* answers;  // the answers the step can give, "ok|fail|..."
  const char* fail;     // what "fail" does there
};
const std::vector<MovieStepInfo>& movie_steps();
bool movie_step_takes(MovieStep step, MovieAnswer answer);
bool parse_movie_answer(const std::string& word, MovieAnswer& out);

// One typed argument of a root call, as the game received it.
struct MovieValue {
  u32 kind = 0;        // game::MovieValueKind
  long long integer = 0;  // bool (0/1), i32, u32
  double number = 0;   // double
  std::string text;    // string
};
struct MovieRootCall {
  std::string movie;     // the name the movie was loaded under ("" for an unknown instance)
  u32 scene_id = 0;
  std::string function;  // without "root."
  std::vector<MovieValue> args;
  std::string outcome;   // "done", "not ready", "failed"
  u64 clock_ms = 0;      // the scenario clock when the game got the call
};
// zelkor_set('Title', null, '0/0', '', -1, '', 'Search:', 'No matches'):
// strings in single quotes (\' \\ \n \t escaped), u32 with a "u", doubles
// with a "d", null, true and false.
std::string movie_call_text(const MovieRootCall& call);
// The calls as a JSON array of {"movie", "scene_id", "function", "outcome",
// "clock_ms", "args": [{"type": "string"|"i32"|"u32"|"double"|"bool"|"null", "value"}]}.
std::string movie_calls_json(const std::vector<MovieRootCall>& calls);
struct MovieLoadRecord {
  std::string name;            // the name it was loaded under
  std::vector<u8> bytes;       // what the loader was handed
  std::string header_problem;  // empty when signature, version and size hold
  bool accepted = false;       // the loader made a movie of it
  u32 scene_id = 0;            // once its scene exists
  u32 width = 0, height = 0;   // the instance's viewport
};

// The player's ped as the fake game keeps it (layout: game_profile.h).
struct PedState {
  u64 model = zelkor::game::MODEL_JASON;
  f32 x = 0, y = 0, z = 0;
  f32 forward_x = 0, forward_y = 1;
};

// What the player's natives answer for the player's ped (player.cpp); the
// natives answer 0 for any other handle. Its vehicle is an item of pool 1.
struct PlayerFakeState {
  i32 death_state = 0;                     // GET_PED_DEATH_STATE: 0 alive, 1 dying, 2 dead
  i32 interior = 0;                        // GET_INTERIOR_FROM_ENTITY: 0 outside
  u32 weapon = zelkor::game::WEAPON_UNARMED;  // GET_CURRENT_PED_WEAPON; armed unless unarmed
  i32 vehicle = -1;                        // the pool-1 item the ped sits in, -1 on foot
  i32 seat = zelkor::game::SEAT_DRIVER;    // its seat there
  // The player utilities' game functions (player.cpp, "Player utilities").
  bool invincible = false;                 // PED_SET_INVINCIBLE
  u32 weapon_slots = 0;                    // PED_SET_WEAPON_SLOTS: 0 the game's own rule
  bool has_ground = true;                  // GROUND_PROBE finds ground below ...
  f32 ground_z = 0;                        // ... at this height
  i32 nearest_vehicle = -1;                // NEAREST_VEHICLE: a pool-1 item, -1 none
  std::vector<u32> carried = {};           // weapon hashes PED_DRAW_WEAPON can draw
  u32 outfit = 0;                          // the outfit on, by hash (0: the game's)
  bool outfits_load = true;                // OUTFIT_REQUEST_IS_LOADED answers true
};

// A call of the game's control routines.
enum class ControlsCallKind { PlayerControls, DisableAllFor };
struct ControlsCall {
  ControlsCallKind kind;
  u32 value;     // the player index, or the frames
  bool args_ok;  // the controls table (and object) passed were the game's
};

// [SECTION] Fake game ------------------------------------------------------------
class FakeGame {
 public:
  FakeGame() = default;
  ~FakeGame() { free(); }
  FakeGame(const FakeGame&) = delete;
  FakeGame& operator=(const FakeGame&) = delete;

  // Reserves the image; a full one gets every game service, at the places
  // the build keeps them (game_image.h). False with `error` set when the
  // image cannot be reserved.
  bool build(ImageKind kind, GameBuild build, std::string& error);
  bool build(ImageKind kind, std::string& error) { return build(kind, GameBuild::Supported, error); }
  void free();
  u8* base() const { return image_; }
  ImageKind image_kind() const { return kind_; }
  GameBuild game_build() const { return build_; }
  // Where this image keeps what the supported build keeps at `profile_offset`.
  u32 place(u32 profile_offset) const { return build_offset(build_, profile_offset); }
  // One frame of the game: the player's controls held back run down by one.
  void frame_passed();

  // The notice box.
  void set_notice_box(bool exists);
  std::vector<NoticeCall> notices() const;
  std::vector<std::string> notice_texts() const;  // Show and ShowFor texts

  // The player, its ped and the entity pools.
  void set_player(bool exists);
  void set_player_ped_pointer(u64 raw);  // what the player object holds at PLAYER_PED
  PedState& ped() { return ped_state_; }
  void write_ped();                      // copies ped() into the game's ped
  u64 ped_address() const;
  u32 ped_handle() const;                // its pool-0 handle
  zelkor::game::PoolDescriptor* pool(u32 kind);
  u64 pool_item_address(u32 kind, u32 index) const;
  void set_pool_cell(u32 kind, u64 raw);  // what the ENTITY_POOLS cell holds
  // The ped at pool-0 item `index` stands at this position; its handle.
  u32 set_ped_position(u32 index, f32 x, f32 y, f32 z);

  // The camera the game rendered last (the camera natives answer it) and
  // whether a line-of-sight probe hits something.
  void set_camera(f32 x, f32 y, f32 z, f32 pitch, f32 roll, f32 yaw, f32 fov);
  void set_line_of_sight_blocked(bool blocked);

  // Entities (player.cpp): an item of a pool becomes valid with the next
  // generation in its flags (a new handle), or invalid. False for an item
  // outside the pool; `handle` is the new item's.
  bool create_entity(u32 kind, u32 index, u32& handle);
  bool remove_entity(u32 kind, u32 index);
  u32 entity_handle(u32 kind, u32 index) const;  // as the pool rule makes it (valid or not)

  // The player's state the natives answer (player.cpp).
  PlayerFakeState player_state() const;
  void kill_player();     // dead (2)
  void respawn_player();  // alive, on foot
  void set_player_death_state(i32 state);
  void set_player_interior(i32 interior);
  void set_player_weapon(u32 hash);
  // Seats the ped in a vehicle (pool 1) or, with -1, takes it out: the
  // ped's vehicle pointer and the vehicle's seat occupant change together.
  // False for a vehicle outside the pool or a seat it lacks.
  bool set_player_vehicle(i32 vehicle, i32 seat);
  // A vehicle's passenger seats (GET_VEHICLE_MAX_PASSENGERS; 3 at the
  // start) and who sits where (VEHICLE_SEAT_OCCUPANT), for other peds.
  bool set_vehicle_passengers(u32 vehicle, i32 passengers);
  bool set_seat_occupant(u32 vehicle, i32 seat, u32 ped_handle);
  // The player utilities' places (player.cpp): the ground the probe finds
  // (none: not loaded yet), the vehicle the nearest-vehicle lookup gives,
  // the weapons the player carries, whether outfits load; a new character
  // for the player (the ped's item takes the next generation, a new handle,
  // and the game's defaults); and every call of those places, as text
  // ("invincible on", "weapon slots 2", "place 1.00 2.00 3.00", "ground
  // probe 1.00 2.00 103.00", "nearest vehicle", "seat 131074 -1",
  // "draw 3219281620").
  void set_ground(bool has_ground, f32 z);
  bool set_nearest_vehicle(i32 vehicle);
  void set_carried_weapons(const std::vector<u32>& hashes);
  void set_outfits_load(bool load);
  void replace_player_character();
  std::vector<std::string> player_calls() const;

  // Natives and the sound player.
  void set_clock_time(u32 hours, u32 minutes, u32 seconds = 0);
  void set_native_result(u64 hash, const std::vector<u64>& slots);
  std::vector<NativeCall> native_calls() const;
  std::vector<NativeCall> native_calls(const std::string& name) const;
  std::vector<SoundPlay> sounds() const;
  void remove_sound(u32 sound_hash);  // the set no longer has it
  void remove_sound_set();            // the set lookup finds nothing

  // The game's language (game_language.cpp): the table holds every language
  // of the fake game's catalogue (en fr de it es pt pl ru ja ko zh), all
  // offered, the game runs in English and its settings are idle until told
  // otherwise. False for a code the catalogue lacks.
  bool set_game_languages(const std::vector<std::string>& codes);  // the table, in order
  bool set_game_language_offered(const std::string& code, bool offered);
  void set_game_language_table(bool present);  // the table cell null or not
  bool set_game_language(const std::string& code);  // what the game runs in
  std::string game_language() const;
  void set_game_settings_busy(bool busy);
  u32 game_language_applies() const;  // calls of the apply routine
  void set_language_code_differs(bool differs);  // one code byte of the build check off

  // The movie store (movie_store.cpp). False when the step cannot give that
  // answer (movie_steps() lists what each can).
  bool set_movie_answer(MovieStep step, MovieAnswer answer);
  bool add_movie_view(u32 width, u32 height);  // false past the store's room
  void clear_movie_views();
  void take_movie_scene(u32 scene_id);  // the store holds it for someone else
  std::vector<MovieLoadRecord> movie_loads() const;
  std::vector<MovieRootCall> movie_calls() const;
  std::vector<u32> movie_scenes() const;  // scenes the store has now (ours)

  // The game's control routines (controllers.cpp): what they were asked,
  // and whether the player's controls object is there.
  std::vector<ControlsCall> controls_calls() const;
  void set_player_controls_absent(bool absent);
  // Frames the player's controls stay disabled: the last disable call's
  // count, one less after each frame.
  u32 controls_held_frames() const;

  // What the mods left in the game, one line each: the movie scenes the
  // store holds, the timecycle modifier set and the data files held, a
  // notice on screen, the player's controls held, the player invincible or
  // under a weapon-slot limit. Empty when nothing is.
  std::vector<std::string> leftovers() const;

 private:
  u8* image_ = nullptr;
  ImageKind kind_ = ImageKind::Full;
  GameBuild build_ = GameBuild::Supported;
  PedState ped_state_;
};

}  // namespace zk_harness
