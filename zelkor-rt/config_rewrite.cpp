// Settings writer that keeps a player's lines (see config_rewrite.h).
//
// Index
//   [SECTION] Value form
//   [SECTION] Where each key goes
//   [SECTION] Rewriting
#include "zelkor-rt/config_rewrite.h"

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/text_index.h"

namespace zelkor {

// [SECTION] Value form

namespace {

bool literal_form(Str value) {
  return value.contains('\\') && !value.contains('\'') && !value.contains('\n') &&
         !value.contains('\r');
}

}  // namespace

void append_config_value(String& out, Str value) {
  if (!literal_form(value)) return append_quoted_config_value(out, value);
  out.push('\'');
  out.append(value);
  out.push('\'');
}

String config_value_read_back(Str value) {
  if (literal_form(value) || !value.contains('\r')) return String(value);
  String out;
  out.reserve(value.size());
  for (char c : value)
    if (c != '\r') out.push(c);
  return out;
}

// [SECTION] Where each key goes

namespace {

// One key to write: its lower-case key, its section part and its value.
struct Wanted {
  String key;
  usize dot = 0;  // the key's first `.`: the section is key[0, dot)
  Str value;      // borrowed from the values config

  Str section() const { return key.view().prefix(dot); }
  Str name() const { return key.view().slice(dot + 1); }
};

// A mark of a key by its length and last byte: the lines of a long file
// whose keys no wanted key shares it with are passed by without a lookup.
u64 key_mark(Str key) {
  usize n = key.size();
  return u64(1) << ((n * 7 + (n ? u8(key[n - 1]) : 0)) & 63);
}

// Each key of `values` once, in order of first occurrence, with its last value.
struct WantedKeys {
  Vec<Wanted> list;
  TextIndex index;
  u64 marks = 0;  // key_mark of every key

  Opt<u32> find(Str key) const {
    if (!(marks & key_mark(key))) return none;
    return index.find(key, [&](u32 i) { return list[i].key.view(); });
  }
};

WantedKeys wanted_keys(const Config& values) {
  WantedKeys wanted;
  auto key_of = [&](u32 i) { return wanted.list[i].key.view(); };
  for (const ConfigEntry& e : values.entries) {
    String key = to_lower_ascii(e.key);
    usize dot = key.view().find('.');
    if (dot == NPOS || !is_valid_config_name(key)) continue;
    if (Opt<u32> at = wanted.index.find(key, key_of)) {
      wanted.list[*at].value = e.value.view();
      continue;
    }
    wanted.index.add(key, u32(wanted.list.size()), key_of);
    wanted.marks |= key_mark(key);
    Wanted& w = wanted.list.emplace();
    w.key = static_cast<String&&>(key);
    w.dot = dot;
    w.value = e.value.view();
  }
  return wanted;
}

// The last line that was read and the last refused line of one key.
struct KeyLines {
  usize entry = NPOS;
  usize refused = NPOS;
};

// Where keys of one section are added: after this line (its last block's
// last key or refused line, or its header).
struct SectionEnd {
  Str section;
  usize after = NPOS;
};

struct Places {
  Vec<KeyLines> keys;  // one for each wanted key, in its order
  Vec<SectionEnd> sections;
  TextIndex section_index;

