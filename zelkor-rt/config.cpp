// Settings file reader and writer (see config.h).
//
// Index
//   [SECTION] Messages
//   [SECTION] Names
//   [SECTION] Reading
//   [SECTION] Lookup and update
//   [SECTION] Writing
//   [SECTION] Value interpretation
#include "zelkor-rt/config.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/base/text_index.h"

namespace zelkor {

// [SECTION] Messages
// The texts users see in the log after "{source} line {n}: ". The escape text
// shows the four escapes as they are typed in a file.

namespace {

constexpr const char* MSG_ARRAY_OF_TABLES = "arrays of tables (`[[...]]`) are not supported";
constexpr const char* MSG_HEADER_NO_CLOSE = "section header without `]`";
constexpr const char* MSG_AFTER_HEADER = "unexpected text after the section header";
constexpr const char* MSG_BAD_SECTION = "bad section name";
constexpr const char* MSG_NO_EQUALS = "expected `key = value`";
constexpr const char* MSG_BAD_KEY = "bad key (use letters, digits, `_`, `-` and `.`)";
constexpr const char* MSG_UNCLOSED_DOUBLE = "string without a closing `\"`";
constexpr const char* MSG_UNCLOSED_SINGLE = "string without a closing `'`";
constexpr const char* MSG_AFTER_QUOTE = "unexpected text after the closing quote";
constexpr const char* MSG_MISSING_VALUE = "missing value";
constexpr const char* MSG_ARRAY_VALUE = "arrays and inline tables are not supported";

constexpr Str BOM("\xEF\xBB\xBF", 3);

}  // namespace

String ConfigError::display() const {
  String out("line ");
  append_u64(out, line);
  out.append(": ");
  out.append(message);
  return out;
}

// [SECTION] Names

namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_ascii_digit(c) || c == '_' ||
         c == '-' || c == '.';
}

// Only white space or a comment may follow a header or a quoted value.
bool is_blank_or_comment(Str rest) {
  Str t = rest.trim();
  return t.empty() || t[0] == '#';
}

}  // namespace

bool is_valid_config_name(Str name) {
  if (name.empty() || name[0] == '.' || name[name.size() - 1] == '.') return false;
  for (usize i = 0; i < name.size(); ++i) {
    if (!is_name_char(name[i])) return false;
    if (name[i] == '.' && i + 1 < name.size() && name[i + 1] == '.') return false;
  }
  return true;
}

// [SECTION] Reading

namespace {

struct LineReader {
  LineReader(Config& into, Str whole, Vec<ConfigLine>* lines_out)
      : config(into), text(whole), lines(lines_out) {}

  Config& config;
  Str text;                  // the whole text, for the positions of lines
  Vec<ConfigLine>* lines;    // when the caller wants each line described
  ConfigLine* current = nullptr;
  String section;            // lower case, valid when has_section
  bool has_section = false;  // no header in force yet: keys go to `zelkor.`

  usize offset_of(Str part) const { return usize(part.data() - text.data()); }

  void error(const char* message, u64 line) {
    ConfigError& e = config.errors.emplace();
    e.message = String(message);
    e.line = line;
    if (current) current->kind = ConfigLineKind::Error;
  }

  void header(Str line, u64 number) {
    // line[0] is '['.
    if (line.size() > 1 && line[1] == '[') return error(MSG_ARRAY_OF_TABLES, number);
    Str rest = line.slice(1);
    usize close = rest.find(']');
    if (close == NPOS) return error(MSG_HEADER_NO_CLOSE, number);
    if (!is_blank_or_comment(rest.slice(close + 1))) return error(MSG_AFTER_HEADER, number);
    Str name = rest.prefix(close).trim();
    if (!is_valid_config_name(name)) return error(MSG_BAD_SECTION, number);
    section = to_lower_ascii(name);
    has_section = true;
    if (current) {
      current->kind = ConfigLineKind::Header;
      current->section = section;
    }
  }

  // Reads a double-quoted value starting at text[0] == '"'. Returns the
  // message of the first fault, or null with `out` filled and `length` the
  // bytes of the value as written.
  static const char* double_quoted(Str text, String& out, usize& length) {
    usize i = 1;
    for (;;) {
      if (i >= text.size()) return MSG_UNCLOSED_DOUBLE;
      char c = text[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 >= text.size()) return CONFIG_BAD_ESCAPE;
        char e = text[i + 1];
        if (e == '"') out.push('"');
        else if (e == '\\') out.push('\\');
        else if (e == 'n') out.push('\n');
        else if (e == 't') out.push('\t');
        else return CONFIG_BAD_ESCAPE;
        i += 2;
        continue;
      }
      out.push(c);
      ++i;
    }
    if (!is_blank_or_comment(text.slice(i + 1))) return MSG_AFTER_QUOTE;
    length = i + 1;
    return nullptr;
  }

