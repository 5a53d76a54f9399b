// The harness: a stand-in for the mod loader and the game, for Windows (and
// Wine). It maps a mod DLL, fills its link record with real Windows functions
// behind cells, builds a fake game image at game_base with every place of
// zelkor-rt/engine/game_profile.h answered by recording fakes, and drives
// frames through zelkor_input_hook. Tests use this API; mod authors use the
// scenario runner (harness.exe, scenario.h) on top of it.
//
// One Harness lives at a time in a process: the host cells are plain
// functions that find it through a process-wide pointer. It may load several
// mods (each its own DLL copy and link record, mod_slot index and count), all
// driven by the same frames, as a game with several mods of the family is:
// they meet on the cross-mod bus, which the harness can also read and write
// as another mod would.
//
// Sections:
//   [SECTION] Options
//   [SECTION] Records of what the mod asked of the game
//   [SECTION] Hook calls
//   [SECTION] Harness
//   [SECTION] Game window
//   [SECTION] Keyboard
//   [SECTION] Controllers
//   [SECTION] Cross-mod bus
//   [SECTION] Child processes
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "zelkor-rt/bus/layout.h"
#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/sys/link.h"

namespace zk_harness {

using zelkor::f32;
using zelkor::i32;
using zelkor::u32;
using zelkor::u64;
using zelkor::u8;
using zelkor::u16;
using zelkor::i16;

// Exit codes of harness.exe (and of any process the harness runs in).
constexpr int EXIT_OK = 0;
constexpr int EXIT_EXPECT_FAILED = 1;  // a scenario expectation did not hold
constexpr int EXIT_USAGE = 2;          // bad command line or scenario text
constexpr int EXIT_ABORT = 86;         // the mod called the host's abort
constexpr int EXIT_CRASH = 87;         // an unhandled exception ended the process

// [SECTION] Options ----------------------------------------------------------
enum class ImageKind {
  Full,   // import cells and every game service in place
  Empty,  // an all-zero image of the same size: nothing answers
};

enum class ClockMode {
  Scenario,  // QueryPerformanceCounter reports the harness's own time (10 MHz)
  Real,      // the real counter and frequency
};

enum class WriteMode { Normal, Fail, Short };

// A further mod loaded beside the first, with its own embedded settings.
struct ModSpec {
  std::wstring dll;
  std::string embedded_config;
};

struct Options {
  std::wstring dll;                  // the mod DLL to load (mod 0)
  std::vector<ModSpec> more_mods;    // mods 1, 2, ...: mod_slot becomes index | count << 16
  bool fresh_copy = true;            // load a copy under a fresh name (fresh statics)
  std::wstring game_dir;             // created fresh; empty: a new folder under %TEMP%
  ImageKind image = ImageKind::Full;
  ClockMode clock = ClockMode::Scenario;
  u64 start_ms = 1000;               // scenario clock at load
  u64 frame_ms = 16;                 // scenario time per frame
  u32 game_timestamp = zelkor::SUPPORTED_GAME_TIMESTAMP;
  u32 mod_slot = 0;                  // low 16: index, high 16: count
  std::string embedded_config;       // copied into the link's text area (max 4096 bytes)
  bool game_table = false;           // hand over a game table
  u32 game_table_version = zelkor::GAME_TABLE_VERSION;
  char game_table_magic[8] = {'Z', 'L', 'K', 'R', 'G', 'T', 'B', '1'};
  bool echo_debug = false;           // echo each debugger line to stderr
  bool host_ready = true;            // false: fill the record but leave host_ready 0 (link absent)
  bool fake_xinput = true;           // load the fake XInput library first (fake_xinput\xinput1_4.dll)
};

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
};
// zelkor_set('Title', null, '0/0', '', -1, '', 'Search:', 'No matches'):
// strings in single quotes (\' \\ \n \t escaped), u32 with a "u", doubles
// with a "d", null, true and false.
std::string movie_call_text(const MovieRootCall& call);
// The calls as a JSON array of {"movie", "scene_id", "function", "outcome",
// "args": [{"type": "string"|"i32"|"u32"|"double"|"bool"|"null", "value"}]}.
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