  Opt<u32> find_section(Str section) const {
    return section_index.find(section, [&](u32 i) { return sections[i].section; });
  }
};

void find_places(const Vec<ConfigLine>& lines, const WantedKeys& wanted, Places& places) {
  auto section_of = [&](u32 i) { return places.sections[i].section; };
  places.keys.resize(wanted.list.size());
  Opt<u32> block;  // the section whose block the walk is in
  for (usize i = 0; i < lines.size(); ++i) {
    const ConfigLine& line = lines[i];
    if (line.kind == ConfigLineKind::Header) {
      Str section = line.section.view();
      block = places.section_index.find(section, section_of);
      if (!block) {
        block = u32(places.sections.size());
        places.section_index.add(section, *block, section_of);
        places.sections.push(SectionEnd{section, NPOS});
      }
      places.sections[*block].after = i;  // a later block of a section is its last
      continue;
    }
    if (line.kind == ConfigLineKind::Blank) continue;
    if (block) places.sections[*block].after = i;
    if (line.key.empty()) continue;
    Opt<u32> at = wanted.find(line.key.view());
    if (!at) continue;
    if (line.kind == ConfigLineKind::Entry) places.keys[*at].entry = i;
    else places.keys[*at].refused = i;
  }
}

// The line end the text uses: the one of its first line.
Str line_end_of(Str text) {
  usize lf = text.find('\n');
  if (lf != NPOS && lf > 0 && text[lf - 1] == '\r') return "\r\n";
  return "\n";
}

// The last line of `out` holds nothing but white space (or there is none).
bool ends_in_blank_line(Str out) {
  Str rest = out;
  if (rest.ends_with("\n")) rest = rest.prefix(rest.size() - 1);
  usize lf = rest.rfind('\n');
  Str last = lf == NPOS ? rest : rest.slice(lf + 1);
  return last.trim().empty();
}

void append_line(String& out, Str name, Str value, Str eol) {
  out.append(name);
  out.append(" = ");
  append_config_value(out, value);
  out.append(eol);
}

}  // namespace

// [SECTION] Rewriting

String rewrite_config_text(Str text, const Config& values) {
  if (values.entries.empty()) return String(text);
  Vec<ConfigLine> lines;
  Config read = parse_config_lines(text, lines);
  return rewrite_config_text(text, lines, read, values);
}

namespace {

// The reader's entries follow its entry lines one for one: the entry each
// line's would be, and how many there are.
u32 entry_positions(const Vec<ConfigLine>& lines, Vec<u32>& entry_of_line) {
  entry_of_line.reserve(lines.size());
  u32 entries = 0;
  for (const ConfigLine& line : lines) {
    entry_of_line.push(entries);
    if (line.kind == ConfigLineKind::Entry) ++entries;
  }
  return entries;
}

// The config of a text left as it was: the entries of its lines.
void take_read_entries(Config& taken, u32 entries, Config& into) {
  into.entries = static_cast<Vec<ConfigEntry>&&>(taken.entries);
  into.entries.resize(entries);
  for (ConfigEntry& e : into.entries) e.origin = 0;
  taken = Config();
}

// The rewrite of `text`; with `into`, also the config the new text reads as,
// built from the entries of `taken` (the object `read` is) as each line is
// written.
String rewrite(Str text, const Vec<ConfigLine>& lines, const Config& read, const Config& values,
               Config* taken, Config* into) {
  Vec<u32> entry_of_line;
  const u32 entries = entry_positions(lines, entry_of_line);
  WantedKeys wanted_index = wanted_keys(values);
  const Vec<Wanted>& wanted = wanted_index.list;
  if (wanted.empty()) {
    if (into) take_read_entries(*taken, entries, *into);
    return String(text);
  }

  Places places;
  find_places(lines, wanted_index, places);

  // What happens to each line: the key whose value it takes, and the keys
  // added after it; keys with nowhere to go open sections at the end.
  Vec<Opt<u32>> value_for;
  value_for.reserve(lines.size());
  for (usize i = 0; i < lines.size(); ++i) value_for.push(Opt<u32>());
  struct Added {
    usize after;  // a line, or NPOS for a new section at the end
    u32 key;
  };
  Vec<Added> added;
  bool changed = false;
  for (u32 k = 0; k < wanted.size(); ++k) {
    const Wanted& w = wanted[k];
    const KeyLines& kl = places.keys[k];
    if (kl.entry != NPOS || kl.refused != NPOS) {
      if (kl.entry != NPOS) {
        // The key's last entry line holds the value it reads as.
        if (read.entries[entry_of_line[kl.entry]].value.view() == w.value) continue;
        value_for[kl.entry] = k;
      } else {
        value_for[kl.refused] = k;
      }
      changed = true;
      continue;
    }
    Opt<u32> section = places.find_section(w.section());
    added.push(Added{section ? places.sections[*section].after : NPOS, k});
    changed = true;
  }
  if (!changed) {
    if (into) take_read_entries(*taken, entries, *into);
    return String(text);
  }
  // In the order of the lines they follow (a stable sort: each line's keys
  // in the order they were wanted), so one walk of the lines meets them all.
  stable_sort(added, [](const Added& a, const Added& b) { return a.after < b.after; });

  // An entry of the new text: the reader gives a written value back less
  // any CR of its quoted form.
  auto add_entry = [&](String key, Str value) {
    if (!into) return;
    ConfigEntry& e = into->entries.emplace();
    e.key = static_cast<String&&>(key);
    e.value = config_value_read_back(value);
  };
  if (into) into->entries.reserve(entries + added.size());

  Str eol = line_end_of(text);
  String out;
  out.reserve(text.size() + 64 * added.size() + 64);
  usize next_added = 0;
  for (usize i = 0; i < lines.size(); ++i) {
    const ConfigLine& line = lines[i];
    if (Opt<u32> k = value_for[i]) {
      out.append(text.slice(line.start, line.value_start - line.start));
      // `key =` with nothing after it: a blank before the value.
      if (line.value_start == line.value_end && line.value_start > line.start &&
          !is_ascii_space(text[line.value_start - 1]))
        out.push(' ');
      append_config_value(out, wanted[*k].value);
      out.append(text.slice(line.value_end, line.next - line.value_end));
      if (into) {
        // A line that was read keeps its key; a refused one is read now.
        String key = line.kind == ConfigLineKind::Entry
                         ? static_cast<String&&>(taken->entries[entry_of_line[i]].key)
                         : String(line.key);
        add_entry(static_cast<String&&>(key), wanted[*k].value);
      }
    } else {
      out.append(text.slice(line.start, line.next - line.start));
      if (into && line.kind == ConfigLineKind::Entry) {
        ConfigEntry& e = into->entries.emplace(static_cast<ConfigEntry&&>(taken->entries[entry_of_line[i]]));
        e.origin = 0;
      }
    }
    bool line_ended = line.has_lf;
    for (; next_added < added.size() && added[next_added].after == i; ++next_added) {
      const Wanted& w = wanted[added[next_added].key];
      if (!line_ended) out.append(eol);
      line_ended = true;
      append_line(out, w.name(), w.value, eol);
      add_entry(String(w.key), w.value);
    }
  }

  // New sections, in the order their first key was wanted: the keys with
  // nowhere to go sort last, still in the order they were wanted.
  for (usize a = next_added; a < added.size(); ++a) {
    Str section = wanted[added[a].key].section();
    bool first = true;
    for (usize b = next_added; b < a; ++b)
      if (wanted[added[b].key].section() == section) first = false;
    if (!first) continue;
    if (!out.empty()) {
      if (!out.view().ends_with("\n")) out.append(eol);
      if (!ends_in_blank_line(out)) out.append(eol);
    }
    out.push('[');
    out.append(section);
    out.push(']');
    out.append(eol);
    for (usize b = a; b < added.size(); ++b) {
      const Wanted& w = wanted[added[b].key];
      if (w.section() != section) continue;
      append_line(out, w.name(), w.value, eol);
      add_entry(String(w.key), w.value);
    }
  }
  if (taken) *taken = Config();
  return out;
}

}  // namespace

String rewrite_config_text(Str text, const Vec<ConfigLine>& lines, const Config& read,
                           const Config& values) {
  return rewrite(text, lines, read, values, nullptr, nullptr);
}

RewrittenConfig rewrite_config(Str text, const Vec<ConfigLine>& lines, Config&& read,
                               const Config& values) {
  RewrittenConfig result;
  result.text = rewrite(text, lines, read, values, &read, &result.config);
  return result;
}

}  // namespace zelkor