  static const char* single_quoted(Str text, String& out, usize& length) {
    usize close = text.find('\'', 1);
    if (close == NPOS) return MSG_UNCLOSED_SINGLE;
    if (!is_blank_or_comment(text.slice(close + 1))) return MSG_AFTER_QUOTE;
    out = String(text.slice(1, close - 1));
    length = close + 1;
    return nullptr;
  }

  static const char* bare(Str text, String& out, usize& length) {
    usize hash = text.find('#');
    Str value = (hash == NPOS ? text : text.prefix(hash)).trim();
    if (value.empty()) return MSG_MISSING_VALUE;
    if (value[0] == '[' || value[0] == '{') return MSG_ARRAY_VALUE;
    out = String(value);
    length = value.size();  // `text` starts with the value: it was trimmed
    return nullptr;
  }

  void key_value(Str line, u64 number) {
    usize eq = line.find('=');
    if (eq == NPOS) return error(MSG_NO_EQUALS, number);
    Str key = line.prefix(eq).trim();
    if (!is_valid_config_name(key)) return error(MSG_BAD_KEY, number);

    // "{section}.{key}" in lower case, in one allocation: a file of many
    // keys pays this once per key.
    Str prefix = has_section ? section.view() : !key.contains('.') ? Str("zelkor") : Str();
    String stored;
    stored.reserve(prefix.size() + 1 + key.size());
    if (!prefix.empty()) {
      stored.append(prefix);
      stored.push('.');
    }
    usize at = stored.size();
    stored.append(key);
    char* lower = stored.mutable_data() + at;
    for (usize i = 0; i < key.size(); ++i) lower[i] = ascii_lower(lower[i]);

    Str raw = line.slice(eq + 1).trim();
    String value;
    usize length = 0;
    const char* fault;
    if (!raw.empty() && raw[0] == '"') fault = double_quoted(raw, value, length);
    else if (!raw.empty() && raw[0] == '\'') fault = single_quoted(raw, value, length);
    else fault = bare(raw, value, length);
    if (current) {
      // A refused value still names its key: a writer puts the key's new
      // value on this line instead of adding the key a second time.
      current->key = stored;
      current->value_start = offset_of(raw);
      current->value_end = current->value_start + (fault ? raw.size() : length);
    }
    if (fault) return error(fault, number);

    if (current) current->kind = ConfigLineKind::Entry;
    ConfigEntry& entry = config.entries.emplace();
    entry.key = std::move(stored);
    entry.value = std::move(value);
  }

  void line(Str raw, u64 number) {
    Str line = raw.trim();
    // Editors put a byte order mark at the start; some write it more than once.
    while (line.starts_with(BOM)) line = line.slice(BOM.size()).trim_start();
    if (line.empty() || line[0] == '#') return;
    if (line[0] == '[') return header(line, number);
    key_value(line, number);
  }
};

Config read_lines(Str text, Vec<ConfigLine>* lines) {
  Config config;
  // Room for every line at once: a long file would otherwise move its
  // records several times as they grow.
  usize line_count = 1;
  for (char c : text) line_count += c == '\n';
  config.entries.reserve(line_count);
  if (lines) lines->reserve(lines->size() + line_count);
  LineReader reader(config, text, lines);
  u64 number = 0;
  usize start = 0;
  while (start < text.size()) {
    usize lf = text.find('\n', start);
    usize end = lf == NPOS ? text.size() : lf;
    Str line = text.slice(start, end - start);
    if (lf != NPOS && line.ends_with("\r")) line = line.prefix(line.size() - 1);
    if (lines) {
      reader.current = &lines->emplace();
      reader.current->start = start;
      reader.current->next = lf == NPOS ? text.size() : lf + 1;
      reader.current->has_lf = lf != NPOS;
    }
    reader.line(line, ++number);
    if (lf == NPOS) break;
    start = lf + 1;
  }
  return config;
}

}  // namespace

Config parse_config(Str text) { return read_lines(text, nullptr); }

Config parse_config_lines(Str text, Vec<ConfigLine>& lines) {
  lines.clear();
  return read_lines(text, &lines);
}

// [SECTION] Lookup and update

const ConfigEntry* config_entry(const Config& config, Str key) {
  // Callers ask for a few keys of files of thousands: the walk settles most
  // entries by the length alone.
  const ConfigEntry* first = config.entries.begin();
  for (const ConfigEntry* e = config.entries.end(); e != first;) {
    --e;
    if (e->key.size() == key.size() && e->key.view().eq_ignore_case(key)) return e;
  }
  return nullptr;
}

