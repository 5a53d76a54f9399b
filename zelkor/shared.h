// Shared: the runtime's state that a mod's actions, hooks and timers reach
// through their context. It lives in the runtime object for the whole
// mapping of the library and is used on the home thread only.
#pragma once

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor/player_utilities.h"
#include "zelkor/images/image_overlay.h"
#include "zelkor/profile.h"
#include "zelkor/prompt_request.h"
#include "zelkor/schedule.h"
#include "zelkor/speech/board.h"
#include "zelkor/storage.h"
#include "zelkor/typed_settings.h"

namespace zelkor {

class Registry;

struct Shared {
  Store store;          // this mod's persistent key/value store
  Scheduler scheduler;  // timers and hooks
  Profiler profile;     // the timing profile (off unless the settings ask)
  u64 now_ms = 0;       // the time of the current tick (ms)
  bool unloading = false;  // set by the shutdown: start no new work
  PromptRequests prompts;  // text prompts asked for, shown by the next menu step
  Vec<SpeechRequest> said;  // speech lines said since the last speech step, which takes them
  Registry* registry = nullptr;  // the mod's actions (zelkor/registry.h); null in some tests
  PlayerUtilities player;  // what this mod keeps applied to the player (invincibility, ...)
  BusMember* bus = nullptr;  // this mod on the cross-mod bus (joined or alone)
  ImageOverlay images;     // pictures on screen (zelkor/images/image_overlay.h)

  // A timer due at an absolute time or after a delay; the class form is
  // taken (freed when done or cancelled), the plain form is copied.
  u64 schedule(u64 due_ms, Timer* callback) { return scheduler.schedule(due_ms, callback); }
  u64 schedule_in(u64 delay_ms, Timer* callback) { return schedule(now_ms + delay_ms, callback); }
  u64 schedule(u64 due_ms, TimerFn fire) { return schedule(due_ms, alloc_object<TimerOfFn>(fire)); }
  u64 schedule_in(u64 delay_ms, TimerFn fire) { return schedule(now_ms + delay_ms, fire); }
  void cancel(u64 id) { scheduler.cancel(id); }
  u64 now() const { return now_ms; }

  // A line of text from the player; the handler (taken) gets the answer or
  // nothing exactly once. Cancelling ends the pending prompt with nothing.
  void request_text_prompt(Str title, Str initial_text, PromptHandler* handler) {
    prompts.request(title, initial_text, handler);
  }
  void request_text_prompt(Str title, Str initial_text, PromptFn on_answer) {
    request_text_prompt(title, initial_text, alloc_object<PromptOfFn>(on_answer));
  }
  // The same with its options (zelkor/prompt_request.h): a longer line, path
  // typing, over the open menu, or a hotkey instead of text.
  void request_prompt(Str title, Str initial_text, const PromptOptions& options,
                      PromptHandler* handler) {
    prompts.request(title, initial_text, handler, options);
  }
  void cancel_text_prompt() { prompts.cancel_requested = true; }

  // A speech line (zelkor/speech/speech.h): over a ped (its script handle),
  // over the player's character, or ambient (a subtitle). `duration_ms` 0
  // lets the framework's rule decide; a `speech.secs` of the player's wins
  // over both. The speech host of all the mods draws it.
  void say_for_ped(i32 ped, Str text, u64 duration_ms = 0) { say(SpeakerKind::Ped, ped, text, duration_ms); }
  void say_for_player(Str text, u64 duration_ms = 0) { say(SpeakerKind::Player, 0, text, duration_ms); }
  void say_ambient(Str text, u64 duration_ms = 0) { say(SpeakerKind::Ambient, 0, text, duration_ms); }
  void say(SpeakerKind kind, i32 ped, Str text, u64 duration_ms) {
    if (unloading) return;
    said.push(SpeechRequest{kind, ped, String(text), duration_ms});
  }

  // A game event to the other mods' game-event handlers ("game:{name}" on
  // the bus, the values as its payload); at most 8 events a frame. This
  // mod's own handlers do not get it.
  Status post_game_event(Str name, const Vec<BusValue>& values);  // game_events.cpp

  Opt<String> get(Str key) { return store_get(store, key); }
  Opt<bool> get_bool(Str key) { return store_get_bool(store, key); }
  Opt<i64> get_int(Str key) { return store_get_int(store, key); }
  Status set(Str key, Str value) { return store_set(store, key, value, now_ms); }
  Status set_bool(Str key, bool value) { return store_set_bool(store, key, value, now_ms); }
  Status set_int(Str key, i64 value) { return store_set_int(store, key, value, now_ms); }
  // True when the key was there; the store is then saved like after a set.
  bool remove(Str key) { return store_remove(store, key, now_ms); }

  // Saves `key = value` under [mod] of "mods\{mod id}\settings.toml" at
  // once, for the next start (zelkor/typed_settings.h); the value read at
  // start-up is not changed.
  Status save_setting(Str key, Str value) { return save_mod_setting(store.mod_id, key, value); }
  Status save_setting_bool(Str key, bool value) { return save_setting(key, value ? "true" : "false"); }
  Status save_setting_int(Str key, i64 value) { return save_setting(key, i64_text(value).view()); }
};

}  // namespace zelkor