// One XInput user slot of the fake library.
struct FakePad {
  bool connected = false;
  u16 buttons = 0;  // XInput bits
  int16_t stick_x = 0, stick_y = 0;
  u8 left_trigger = 0, right_trigger = 0;
};

// How far the fake GameInput lets the mod get.
enum class GameInputMode {
  Absent,       // the game's import of it is not bound (as under Wine)
  CreateFails,  // GameInputCreate fails
  NoReading,    // created; no gamepad reading
  Reading,      // created; the scripted gamepad state is read
};

// One of the game's pad slots.
struct GamePadSetting {
  bool present = false;  // the slot's cell points at an object
  bool connected = true;
  u32 type = zelkor::game::GAME_PAD_TYPE;
  u16 buttons = 0;       // the game's own bits (game_pad_bits)
  f32 stick_x = 0, stick_y = 0;  // -1 .. 1; y down positive, as the game keeps it
};
// The game's bits of XInput buttons.
u16 game_pad_bits(u16 xinput_buttons);

// A call of the game's control routines.
enum class ControlsCallKind { PlayerControls, DisableAllFor };
struct ControlsCall {
  ControlsCallKind kind;
  u32 value;     // the player index, or the frames
  bool args_ok;  // the controls table (and object) passed were the game's
};

// [SECTION] Hook calls -----------------------------------------------------------
// Register values a frame's call of zelkor_input_hook starts with, and what
// the fake cheat-input handler then saw. The caller stub (hook_stub.S) also
// passes two stack arguments and checks the callee-saved registers.
struct HookRegs {
  u64 rcx, rdx, r8, r9;
  u64 xmm[4][2];      // low and high halves of XMM0..XMM3
  u64 stack5, stack6;  // the fifth and sixth argument (on the stack)
};

struct HookResult {
  bool handler_called = false;   // the game's handler ran exactly once
  bool args_intact = false;      // every argument register and stack argument arrived unchanged
  bool stack_intact = false;     // the handler ran on the caller's frame (jumped to, not called)
  bool callee_saved_intact = false;  // rbx, rbp, rsi, rdi, r12..r15 survived the call
  bool marker_returned = false;  // the hook returned the handler's marker
  HookRegs seen{};               // what the handler saw
  bool ok() const {
    return handler_called && args_intact && stack_intact && callee_saved_intact &&
           marker_returned;
  }
};

// Register values for frame number n: every register distinct and non-trivial.
HookRegs regs_for_frame(u64 n);

// [SECTION] Harness ----------------------------------------------------------------
class Harness {
 public:
  Harness() = default;
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Maps the DLL and fills the link record (host_ready last). False with
  // error() set when the DLL does not load or has no ZELKOR_LINK.
  bool load(const Options& options);
  const std::string& error() const { return error_; }
  // zelkor_unload (if still mapped), then a fresh copy of the same DLL,
  // with a fresh link record and the same game and game folder.
  bool reload();

  // Entry points. call_hook runs one frame's hook call without touching the
  // clock; frame() advances the scenario clock by frame_ms, pumps the game
  // window's messages and calls the hook. The hook result of every frame is
  // checked; bad_frames() counts frames whose registers did not pass through.
  HookResult call_hook(const HookRegs& regs);
  // The same call through any hook (the harness's own tests use this).
  static HookResult call_hook_at(void* hook, const HookRegs& regs);
  HookResult frame();
  void frames(int n);
  u64 bad_frames() const { return bad_frames_; }
  u64 frame_count() const { return frame_count_; }
  void early_init();
  // zelkor_early_init of every mod at once, each on its own thread.
  void early_init_all_at_once();
  i32 queue_action(const std::string& name);              // from this thread
  i32 queue_action_from_thread(const std::string& name);  // from a new thread, joined
  i32 unload();
  bool has_entry_points() const;

