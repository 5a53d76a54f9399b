// The action registry: named actions in registration order (the index in
// that order identifies an action everywhere), their hotkey bindings from the
// settings, press detection on the keyboard snapshot, and running an action
// with its result handling, including the retries while a game model streams
// in. Everything runs on the home thread, except find(), which
// zelkor_queue_action also calls while it holds the busy flag.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/keys.h"
#include "zelkor/mod.h"
#include "zelkor/problem_list.h"

namespace zelkor {

struct Config;

constexpr u64 PRESS_BOUNCE_MS = 50;  // a press this soon after a release is ignored

// The menus as the dispatch sees them: an action that opens a menu toggles it,
// and other actions are skipped while any menu is open. A null `context`
// means the mod has no menus.
struct MenuSwitchSeams {
  void* context;
  bool (*any_open)(void* context);
  void (*toggle)(void* context, u32 menu, Shared& shared, u64 now_ms);
};

struct RetryEntry {
  u32 index;
  u64 first_ms;
};

class Registry {
 public:
  struct Entry {
    String name;
    Vec<Hotkey> defaults;
    Action* callback;      // owned; null for a menu's opening action
    i32 menu;              // the menu this action opens, or -1
    Vec<Hotkey> hotkeys;   // in force after binding
    bool was_down;         // some hotkey held at the previous tick
    bool released;         // release record: kind
    u64 released_ms;       // release record: time of the last release
  };

  Registry() = default;
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Registry rules: a name of a-z, 0-9 and "_" only, registered once. A
  // refused callback is freed; the problem text goes to `problems`.
  void register_action(Str name, Vec<Hotkey> default_hotkeys, Action* callback,
                       ProblemList& problems);
  // The opening action of a menu: no default hotkey, only settings bind it.
  void register_menu_action(Str name, u32 menu, ProblemList& problems);

  Opt<u32> find(Str name) const;
  usize size() const { return entries_.size(); }
  const Entry& entry(u32 index) const { return entries_[index]; }
  Str name(u32 index) const { return entries_[index].name; }

  // Binds every action from the `keys` entries of the merged settings (or
  // its defaults). With a single mod loaded, `keys` entries naming no action
  // (and no binding the mod read itself) are problems; entries of another
  // mod's [keys.{id}] pass silently. A hotkey shared by two actions is
  // reported per pair. A problem with a `keys` entry belongs to that entry's
  // source.
  void bind(const Config& settings, u32 mod_count, ProblemList& problems);
  // The mod read `keys.{name}` itself (Registrar::binding).
  void note_binding_read(Str name);
  // "action `{name}` on {hotkeys}" or "action `{name}` (unbound)".
  String binding_line(u32 index) const;
  // The keys press detection reads: every bound hotkey's own key in `keys`;
  // Ctrl, Shift and Alt with their variants in `modifiers` (what they are
  // matters only while some hotkey's key is down).
  void add_binding_keys(KeySet& keys, KeySet& modifiers) const;
  // The action's hotkeys from now on (a mod's menu changed them); the tick
  // then reads the keys they need.
  void set_hotkeys(u32 index, Vec<Hotkey> hotkeys);
  // True once after set_hotkeys.
  bool take_hotkeys_changed() {
    bool changed = hotkeys_changed_;
    hotkeys_changed_ = false;
    return changed;
  }

  // Press detection: `held(hotkey)` says whether a hotkey matches this tick's
  // keyboard snapshot. Appends the indices pressed now, in registration order.
  template <typename Held>
  void detect(Held held, u64 now_ms, Vec<u32>& pressed) {
    for (u32 i = 0; i < entries_.size(); ++i) {
      Entry& e = entries_[i];
      bool down = false;
      for (const Hotkey& hotkey : e.hotkeys) {
        if (held(hotkey)) {
          down = true;
          break;
        }
      }
      if (down && !e.was_down) {
        u64 since = now_ms >= e.released_ms ? now_ms - e.released_ms : 0;
        if (!(e.released && since < PRESS_BOUNCE_MS)) pressed.push(i);
      } else if (!down && e.was_down) {
        e.released = true;
        e.released_ms = now_ms;
      }
      e.was_down = down;
    }
  }

  // Runs one action and handles its result (logging, retry list).
  void run(u32 index, u64 first_ms, u64 now_ms, Shared& shared);
  // The tick's action step: the retry list first, then the run list in order.
  // `menus` may be null (no menu offered).
  void dispatch(const Vec<u32>& run_list, u64 now_ms, Shared& shared,
                const MenuSwitchSeams& menus);

  void set_model_wait_ms(u64 ms) { model_wait_ms_ = ms; }
  const Vec<RetryEntry>& retry_list() const { return retry_; }

 private:
  bool in_retry_list(u32 index) const;

  Vec<Entry> entries_;
  Vec<String> bindings_read_;  // `keys` names the mod reads itself
  Vec<RetryEntry> retry_;
  u64 model_wait_ms_ = 5000;
  bool hotkeys_changed_ = false;
};

// Whether a name is lower-case letters, digits and "_" (and not empty).
bool valid_action_name(Str name);

}  // namespace zelkor
