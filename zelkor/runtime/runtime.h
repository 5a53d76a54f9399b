// The runtime object: built once by the start-up, worked on by every frame
// tick and by the shutdown, and freed by zelkor_unload after the shutdown
// (the host's allocator outlives the mapping).
//
//   startup.cpp   the start-up steps, the registrar given to the mod
//   tick.cpp      one frame tick
//   thread_check  which thread runs actions (home thread and adoption)
//   shutdown.cpp  what zelkor_unload runs while Running
#pragma once

#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/keys.h"
#include "zelkor-rt/entry/lifecycle.h"
#include "zelkor-rt/pad/pad.h"
#include "zelkor/button_names.h"
#include "zelkor/commands.h"
#include "zelkor/console.h"
#include "zelkor/entity_events.h"
#include "zelkor/game_events.h"
#include "zelkor/i18n/game_language_switch.h"
#include "zelkor/menu/image_drawing.h"
#include "zelkor/input_source.h"
#include "zelkor/menu/menu_drawing.h"
#include "zelkor/menu/menus.h"
#include "zelkor/pad_menu.h"
#include "zelkor/mod.h"
#include "zelkor/registry.h"
#include "zelkor/runtime/framework_settings.h"
#include "zelkor/runtime/thread_check.h"
#include "zelkor/shared.h"
#include "zelkor/speech/speech.h"

namespace zelkor {

constexpr Str FRAMEWORK_VERSION_TEXT = "Zelkor 0.2.26-beta.4";

// What a tick asks of the world. The defaults reach the host and the game;
// native tests and benchmarks put their own in place.
struct RuntimeSeams {
  InputSeams input;  // the keyboard and the controllers, also read by an opening menu
  bool (*player_exists)();
  Vec<String> (*take_queued)();
  GameLanguageSeams game_language;  // the game's language table and settings
};
RuntimeSeams default_runtime_seams();

struct Runtime {
  const ModDefinition* definition = nullptr;
  String display_name;         // "Better Pictavo" for "zelkor-better-pictavo"
  FrameworkSettings settings;  // effective framework settings
  u32 mod_count = 1;           // mods the host loaded (high half of mod_slot, 0 read as 1)
  Registry registry;           // actions and their bindings
  Shared shared;               // store, scheduler, time
  ThreadState threads;         // home thread, adoption, foreign presses
  Menus* menus = nullptr;      // the mod's menus (owned; always there once started)
  MenuMovieSeams menu_movie = default_menu_movie_seams();  // what the menus are drawn with
  ImageDrawing images;         // the image overlay's movie
  BusMember bus;               // this mod's slot on the cross-mod bus (when joined)
  CommandTable commands;       // what other mods may call through the bus
  EventHandlers event_handlers;  // the mod's handlers of bus events
  GameEvents game_events;        // the mod's game-event handlers and what they compare
  EntityEvents entity_events;    // the mod's entity handlers and the pools' scan
  Vec<BusOffer> mod_offers;    // exports the mod publishes beside the framework's
  PadMenu pad_menu;            // the controller chord and the menu picker
  Console console;             // the framework's console page
  ButtonNames button_names;    // how controller buttons are named in hints
  GameLanguageSwitch game_language;  // `zelkor.game_language`
  Speech speech;               // speech lines of every mod (drawn when this copy hosts them)
  RuntimeSeams seams = default_runtime_seams();

  // Per-tick working lists, kept to reuse their storage.
  KeySet hotkey_keys{};    // the bound hotkeys' own keys (again after a menu changed one)
  KeySet modifier_keys{};  // Ctrl, Shift and Alt with their variants, when a hotkey is bound
  InputSnapshot frame_input{};  // the keys in use, the pad with its keyboard word idle
  Vec<u32> pressed;
  Vec<u32> run_list;

  Runtime() = default;
  ~Runtime() { free_object(menus); }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
};

// The mod's definition is a parameter so that native tests start the runtime
// with mods of their own; runtime_start passes zelkor_mod_definition().
Runtime* start_runtime(const ModDefinition& definition, StartMode mode, u32 thread_id);
// One frame tick on the given thread (runtime_tick asks the host for it).
void frame_tick(Runtime& runtime, u64 now_ms, u32 thread_id);
void shutdown_runtime(Runtime& runtime, u64 now_ms);

// The keys some reader of a tick's snapshot at `now_ms` uses: the hotkeys
// with their modifiers, and the menus' keys while a menu is open or keeps
// the game's controls blocked (every key after set_read_every_key(true)).
KeySet keys_in_use(const Runtime& runtime, u64 now_ms);

// The tick's keyboard read of those keys through the runtime's input
// source. While the game is in front (each key a call into Windows) it reads
// in two steps: first the hotkeys' own keys, the menus' keys and the keys
// this mod holds on the bus; then Ctrl, Shift and Alt, only when a hotkey's
// key is down (until then no hotkey can match, whatever the modifiers are).
// Every reader sees what it would see on a read of all the keys in use.
void read_keys_in_use(const Runtime& runtime, u64 now_ms, bool game_in_front, KeySnapshot& keys);

// Every tick reads every key, as the tick did before it read only the keys
// in use: kept so that a benchmark measures both in one run.
void set_read_every_key(bool on);

// The exports this mod publishes on the bus: its first menu's opening action
// (BusExportKind::Menu, with the display name), "pad_host", "pad_chord" and
// "speech_host", then the mod's own.
Vec<BusOffer> bus_offers(const Runtime& runtime);

// The id without a leading "zelkor_" or "zelkor-", split at "_" and "-" into
// capitalised words joined with blanks.
String display_name_of(Str id);

}  // namespace zelkor