  // Several mods: frames call every mod's hook in load order; the other
  // entry points, reload(), link() and the records below act on the selected
  // mod (0 at load).
  size_t mod_count() const { return mods_.size(); }
  bool select_mod(size_t index);
  size_t selected_mod() const { return selected_; }
  // The debugger lines of one mod (a line's mod is the cell it came through).
  std::vector<std::string> debug_lines_of(size_t mod) const;

  // The loaded module and its records.
  HMODULE module() const { return sel().module; }
  zelkor::LinkRecord* link() const { return sel().link; }
  const zelkor::GameTable** game_table_slot() const { return sel().table_slot; }
  zelkor::GameTable& game_table() { return table_; }  // contents handed over
  void hand_over_game_table(bool on);                 // sets/clears ZELKOR_GAME_TABLE

  // Clock (scenario mode): absolute ms, and moving it. time_ms() is the
  // mod's clock in either mode (the real counter's with --real-clock).
  void set_time_ms(u64 ms);
  void advance_ms(u64 ms);
  u64 time_ms() const;
  // Clock gate: once armed, the next QueryPerformanceCounter call (on any
  // thread) blocks until the gate is opened. Tests hold a thread inside the
  // mod this way (the clock is read inside the busy flag).
  void arm_clock_gate();
  bool wait_clock_gate_entered(u32 timeout_ms);  // true once a call is held
  void open_clock_gate();

  // Debugger lines (OutputDebugStringA), in order, as passed.
  std::vector<std::string> debug_lines() const;
  std::vector<std::string> take_debug_lines();
  bool debug_contains(const std::string& part) const;
  void set_echo_debug(bool on) { echo_debug_ = on; }

  // Files.
  const std::wstring& game_dir() const { return game_dir_; }
  std::wstring game_path(const std::wstring& relative) const;  // game_dir \ relative
  static std::string read_file(const std::wstring& path);     // empty when missing
  static bool file_exists(const std::wstring& path);
  // With `only_write` 0 the mode holds for every WriteFile; with n, only the
  // n-th WriteFile from now gets it (the others work), so one write of a
  // sequence can fail.
  void set_write_mode(WriteMode mode, u32 only_write = 0);
  u32 abort_count() const;
  // The host's allocator: blocks handed out and not freed, and their bytes
  // (every mod of the process together).
  static long long live_blocks();
  static long long live_bytes();

  // The fake game.
  u8* game_base() const { return image_; }
  ImageKind image_kind() const { return options_.image; }
  void set_notice_box(bool exists);
  std::vector<NoticeCall> notices() const;
  std::vector<std::string> notice_texts() const;  // Show and ShowFor texts
  void set_player(bool exists);
  void set_player_ped_pointer(u64 raw);  // what the player object holds at PLAYER_PED
  PedState& ped() { return ped_state_; }
  void write_ped();                      // copies ped() into the game's ped
  u64 ped_address() const;
  u32 ped_handle() const;                // its pool-0 handle
  zelkor::game::PoolDescriptor* pool(u32 kind);
  u64 pool_item_address(u32 kind, u32 index) const;
  void set_pool_cell(u32 kind, u64 raw);  // what the ENTITY_POOLS cell holds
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
  // Keyboard state buffer of the game.
  void set_game_key(u8 vk, bool down);
  void clear_game_keys();
  // Every read of the key-state counter sees a new value, and the arrays
  // change with every read: the n-th copy of the arrays (1-based) holds
  // exactly the key 'tag_base + n' down. Needs a full image.
  void set_key_counter_churn(bool on, u8 tag_base = 'A');
  u32 key_counter_reads() const;
  // The movie store (movie_store.cpp). False when the step cannot give that
  // answer (movie_steps() lists what each can).
  bool set_movie_answer(MovieStep step, MovieAnswer answer);
  bool add_movie_view(u32 width, u32 height);  // false past the store's room
  void clear_movie_views();
  void take_movie_scene(u32 scene_id);  // the store holds it for someone else
  std::vector<MovieLoadRecord> movie_loads() const;
  std::vector<MovieRootCall> movie_calls() const;
  std::vector<u32> movie_scenes() const;  // scenes the store has now (ours)

