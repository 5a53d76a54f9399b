// Sections:
//   [SECTION] Published chords
//   [SECTION] Hosting decision
//   [SECTION] Chord watching
//   [SECTION] The picker
#include "zelkor/pad_menu.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor/i18n/translations.h"

namespace zelkor {

namespace {

// A decimal number, optionally signed with "+"; none for anything else.
Opt<u64> parse_decimal(Str text) {
  if (text.starts_with("+")) text = text.slice(1);
  if (text.empty()) return none;
  u64 value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return none;
    u64 digit = u64(c - '0');
    if (value > (U64_MAX - digit) / 10) return none;
    value = value * 10 + digit;
  }
  return value;
}

String chord_text(u16 chord) { return format_pad_chord(chord); }

// The mod's display name as its menu export gives it, else its id.
String name_of(const Vec<BusListing>& listing, Str mod_id) {
  for (const BusListing& l : listing)
    if (l.alive && l.kind == BusExportKind::Menu && l.mod_id == mod_id) return l.value;
  return String(mod_id);
}

class PickerCallbacks final : public MenuCallbacks {
 public:
  PickerCallbacks(PadMenu& pad, Menus& menus) : pad_(pad), menus_(menus) {}

  Result<MenuPage> open(MenuContext&) override {
    Vec<MenuRow> rows;
    for (const PickerEntry& entry : pad_.entries()) rows.push(MenuRow::sub_page(entry.name));
    return MenuPage::make(PICKER_PAGE_ID, tr("pad.picker_title"), static_cast<Vec<MenuRow>&&>(rows));
  }

  Status on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) override {
    if (event.kind != MenuEventKind::Activated || event.row >= pad_.entries().size())
      return Status::ok();
    stack.clear();
    pad_.pick(u32(event.row), menus_, context.now_ms);
    return Status::ok();
  }

 private:
  PadMenu& pad_;
  Menus& menus_;
};

}  // namespace

// [SECTION] Published chords ------------------------------------------------------------

Opt<PublishedChord> parse_published_chord(Str value) {
  usize cut = value.find(';');
  if (cut == NPOS) return none;
  ChordResult chord = parse_pad_chord(value.prefix(cut));
  if (!chord.ok) return none;
  Opt<u64> hold = parse_decimal(value.slice(cut + 1).trim());
  if (!hold) return none;
  return PublishedChord{chord.mask, *hold < PAD_HOLD_LIMIT_MS ? *hold : PAD_HOLD_LIMIT_MS};
}

// [SECTION] Hosting decision -------------------------------------------------------------

void PadMenu::decide(BusMember& bus, const PadMenuMod& me, u64 now_ms) {
  if (!me.pad_menu_on || !me.has_menu || !bus.joined()) return;
  if (checked_ && now_ms >= checked_ms_ && now_ms - checked_ms_ < PAD_HOSTING_CHECK_MS) return;
  // A frame that cannot have the bus lock decides nothing: the next one
  // tries again.
  const Vec<BusListing>* listed = bus.listing(now_ms);
  if (!listed) return;
  const Vec<BusListing>& listing = *listed;
  bus_ = &bus;
  my_id_ = String(me.id);

  // The candidate with the largest number hosts; the first among equals.
  const BusListing* host = nullptr;
  u64 best = 0;
  for (const BusListing& l : listing) {
    if (!l.alive || l.kind != BusExportKind::Pad || l.name.view() != Str(BUS_EXPORT_PAD_HOST))
      continue;
    Opt<u64> number = parse_decimal(l.value);
    if (!number || l.value.view().starts_with("+")) continue;
    if (!host || *number > best) {
      host = &l;
      best = *number;
    }
  }
  // The host's first chord that parses; the fallback; or this mod's own.
  u16 chord = me.chord;
  u64 hold = me.hold_ms < PAD_HOLD_LIMIT_MS ? me.hold_ms : PAD_HOLD_LIMIT_MS;
  String host_id = host ? host->mod_id : String();
  if (host) {
    Opt<PublishedChord> found;
    for (const BusListing& l : listing) {
      if (!l.alive || l.kind != BusExportKind::Pad || l.name.view() != Str(BUS_EXPORT_PAD_CHORD) ||
          l.mod_id != host_id)
        continue;
      if ((found = parse_published_chord(l.value))) break;
    }
    chord = found ? found->chord : PAD_FALLBACK_CHORD;
    if (found) hold = found->hold_ms;
  }
  bool hosts = host && host_id == me.id;
  // Older mods open the first menu listed: this mod's goes first.
  bool moved = hosts && bus.move_export_first(BusExportKind::Menu);
  if (bus.bus_work_skipped()) return;
  checked_ms_ = now_ms;

  // A changed result is logged.
  bool changed = !checked_ || hosts != hosts_ || chord != chord_ || hold != hold_ms_ ||
                 host_id != host_id_;
  checked_ = true;
  hosts_ = hosts;
  chord_known_ = true;
  chord_ = chord;
  hold_ms_ = hold;
  host_id_ = host_id;
  if (!changed) return;
  if (hosts && moved)
    log_line(cat("pad menu: this mod hosts the chord, ", chord_text(chord), " held ", u64_text(hold),
                 " ms (its menu moved first on the bus for older mods)"));
  else
    log_line(cat("pad menu: ", chord_text(chord), " held ", u64_text(hold), " ms, hosted by ",
                 host ? name_of(listing, host_id) : String("no mod")));
}