Opt<Str> config_get(const Config& config, Str key) {
  const ConfigEntry* e = config_entry(config, key);
  if (!e) return none;
  return Opt<Str>(e->value.view());
}

void config_set(Config& config, Str key, Str value, u8 origin) {
  ConfigEntry& entry = config.entries.emplace();
  entry.key = to_lower_ascii(key);
  entry.value = String(value);
  entry.origin = origin;
}

void config_set_origin(Config& config, u8 origin) {
  for (ConfigEntry& e : config.entries) e.origin = origin;
}

void config_merge(Config& config, const Config& other) {
  config.entries.reserve(config.entries.size() + other.entries.size());
  for (const ConfigEntry& e : other.entries) config.entries.push(e);
}

Vec<SectionEntry> section_entries(const Config& config, Str section) {
  Vec<SectionEntry> out;
  TextIndex seen;
  auto name_of = [&](u32 i) { return out[i].name.view(); };
  for (const ConfigEntry& e : config.entries) {
    Str key = e.key.view();
    if (key.size() <= section.size() || !key.starts_with(section) || key[section.size()] != '.')
      continue;
    Str name = key.slice(section.size() + 1);
    if (Opt<u32> at = seen.find(name, name_of)) {
      out[*at].value = e.value;
      out[*at].origin = e.origin;
      continue;
    }
    seen.add(name, u32(out.size()), name_of);
    out.push(SectionEntry{String(name), e.value, e.origin});
  }
  return out;
}

// [SECTION] Writing

void append_quoted_config_value(String& out, Str value) {
  out.push('"');
  for (char c : value) {
    switch (c) {
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\r': break;
      default: out.push(c);
    }
  }
  out.push('"');
}

String config_to_text(const Config& config) {
  // One pass groups the keys by section (the part before the first dot) and
  // remembers each key's first place and last value, as section_entries
  // would give them section by section.
  struct Section {
    Str name;
    Vec<u32> keys;  // into `keys` below, in order of first occurrence
  };
  struct Key {
    Str key;
    u32 last;  // the entry holding the value
  };
  Vec<Section> sections;
  Vec<Key> keys;
  TextIndex section_index, key_index;
  auto section_of = [&](u32 i) { return sections[i].name; };
  auto key_of = [&](u32 i) { return keys[i].key; };
  for (u32 i = 0; i < config.entries.size(); ++i) {
    Str key = config.entries[i].key.view();
    usize dot = key.find('.');
    Str section = dot == NPOS ? key : key.prefix(dot);
    Opt<u32> s = section_index.find(section, section_of);
    if (!s) {
      s = u32(sections.size());
      section_index.add(section, *s, section_of);
      sections.push(Section{section, Vec<u32>()});
    }
    if (dot == NPOS) continue;  // a section alone, with no name in it
    if (Opt<u32> k = key_index.find(key, key_of)) {
      keys[*k].last = i;
      continue;
    }
    key_index.add(key, u32(keys.size()), key_of);
    sections[*s].keys.push(u32(keys.size()));
    keys.push(Key{key, i});
  }
  String out;
  for (usize s = 0; s < sections.size(); ++s) {
    if (s > 0) out.push('\n');
    out.push('[');
    out.append(sections[s].name);
    out.append("]\n");
    for (u32 k : sections[s].keys) {
      Str name = keys[k].key.slice(sections[s].name.size() + 1);
      if (name.contains('.')) continue;
      out.append(name);
      out.append(" = ");
      append_quoted_config_value(out, config.entries[keys[k].last].value);
      out.push('\n');
    }
  }
  return out;
}

// [SECTION] Value interpretation

Opt<bool> parse_bool(Str text) {
  String t = to_lower_ascii(text.trim());
  if (t == "true" || t == "yes" || t == "on" || t == "1") return Opt<bool>(true);
  if (t == "false" || t == "no" || t == "off" || t == "0") return Opt<bool>(false);
  return none;
}

Opt<u64> parse_integer(Str text) {
  Str t = text.trim();
  u64 base = 10;
  if (t.starts_with("0x") || t.starts_with("0X")) {
    base = 16;
    t = t.slice(2);
    if (t.empty()) return none;
  }
  usize i = 0;
  while (i < t.size() && t[i] == '_') ++i;
  if (i < t.size() && t[i] == '+') ++i;
  return parse_digits(t.slice(i), U64_MAX, u32(base), '_');
}

}  // namespace zelkor
