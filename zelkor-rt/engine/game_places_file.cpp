/*
 * Turns the text of game_places.txt into a PlacesFile and back, without touching the disk or the
 * game. parse_places_file cuts the text into lines and hands each one that is neither blank nor a
 * comment to read_line, which picks the entry form by keyword and fills the PlacesFile. A line
 * that fits no form only leaves its number in unreadable, and parsing goes on. Names are not
 * compared with the profile here, and repeated names are kept in file order.
 */
#include "zelkor-rt/engine/game_places_file.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"

namespace zelkor {

namespace {

// Each line must begin with #, or the next parse would take it for an entry.
constexpr Str HEADER =
    "# Where this game build keeps the mod's game places, found by their code. Delete the file\n"
    "# to search again; a `signature NAME = ...` line replaces the profile's signature of NAME.\n";

// "0x" and at most eight hex digits.
Opt<u32> hex_number(Str text) {
  if (!text.starts_with("0x")) return none;
  Opt<u64> value = parse_digits(text.slice(2), 0xFFFFFFFFull, 16);
  if (!value) return none;
  return u32(*value);
}

// The first word of `text` and the rest after one blank.
Str first_word(Str text, Str& rest) {
  // Only one blank is consumed, so two blanks before a number leave an empty word, which
  // hex_number refuses.
  usize blank = text.find(' ');
  if (blank == NPOS) {
    rest = Str();
    return text;
  }
  rest = text.slice(blank + 1);
  return text.prefix(blank);
}

// "NAME = TEXT", both parts without blanks at their ends and not empty.
bool named(Str text, NamedSignature& out) {
  // The first " = " splits, because names may hold blanks: "movie slot = EB 06" gives "movie slot"
  // and "EB 06". The caller sets out.line.
  usize equals = text.find(" = ");
  if (equals == NPOS) return false;
  Str name = text.prefix(equals).trim();
  Str value = text.slice(equals + 3).trim();
  if (name.empty() || value.empty()) return false;
  out.name = String(name);
  out.signature = String(value);
  return true;
}

// A control character (a tab, a carriage return inside the line) would not
// be written back as it was read: such a line is not read.
bool has_control_character(Str line) {
  for (usize i = 0; i < line.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as below 0x20.
    u8 c = u8(line[i]);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Adds to `file` only once the whole line has parsed; false leaves it unchanged.
bool read_line(Str line, u32 number, PlacesFile& file) {
  if (has_control_character(line)) return false;
  Str rest;
  Str keyword = first_word(line, rest);
  if (keyword == "build") {
    Str size_text;
    Str timestamp_text = first_word(rest, size_text);
    Opt<u32> timestamp = hex_number(timestamp_text);
    Opt<u32> size = hex_number(size_text);
    // The first build line wins; a second counts as unreadable.
    if (file.has_build || !timestamp || !size) return false;
    file.has_build = true;
    file.timestamp = *timestamp;
    file.image_size = *size;
    return true;
  }
  if (keyword == "found") {
    Str after_match, name;
    Str match_text = first_word(rest, after_match);
    // The name comes last and takes the remaining text, blanks included: "found 0x022a1a00
    // 0x07b2c4e0 movie store" names "movie store".
    Str offset_text = first_word(after_match, name);
    Opt<u32> match = hex_number(match_text);
    Opt<u32> offset = hex_number(offset_text);
    name = name.trim();
    if (!match || !offset || name.empty()) return false;
    file.found.push(RememberedPlace{String(name), *match, *offset});
    return true;
  }
  if (keyword == "gone" || keyword == "signature") {
    NamedSignature entry;
    if (!named(rest, entry)) return false;
    entry.line = number;
    (keyword == "gone" ? file.gone : file.signatures).push(static_cast<NamedSignature&&>(entry));
    return true;
  }
  return false;
}

void append_hex_number(String& out, u32 value) {
  out.append("0x");
  append_hex(out, value, 8);
}

}  // namespace

PlacesFile parse_places_file(Str text) {
  PlacesFile file;
  usize start = 0;
  u32 number = 0;
  while (start < text.size()) {
    usize end = text.find('\n', start);
    if (end == NPOS) end = text.size();
    Str line = text.slice(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so numbers match the file as an editor
    // shows it.
    ++number;
    if (line.ends_with("\r")) line = line.prefix(line.size() - 1);
    line = line.trim();
    if (line.empty() || line[0] == '#') continue;
    if (!read_line(line, number, file)) file.unreadable.push(number);
  }
  return file;
}

// Comments a player added are not held in PlacesFile, so rewriting the file drops them.
String format_places_file(const PlacesFile& file) {
  String out(HEADER);
  if (file.has_build) {
    out.append("build ");
    append_hex_number(out, file.timestamp);
    out.push(' ');
    append_hex_number(out, file.image_size);
    out.push('\n');
  }
  for (const RememberedPlace& place : file.found) {
    out.append("found ");
    append_hex_number(out, place.match);
    out.push(' ');
    append_hex_number(out, place.offset);
    out.push(' ');
    out.append(place.name);
    out.push('\n');
  }
  for (const NamedSignature& gone : file.gone) out.append(cat("gone ", gone.name, " = ", gone.signature, "\n"));
  for (const NamedSignature& signature : file.signatures)
    out.append(cat("signature ", signature.name, " = ", signature.signature, "\n"));
  return out;
}

}  // namespace zelkor