  // Controllers. XInput is process-wide (the fake library stays loaded).
  static bool fake_xinput_loaded();
  static void set_xinput_pad(u32 user, const FakePad& pad);
  static long xinput_calls();
  void set_gameinput(GameInputMode mode);
  void set_gameinput_pad(u32 buttons, f32 left_x, f32 left_y, f32 left_trigger = 0,
                         f32 right_trigger = 0, bool has_gamepad = true);
  long gameinput_readings_held() const;  // handed out and not released
  void set_game_pad(u32 slot, const GamePadSetting& setting);
  // The game's control routines: what they were asked, and whether the
  // player's controls object is there.
  std::vector<ControlsCall> controls_calls() const;
  void set_player_controls_absent(bool absent);
  // Frames the player's controls stay disabled: the last disable call's
  // count, one less after each frame.
  u32 controls_held_frames() const;

  // What the mods left in the fake game, one line each: the movie scenes
  // the store holds, the timecycle modifier set and the data files held, a
  // notice on screen, the player's controls held. Empty when nothing is.
  std::vector<std::string> game_leftovers() const;

  // Internal: the process-wide instance the cells reach.
  static Harness* current();

 private:
  friend struct Services;
  struct Mod {
    std::wstring dll;
    std::string embedded_config;
    u32 mod_slot = 0;
    std::wstring mapped_path;
    HMODULE module = nullptr;
    zelkor::LinkRecord* link = nullptr;
    const zelkor::GameTable** table_slot = nullptr;
    void* hook = nullptr;
    void* early_init = nullptr;
    void* queue_action = nullptr;
    void* unload = nullptr;
    std::vector<void*> cells;  // this mod's host cells (its own debugger cell)
  };
  Mod& sel() { return mods_[selected_]; }
  const Mod& sel() const { return mods_[selected_]; }
  bool map_dll(Mod& mod);
  void fill_link(Mod& mod, size_t index);
  void unmap(Mod& mod);
  bool build_image();
  void free_image();

  Options options_;
  std::string error_;
  std::wstring game_dir_;
  int copy_index_ = 0;
  std::vector<Mod> mods_ = std::vector<Mod>(1);
  size_t selected_ = 0;
  zelkor::GameTable table_{};
  u8* image_ = nullptr;
  bool echo_debug_ = false;
  u64 bad_frames_ = 0;
  u64 frame_count_ = 0;
  PedState ped_state_;
};

// [SECTION] Game window --------------------------------------------------------------
// A top-level window painted with a known pattern, on the thread that
// creates it (pumped by Harness::frame and by pump()).
struct Bgr {
  u8 b, g, r;
  bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
  bool operator!=(const Bgr& o) const { return !(*this == o); }
};
// The pattern at client pixel (x, y): never flat over any 2x1 area.
inline Bgr pattern_pixel(u32 x, u32 y) {
  return Bgr{u8((x * 3 + y) & 0xFF), u8((y * 5 + x / 2) & 0xFF), u8((x ^ y) & 0xFF)};
}

enum class Paint { Pattern, Flat };

class GameWindow {
 public:
  GameWindow() = default;
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Creates the window with this client size at the screen position and
  // shows it in the foreground.
  bool open(int width, int height, int x = 40, int y = 40);
  void close();
  HWND hwnd() const { return hwnd_; }
  void show();       // shown, restored and in the foreground
  void minimize();
  void hide();
  void resize(int width, int height);  // client size
  // Whether the window procedure answers WM_PRINTCLIENT (PrintWindow then
  // copies the pattern; otherwise PrintWindow gives flat black).
  void answer_print_client(bool on) { answer_print_client_ = on; }
  // Pattern (default) or one flat colour for every way of copying.
  void set_paint(Paint paint, Bgr flat = Bgr{0, 0, 0});
  // A flat window laid over the game window that never takes the
  // foreground: screen copies see it, window copies see the game.
  void cover(bool on, Bgr colour = Bgr{0, 0, 0});
  int client_width() const;
  int client_height() const;
  static void pump();