// [SECTION] Chord watching ----------------------------------------------------------------

void PadMenu::watch(BusMember& bus, const PadMenuMod& me, Menus& menus, const PadSnapshot& pad,
                    Shared& shared, u64 now_ms) {
  if (!me.pad_menu_on || !hosts_ || !chord_known_) return;
  menus.picker_chord = chord_;
  u16 buttons = pad.merged_buttons();
  bool down = (buttons & chord_) == chord_;

  // The game's own controls are held back while the chord is down, and a
  // little after, so the game does not act on its buttons too.
  if (down && chord_ != PAD_FALLBACK_CHORD) {
    if (!announced_) log_line(cat("pad menu: ", chord_text(chord_), " down, game controls held back"));
    announced_ = true;
    controls_blocked_until_ = now_ms + PAD_CHORD_BLOCK_MS;
  }
  if (down) {
    if (!held_) {
      held_ = true;
      held_since_ = now_ms;
    }
    last_seen_ = now_ms;
    if (now_ms - held_since_ >= hold_ms_ && !fired_) {
      fired_ = true;
      log_line(cat("pad menu: ", chord_text(chord_), " held ", u64_text(hold_ms_), " ms"));
      controls_blocked_until_ = now_ms + PAD_CHORD_BLOCK_MS;
      fire(bus, me, menus, shared, now_ms);
    }
  } else if (held_ && now_ms - last_seen_ >= PAD_CHORD_DROP_MS) {
    held_ = false;
    fired_ = false;
    announced_ = false;
  }
  if (now_ms < controls_blocked_until_) block_controls_this_frame(menus, controls_blocked_until_);
}

void PadMenu::fire(BusMember& bus, const PadMenuMod& me, Menus& menus, Shared& shared, u64 now_ms) {
  if (MenuHost* open = menus.open_host()) {
    if (open->prompt) return;
    log_line(cat("pad menu: closed with ", chord_text(chord_)));
    open_menu(menus, open->index, shared, now_ms);
    return;
  }
  if (menus.prompt_active) return;
  // The menus on the bus; when the list cannot be read (no bus, or its lock
  // held this frame), this mod's own menu alone.
  const Vec<BusListing>* listing = bus.joined() ? bus.listing(now_ms) : nullptr;
  Vec<PickerEntry> found;
  if (listing) {
    for (const BusListing& l : *listing)
      if (l.alive && l.kind == BusExportKind::Menu) found.push(PickerEntry{l.mod_id, l.name, l.value});
  } else if (me.has_menu) {
    found.push(PickerEntry{String(me.id), menus.host(0).open_action, String(me.display_name)});
  }
  // The console counts as an entry: with it, one mod's menu is a choice of
  // two, so a player with only a controller reaches the console too.
  bool console = console_host_ >= 0;
  if (found.size() + (console ? 1 : 0) <= 1) {
    if (found.size() == 1) log_line(cat("pad menu: opened with ", chord_text(chord_)));
    if (me.has_menu) open_menu(menus, 0, shared, now_ms);
    return;
  }
  stable_sort(found, [](const PickerEntry& a, const PickerEntry& b) { return a.name.view().less_than(b.name); });
  entries_ = static_cast<Vec<PickerEntry>&&>(found);
  log_line(cat("pad menu: picker with ", u64_text(entries_.size()),
               entries_.size() == 1 ? " mod menu" : " mod menus"));
  if (console) entries_.push(PickerEntry{my_id_, console_action_, String(tr("console.title"))});
  open_menu(menus, picker_host(menus), shared, now_ms);
}

// [SECTION] The picker --------------------------------------------------------------------

u32 PadMenu::picker_host(Menus& menus) {
  if (!has_picker_) {
    picker_index_ = u32(menus.size());
    menus.add_host(alloc_object<PickerCallbacks>(*this, menus), "");
    has_picker_ = true;
  }
  return picker_index_;
}

void PadMenu::pick(u32 row, Menus& menus, u64 now_ms) {
  if (row >= entries_.size()) return;
  const PickerEntry& entry = entries_[row];
  if (entry.mod_id == my_id_ && console_host_ >= 0 && entry.action == console_action_) {
    menus.open_host_request = console_host_;
    return;
  }
  if (entry.mod_id == my_id_) {
    menus.open_first_request = true;
    return;
  }
  BusEntryFn call = bus_ ? bus_->entry_of(entry.mod_id, now_ms) : nullptr;
  u8 reply[16];
  u64 length = 0;
  if (!call || call(BusEntryKind::QueueAction, entry.action.data(), entry.action.size(), nullptr, 0,
                    reply, sizeof reply, &length) != BusEntryResult::Done)
    log_line(cat("pad menu: ", entry.name, " didn't open its menu"));
}

}  // namespace zelkor
