/*
 * Parses translation text line by line into entries, each with a key and either an unescaped value
 * or the reason it failed. TranslationReader::next cuts one line off rest_, and read_value then
 * chooses the quoting rule by the value's first character. section_ carries over from a header to
 * the lines after it, so entries depend on reading the text in order from its start.
 * find_translation runs a new reader for each lookup and so scans from the top every time.
 */
#include "zelkor-rt/lang/translation_format.h"

#include "zelkor-rt/base/utf.h"

namespace zelkor {

namespace {

constexpr Str BYTE_ORDER_MARK = "\xEF\xBB\xBF";

constexpr Str NO_EQUALS = "expected `key = value`";
constexpr Str EMPTY_KEY = "the key is empty";
constexpr Str NOT_QUOTED = "the value is not quoted";
constexpr Str UNTERMINATED = "the value has no closing quote";
constexpr Str BAD_ESCAPE = "the escape is not a character";

Opt<u32> hex_digit(char c) {
  if (c >= '0' && c <= '9') return u32(c - '0');
  if (c >= 'a' && c <= 'f') return u32(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return u32(c - 'A' + 10);
  return none;
}

// `digits` hexadecimal digits at the start of `text` as a code point a text
// may hold: none for too few digits, a surrogate, NUL or beyond U+10FFFF.
Opt<u32> escaped_code_point(Str text, usize digits) {
  if (text.size() < digits) return none;
  u32 cp = 0;
  for (usize i = 0; i < digits; ++i) {
    Opt<u32> digit = hex_digit(text[i]);
    if (!digit) return none;
    cp = cp * 16 + *digit;  // at most 8 digits: fits in 32 bits
  }
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return none;
  return cp;
}

// A value that starts with a double quote, up to the first unescaped one.
// Sets `problem` and returns none when it fails.
Opt<String> read_double_quoted(Str value, Str& problem) {
  String out;
  usize i = 1;
  while (i < value.size()) {
    char c = value[i];
    if (c == '"') return out;
    // A backslash that is the last character counts as plain text, which keeps value[i + 1] in
    // range; the loop then ends and the value is unterminated.
    if (c != '\\' || i + 1 == value.size()) {
      out.push(c);
      ++i;
      continue;
    }
    char escape = value[i + 1];
    i += 2;
    switch (escape) {
      case '"': out.push('"'); break;
      case '\\': out.push('\\'); break;
      case 'n': out.push('\n'); break;
      case 't': out.push('\t'); break;
      case 'u':
      case 'U': {
        usize digits = escape == 'u' ? 4 : 8;
        Opt<u32> cp = escaped_code_point(value.slice(i), digits);
        if (!cp) {
          problem = BAD_ESCAPE;
          return none;
        }
        append_code_point(out, *cp);
        i += digits;
        break;
      }
      default:
        out.push('\\');
        out.push(escape);
    }
  }
  problem = UNTERMINATED;
  return none;
}

Opt<String> read_value(Str value, Str& problem) {
  if (value.starts_with("\"")) return read_double_quoted(value, problem);
  if (value.starts_with("'")) {
    // For 'a' the closing quote is at 2, so one character is taken from position 1. The next
    // single quote always ends the value, and what follows it is ignored.
    usize close = value.find('\'', 1);
    if (close != NPOS) return String(value.slice(1, close - 1));
    problem = UNTERMINATED;
    return none;
  }
  problem = NOT_QUOTED;
  return none;
}

}  // namespace

bool TranslationReader::next(TranslationEntry& entry) {
  while (!rest_.empty()) {
    usize end = rest_.find('\n');
    Str line = rest_.prefix(end);
    rest_ = end == NPOS ? Str() : rest_.slice(end + 1);
    ++line_;
    // Removed before the trim and the tests below, since a mark in front of `[` or `#` would hide
    // it.
    if (line.starts_with(BYTE_ORDER_MARK)) line = line.slice(BYTE_ORDER_MARK.size());
    line = line.trim();
    if (line.empty() || line.starts_with("#")) continue;
    if (line.starts_with("[")) {
      // For "[menu]" `close` is 5 and four characters are taken. Without a `]` the rest of the
      // line is the name, and "[]" returns to keys without a section.
      usize close = line.find(']');
      section_ = String(line.slice(1, close == NPOS ? NPOS : close - 1).trim());
      continue;
    }

    // Callers reuse one entry, so the reset keeps the previous line's value or problem from
    // showing up in this one.
    entry = TranslationEntry{};
    entry.line = line_;
    usize equals = line.find('=');
    if (equals == NPOS) {
      entry.problem = NO_EQUALS;
      return true;
    }
    Str key = line.prefix(equals).trim();
    if (key.empty()) {
      entry.problem = EMPTY_KEY;
      return true;
    }
    entry.key = section_.empty() ? String(key) : cat(section_, ".", key);
    // Only the first `=` splits the line, so a value may contain more of them. The key is already
    // set here, so an entry whose value fails still names it.
    entry.value = read_value(line.slice(equals + 1).trim(), entry.problem);
    return true;
  }
  return false;
}

Opt<String> find_translation(Str text, Str key) {
  TranslationReader reader(text);
  TranslationEntry entry;
  // A failing line has no value and is passed over, so a later good line with the same key is
  // still found.
  while (reader.next(entry))
    if (entry.value && entry.key == key) return static_cast<Opt<String>&&>(entry.value);
  return none;
}

}  // namespace zelkor
