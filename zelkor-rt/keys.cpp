// Key bindings and controller chords (see keys.h).
//
// Index
//   [SECTION] Key-name table
//   [SECTION] Key bindings
//   [SECTION] Controller chords
#include "zelkor-rt/keys.h"

namespace zelkor {

// [SECTION] Key-name table

u8 key_vk(u8 code) { return code < KEY_COUNT ? KEY_NAMES[code].vk : 0; }

Str key_printed_name(u8 code) { return code < KEY_COUNT ? Str(KEY_NAMES[code].name) : Str("?"); }

namespace {

// Every name and alias of the table with its key code, sorted by length and
// then by their bytes with A to Z folded to lower case: a binary search finds
// a name in seven comparisons, most of them settled by the length alone.
// Built by the compiler; a static_assert proves the names distinct.
struct KeyNameEntry {
  const char* text;
  u8 length;
  u8 code;
};

constexpr usize count_key_names() {
  usize n = 0;
  for (const KeyName& k : KEY_NAMES) n += k.alias ? 2 : 1;
  return n;
}
constexpr usize KEY_NAME_COUNT = count_key_names();

// <0, 0 or >0 as `a` sorts before, with or after `b`.
constexpr int compare_key_names(const char* a, usize a_length, const char* b, usize b_length) {
  if (a_length != b_length) return a_length < b_length ? -1 : 1;
  for (usize i = 0; i < a_length; ++i) {
    u8 x = u8(ascii_lower(a[i])), y = u8(ascii_lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

struct KeyNameIndex {
  KeyNameEntry entries[KEY_NAME_COUNT];
};

constexpr KeyNameIndex build_key_name_index() {
  KeyNameIndex index{};
  usize n = 0;
  for (usize code = 0; code < KEY_COUNT; ++code) {
    const KeyName& k = KEY_NAMES[code];
    index.entries[n++] = KeyNameEntry{k.name, u8(c_str_length(k.name)), u8(code)};
    if (k.alias) index.entries[n++] = KeyNameEntry{k.alias, u8(c_str_length(k.alias)), u8(code)};
  }
  for (usize i = 1; i < n; ++i) {
    KeyNameEntry e = index.entries[i];
    usize j = i;
    for (; j > 0; --j) {
      const KeyNameEntry& before = index.entries[j - 1];
      if (compare_key_names(before.text, before.length, e.text, e.length) <= 0) break;
      index.entries[j] = before;
    }
    index.entries[j] = e;
  }
  return index;
}

constexpr KeyNameIndex KEY_NAME_INDEX = build_key_name_index();

// Where the names of each length begin in the index (the last row: its end),
// so that a lookup searches only the names as long as the one it is given.
constexpr usize LONGEST_KEY_NAME = 15;
struct KeyNameLengths {
  u8 first[LONGEST_KEY_NAME + 2];
};
constexpr KeyNameLengths build_key_name_lengths() {
  KeyNameLengths lengths{};
  for (usize length = 0; length <= LONGEST_KEY_NAME + 1; ++length) {
    usize i = 0;
    while (i < KEY_NAME_COUNT && KEY_NAME_INDEX.entries[i].length < length) ++i;
    lengths.first[length] = u8(i);
  }
  return lengths;
}
constexpr KeyNameLengths KEY_NAME_LENGTHS = build_key_name_lengths();
static_assert(KEY_NAME_LENGTHS.first[LONGEST_KEY_NAME + 1] == KEY_NAME_COUNT,
              "a key name is longer than LONGEST_KEY_NAME");

constexpr bool key_names_distinct() {
  for (usize i = 1; i < KEY_NAME_COUNT; ++i) {
    const KeyNameEntry& a = KEY_NAME_INDEX.entries[i - 1];
    const KeyNameEntry& b = KEY_NAME_INDEX.entries[i];
    if (compare_key_names(a.text, a.length, b.text, b.length) >= 0) return false;
  }
  return true;
}
static_assert(key_names_distinct(), "two key names or aliases are the same name ignoring case");

}  // namespace

Opt<u8> find_key_code(Str name) {
  if (name.size() > LONGEST_KEY_NAME) return none;
  usize low = KEY_NAME_LENGTHS.first[name.size()], high = KEY_NAME_LENGTHS.first[name.size() + 1];
  while (low < high) {
    usize mid = (low + high) / 2;
    const KeyNameEntry& e = KEY_NAME_INDEX.entries[mid];
    int order = compare_key_names(name.data(), name.size(), e.text, e.length);
    if (order == 0) return Opt<u8>(e.code);
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return none;
}

// [SECTION] Key bindings

Str binding_error_text(BindingError error) {
  switch (error) {
    case BindingError::Empty: return "empty key binding";
    case BindingError::UnknownKey: return "unknown key name";
    case BindingError::NotOneKey: return "a binding is modifiers plus exactly one key, e.g. Ctrl+F5";
  }
  return "unknown key name";
}

namespace {

BindingsResult binding_failure(BindingError error) {
  BindingsResult r;
  r.ok = false;
  r.error = error;
  return r;
}

// Splits `text` at every `sep`, handing each trimmed part to `visit`; stops
// when `visit` returns false. Returns false when stopped.
template <typename Visit>
bool for_each_part(Str text, char sep, Visit visit) {
  usize start = 0;
  for (;;) {
    usize at = text.find(sep, start);
    usize end = at == NPOS ? text.size() : at;
    if (!visit(text.slice(start, end - start).trim())) return false;
    if (at == NPOS) return true;
    start = at + 1;
  }
}

// One piece between commas: modifiers plus at most one key.
bool parse_piece(Str piece, Hotkey& out, BindingError& error) {
  // A key alone, the common case, is one lookup. A modifier's name alone
  // is the modifier with its own flag set: it takes the walk below.
  if (!piece.contains('+')) {
    Opt<u8> code = find_key_code(piece);
    if (code && *code != KEY_SHIFT && *code != KEY_CTRL && *code != KEY_ALT) {
      out = Hotkey{0, 0, 0, *code};
      return true;
    }
  }
  Hotkey hk{0, 0, 0, 0};
  bool have_key = false;
  bool ok = for_each_part(piece, '+', [&](Str part) {
    if (part.eq_ignore_case("shift")) {
      hk.shift = 1;
    } else if (part.eq_ignore_case("ctrl") || part.eq_ignore_case("control")) {
      hk.ctrl = 1;
    } else if (part.eq_ignore_case("alt")) {
      hk.alt = 1;
    } else if (Opt<u8> code = find_key_code(part)) {
      if (have_key) {
        error = BindingError::NotOneKey;
        return false;
      }
      hk.key = *code;
      have_key = true;
    } else {
      error = BindingError::UnknownKey;
      return false;
    }
    return true;
  });
  if (!ok) return false;
  if (!have_key) {
    // A modifier on its own is the modifier's key with its own flag set.
    u32 modifiers = u32(hk.ctrl) + hk.shift + hk.alt;
    if (modifiers != 1) {
      error = BindingError::NotOneKey;
      return false;
    }
    hk.key = hk.ctrl ? KEY_CTRL : hk.shift ? KEY_SHIFT : KEY_ALT;
  }
  out = hk;
  return true;
}

}  // namespace

Opt<BindingError> parse_key_bindings_into(Str text, Vec<Hotkey>& hotkeys) {
  hotkeys.clear();
  Str t = text.trim();
  if (t.empty()) return BindingError::Empty;
  if (t.eq_ignore_case("none") || t.eq_ignore_case("unbound")) return none;

  // One piece, the common case: nothing to split at commas.
  if (!t.contains(',')) {
    Hotkey hk;
    BindingError error = BindingError::Empty;
    if (!parse_piece(t, hk, error)) return error;
    hotkeys.push(hk);
    return none;
  }

  // An empty piece anywhere makes the whole text empty-bound, whatever the
  // other pieces hold.
  bool any_empty = !for_each_part(t, ',', [](Str piece) { return !piece.empty(); });
  if (any_empty) return BindingError::Empty;

  BindingError error = BindingError::Empty;
  bool ok = for_each_part(t, ',', [&](Str piece) {
    Hotkey hk;
    if (!parse_piece(piece, hk, error)) return false;
    if (!hotkeys.contains(hk)) hotkeys.push(hk);
    return true;
  });
  if (ok) return none;
  hotkeys.clear();
  return error;
}

BindingsResult parse_key_bindings(Str text) {
  BindingsResult result;
  if (Opt<BindingError> error = parse_key_bindings_into(text, result.hotkeys))
    return binding_failure(*error);
  return result;
}

String format_key_binding(Hotkey hotkey) {
  String out;
  if (hotkey.ctrl && hotkey.key != KEY_CTRL) out.append("Ctrl+");
  if (hotkey.shift && hotkey.key != KEY_SHIFT) out.append("Shift+");
  if (hotkey.alt && hotkey.key != KEY_ALT) out.append("Alt+");
  out.append(key_printed_name(hotkey.key));
  return out;
}

String format_key_bindings(const Hotkey* hotkeys, usize count) {
  if (count == 0) return String("none");
  String out;
  for (usize i = 0; i < count; ++i) {
    if (i > 0) out.append(", ");
    out.append(format_key_binding(hotkeys[i]));
  }
  return out;
}

BindingKeys binding_keys(Hotkey hotkey) {
  BindingKeys keys{{0, 0, 0, 0}, 0};
  // A key outside the table can never be down, so nothing is asked of it.
  if (hotkey.key >= KEY_COUNT) return keys;
  keys.vk[keys.count++] = KEY_NAMES[hotkey.key].vk;
  if (hotkey.ctrl) keys.vk[keys.count++] = KEY_NAMES[KEY_CTRL].vk;
  if (hotkey.shift) keys.vk[keys.count++] = KEY_NAMES[KEY_SHIFT].vk;
  if (hotkey.alt) keys.vk[keys.count++] = KEY_NAMES[KEY_ALT].vk;
  return keys;
}

// [SECTION] Controller chords

namespace {

constexpr const char* TRIGGER_NAMES[] = {"LT", "RT", "L2", "R2", "LeftTrigger", "RightTrigger"};

bool is_name_filler(char c) { return c == ' ' || c == '\t' || c == '-' || c == '_'; }

// Equal ignoring ASCII case once the blanks, `-` and `_` of `written` are
// skipped ("DPad-Up", "left_thumb").
bool pad_name_matches(Str written, const char* name) {
  Str n(name);
  usize k = 0;
  for (char c : written) {
    if (is_name_filler(c)) continue;
    if (k >= n.size() || ascii_lower(c) != ascii_lower(n[k])) return false;
    ++k;
  }
  return k == n.size();
}

ChordResult chord_failure(ChordError error) {
  ChordResult r;
  r.ok = false;
  r.error = error;
  return r;
}

}  // namespace

Str chord_error_text(ChordError error) {
  switch (error) {
    case ChordError::UnknownButton:
      return "unknown button (use A B X Y LB RB L3 R3 View Menu DPadUp/Down/Left/Right)";
    case ChordError::Trigger: return "triggers (LT / RT) can't be in a chord";
    case ChordError::NamedTwice: return "a button is named twice";
    case ChordError::TooFew: return "a chord needs at least two buttons";
  }
  return "unknown button (use A B X Y LB RB L3 R3 View Menu DPadUp/Down/Left/Right)";
}

ChordResult parse_pad_chord(Str text) {
  u16 mask = 0;
  u32 buttons = 0;
  ChordError error = ChordError::UnknownButton;
  bool ok = for_each_part(text, '+', [&](Str part) {
    for (const char* trigger : TRIGGER_NAMES) {
      if (pad_name_matches(part, trigger)) {
        error = ChordError::Trigger;
        return false;
      }
    }
    for (const PadButton& button : PAD_BUTTONS) {
      for (const char* name : button.names) {
        if (!name || !pad_name_matches(part, name)) continue;
        if (mask & button.bit) {
          error = ChordError::NamedTwice;
          return false;
        }
        mask = u16(mask | button.bit);
        ++buttons;
        return true;
      }
    }
    error = ChordError::UnknownButton;
    return false;
  });
  if (!ok) return chord_failure(error);
  if (buttons < 2) return chord_failure(ChordError::TooFew);
  ChordResult r;
  r.mask = mask;
  return r;
}

String format_pad_chord(u16 mask) {
  String out;
  for (const PadButton& button : PAD_BUTTONS) {
    if (!(mask & button.bit)) continue;
    if (!out.empty()) out.append(" + ");
    out.append(button.names[0]);
  }
  return out;
}

}  // namespace zelkor
