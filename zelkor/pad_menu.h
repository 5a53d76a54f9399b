// The controller chord and the menu picker. Of all the mods on the bus, the
// one offering the highest "pad_host" number hosts the chord; it watches the
// chord every frame and, once it is held long enough, closes the open menu,
// or shows a picker page of every mod's menu and, last, its console. The
// console counts as an entry: only a host without one, when it is the only
// mod with a menu, opens its own menu at once. Picking a row opens that
// mod's menu: this mod's through the menus' one-frame request, another's
// through its bus entry function. When the bus's list cannot be read the
// picker lists this mod's menu alone (with the console).
#pragma once

#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/pad/pad.h"
#include "zelkor/menu/menus.h"

namespace zelkor {

constexpr u64 PAD_HOSTING_CHECK_MS = 1000;  // the hosting decision is remade this often
constexpr u64 PAD_CHORD_DROP_MS = 120;      // a release shorter than this keeps the hold
constexpr u64 PAD_CHORD_BLOCK_MS = 350;     // controls held back after the chord
constexpr u64 PAD_HOLD_LIMIT_MS = 5000;
constexpr u16 PAD_FALLBACK_CHORD = 0x00C0;  // L3 + R3, when no published chord parses

// What the pad menu needs to know of this mod.
struct PadMenuMod {
  Str id;
  Str display_name;
  bool has_menu;     // the mod offers at least one menu
  bool pad_menu_on;  // zelkor.pad_menu
  u16 chord;         // zelkor.pad_menu_chord
  u64 hold_ms;       // zelkor.pad_menu_hold_ms
};

// One menu the picker lists.
struct PickerEntry {
  String mod_id;
  String action;  // the action that opens the menu in its mod
  String name;    // the mod's display name
};

// "{chord};{hold}" as another mod publishes it: the chord must parse, the
// hold is decimal with an optional "+", taken as at most 5000 ms.
struct PublishedChord {
  u16 chord;
  u64 hold_ms;
};
Opt<PublishedChord> parse_published_chord(Str value);

class PadMenu {
 public:
  PadMenu() = default;
  PadMenu(const PadMenu&) = delete;
  PadMenu& operator=(const PadMenu&) = delete;

  // The hosting decision, at most once every 1000 ms; logs a changed result.
  void decide(BusMember& bus, const PadMenuMod& me, u64 now_ms);
  // Chord watching in the hosting mod, every frame.
  void watch(BusMember& bus, const PadMenuMod& me, Menus& menus, const PadSnapshot& pad,
             Shared& shared, u64 now_ms);
  // A row of the picker was activated: opens that mod's menu.
  void pick(u32 row, Menus& menus, u64 now_ms);

  // This mod's console: the picker lists it once, after the mods' menus
  // (only the hosting mod shows a picker, so it is listed once), and is
  // shown for it even when this mod's menu is the only one.
  void offer_console(Str action, u32 host) {
    console_action_ = String(action);
    console_host_ = i64(host);
  }

  bool hosts() const { return hosts_; }
  bool chord_known() const { return chord_known_; }
  u16 chord() const { return chord_; }
  u64 hold_ms() const { return hold_ms_; }
  const Vec<PickerEntry>& entries() const { return entries_; }

 private:
  void fire(BusMember& bus, const PadMenuMod& me, Menus& menus, Shared& shared, u64 now_ms);
  u32 picker_host(Menus& menus);

  // Hosting state.
  bool checked_ = false;
  u64 checked_ms_ = 0;
  bool hosts_ = false;
  bool chord_known_ = false;
  u16 chord_ = 0;
  u64 hold_ms_ = 0;
  String host_id_;  // the hosting mod at the last check ("" for none)
  // Chord state.
  bool held_ = false;
  u64 held_since_ = 0;
  u64 last_seen_ = 0;
  bool fired_ = false;
  bool announced_ = false;
  u64 controls_blocked_until_ = 0;
  // The picker.
  bool has_picker_ = false;
  u32 picker_index_ = 0;
  Vec<PickerEntry> entries_;
  BusMember* bus_ = nullptr;  // for picks of another mod
  String my_id_;
  String console_action_;
  i64 console_host_ = -1;
};

}  // namespace zelkor