  bool answer_print_client_flag() const { return answer_print_client_; }
  Paint paint() const { return paint_; }
  Bgr flat_colour() const { return flat_; }

 private:
  HWND hwnd_ = nullptr;
  HWND cover_ = nullptr;
  bool answer_print_client_ = true;
  Paint paint_ = Paint::Pattern;
  Bgr flat_{0, 0, 0};
  Bgr cover_colour_{0, 0, 0};
  friend LRESULT CALLBACK game_window_proc(HWND, UINT, WPARAM, LPARAM);
  friend LRESULT CALLBACK cover_window_proc(HWND, UINT, WPARAM, LPARAM);
};

// Paints the window's current look into a device context at (0, 0).
void paint_game_window(const GameWindow& window, HDC dc, int width, int height);

// [SECTION] Keyboard -------------------------------------------------------------------
// SendInput from this process (the game window must be in the foreground
// for the mod to read the keys this way).
void send_key(u8 vk, bool down);
// Key-up for every key a test or scenario may press (a key left down by an
// exited process can stay down for the next one).
void release_test_keys();
// Virtual-key code by the framework's key names ("Pause", "X", "F5",
// "NumpadMultiply", "Ctrl", ...); 0 when unknown.
u8 vk_by_name(const std::string& name);

// [SECTION] Cross-mod bus ------------------------------------------------------------------
// The region the mods share, read and written from the harness as another
// mod would (under the region's lock word, with the SRW functions the lock
// cells use). Addresses by index 0..3 of the candidate list.
zelkor::BusRegion* bus_region();  // the first candidate holding a bus; null when none
// A bus header as the creating mod writes it (reserving the address).
bool bus_create_region(u32 address_index);
// Reserves the address with eight foreign magic bytes at its start.
bool bus_foreign_region(u32 address_index, const std::string& magic);
// Frees every candidate region (a game process that ends; tests start clean).
void bus_release_regions();
// A slot for a mod that is not loaded: id, generation and last-seen time
// (creating the region at the first address when there is none).
bool bus_write_slot(const std::string& id, u32 generation, u64 last_seen_ms);
// Every free slot taken by a made-up mod; returns how many were filled.
u32 bus_fill_slots(u64 last_seen_ms);
// The slot index of a mod id, or -1.
int bus_slot_of(const std::string& id);
// Posts `count` events from the sender (slot index + 1) as another mod would.
bool bus_post(u16 sender, const std::string& name, const std::string& payload, u32 count = 1);
// Calls a mod's entry function through its slot. The reply keeps at most
// `capacity` bytes. -100 when the mod has no slot or entry.
i32 bus_call(const std::string& id, i32 kind, const std::string& name, const std::string& args,
             std::string& reply, u64 capacity = 4096);
// Bus values written as words: int:N, num:X, bool:0|1, text:T, vec:X,Y,Z.
bool bus_encode_words(const std::vector<std::string>& words, std::string& out);
std::string bus_describe_values(const std::string& bytes);  // "int:5 text:abc", or "(undecodable)"

// [SECTION] Child processes ------------------------------------------------------------
struct ProcessResult {
  bool started = false;
  int exit_code = -1;
  std::string output;  // stdout and stderr, merged
};
// Runs a program with a command line (arguments after the program), waits
// at most timeout_ms, and collects its output.
ProcessResult run_process(const std::wstring& program, const std::wstring& args,
                          u32 timeout_ms = 60000);
// The folder of the running executable (harness.exe and the DLLs sit there).
std::wstring exe_dir();
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// Installs an unhandled-exception filter that prints the exception and ends
// the process with EXIT_CRASH.
void install_crash_filter();

// The other program of a "player switched away" test: run in a second process
// (the test or benchmark program started again with an argument of its own),
// it opens one plain 320x240 window at (x, y), takes the foreground and
// pumps messages until that process is ended. Returns the process's exit code.
int run_other_program_window(int x, int y);

}  // namespace zk_harness
