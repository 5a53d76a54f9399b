// Settings file reader and writer: a small, line-based subset of TOML
// (sections, `key = value`, three value forms, comments).
//
// Index
//   [SECTION] Types
//   [SECTION] Reading
//   [SECTION] Lines
//   [SECTION] Lookup and update
//   [SECTION] Writing
//   [SECTION] Value interpretation
//
// A bad line never stops the reader: it records an error with its line number
// and goes on, so one typo costs one setting, not the file. Values stay text
// until a caller asks for a boolean, an integer or a key binding.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// [SECTION] Types

struct ConfigEntry {
  String key;     // lower-case, always "section.name" after a read (`mod.format`)
  String value;   // escapes resolved; never converted
  u8 origin = 0;  // the source it was read from, in its caller's numbering (0 unless set)
};

struct ConfigError {
  String message;  // one of the reader's fixed texts
  u64 line = 0;    // counting from 1

  // "line {line}: {message}"; callers put the source's name and a blank first.
  String display() const;
};

struct Config {
  Vec<ConfigEntry> entries;  // in the order read or added; the last of a key wins
  Vec<ConfigError> errors;   // in line order
};

// One (name, value) of a section: the key with "section." taken off.
struct SectionEntry {
  String name;
  String value;
  u8 origin = 0;  // of the entry that gave the value
};

// [SECTION] Reading

// Never fails as a whole: empty text gives no entries and no errors.
Config parse_config(Str text);

// Key and section names: ASCII letters, digits, `_`, `-` and `.`, at least one
// character, not starting or ending with `.`, no `..`.
bool is_valid_config_name(Str name);

// The message of a bad escape in a double-quoted value, with the four escapes
// as they are typed; a caller that speaks to players adds a hint after it.
constexpr const char* CONFIG_BAD_ESCAPE = R"msg(unknown escape (use \" \\ \n \t))msg";

// [SECTION] Lines
// What the reader made of each line of a text, for a writer that keeps the
// lines of a file it changes (config_rewrite.h). Positions are byte offsets
// into the text that was read.

enum class ConfigLineKind : u8 {
  Blank,   // empty, white space or a comment
  Header,  // a section header that was read
  Entry,   // a `key = value` line that was read
  Error,   // any line the reader refused
};

struct ConfigLine {
  ConfigLineKind kind = ConfigLineKind::Blank;
  usize start = 0;        // the line's first byte
  usize next = 0;         // the next line's first byte (past the LF), or the text's end
  bool has_lf = false;    // false only for a last line that ends without LF
  String key;             // Entry: the stored key; Error: the same when the key was read
                          // and the value was not; else empty
  usize value_start = 0;  // Entry: the value as written, quotes included; Error with a
  usize value_end = 0;    // key: everything after the `=`, trimmed
  String section;         // Header: the section it opens, lower case
};

// parse_config, with one ConfigLine per line of the text (line n at n - 1).
Config parse_config_lines(Str text, Vec<ConfigLine>& lines);

// [SECTION] Lookup and update

// The value of the last entry whose key equals `key` ignoring ASCII case. The
// view stays valid while that entry exists (appending does not move it).
Opt<Str> config_get(const Config& config, Str key);

// The last entry whose key equals `key` ignoring ASCII case (the one whose
// value config_get gives), or null.
const ConfigEntry* config_entry(const Config& config, Str key);

// Appends an entry with the key lower-cased.
void config_set(Config& config, Str key, Str value, u8 origin = 0);

// Marks every entry as read from `origin`, so that a merged config still
// says where each value came from.
void config_set_origin(Config& config, u8 origin);

// Appends every entry of `other`, so its values win on lookup. Errors are not
// carried over: each source reports its own.
void config_merge(Config& config, const Config& other);

// Every entry whose key is `section` + "." + name, in order of first
// occurrence of each name, with the name's last value.
Vec<SectionEntry> section_entries(const Config& config, Str section);

// [SECTION] Writing

// Sections in order of first occurrence, every value as a quoted string.
// Names with a further `.` (keys of two or more dots) are not written;
// comments and the layout of the text that was read are not kept.
String config_to_text(const Config& config);

// The quoted form of a value as config_to_text writes it (CR dropped).
void append_quoted_config_value(String& out, Str value);

// [SECTION] Value interpretation

// true/yes/on/1 and false/no/off/0, trimmed, any case; else absent.
Opt<bool> parse_bool(Str text);

// Decimal or 0x-hexadecimal, `_` ignored, optional leading `+`; a `-`, any
// other character, an empty text or an overflow gives absent.
Opt<u64> parse_integer(Str text);

}  // namespace zelkor
