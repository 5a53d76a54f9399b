#include "zelkor/speech/text_wrap.h"

#include "zelkor-rt/base/str.h"

namespace zelkor {

const char SPEECH_ELLIPSIS[] = "\xE2\x80\xA6";

namespace {

struct GlyphAdvance {
  u32 code_point;
  u16 advance;  // in 1/2048 of the font size
};

// The rows come from the font file (assets/menu_movie/font_advances.py).
constexpr GlyphAdvance FONT_ADVANCES[] = {
#include "zelkor/speech/font_advances.inc"
};
constexpr usize FONT_ROWS = sizeof(FONT_ADVANCES) / sizeof(FONT_ADVANCES[0]);
constexpr f64 FONT_UNITS_PER_EM = 2048.0;
constexpr u32 MISSING = 0xFFFF;           // no glyph: drawn as something about an em wide
constexpr u32 ELLIPSIS_CODE = 0x2026;

// Latin, Greek and Cyrillic (most of what is said) by direct index; the
// rest of the rows by halving.
constexpr u32 DIRECT_COUNT = 0x530;
struct DirectAdvances {
  u16 advance[DIRECT_COUNT];
};
constexpr DirectAdvances make_direct() {
  DirectAdvances d{};
  for (u32 i = 0; i < DIRECT_COUNT; ++i) d.advance[i] = u16(MISSING);
  for (usize r = 0; r < FONT_ROWS; ++r)
    if (FONT_ADVANCES[r].code_point < DIRECT_COUNT) d.advance[FONT_ADVANCES[r].code_point] = FONT_ADVANCES[r].advance;
  return d;
}
constexpr DirectAdvances DIRECT = make_direct();

u32 advance_units(u32 code_point) {
  if (code_point < DIRECT_COUNT) return DIRECT.advance[code_point];
  usize low = 0, high = FONT_ROWS;
  while (low < high) {
    usize mid = (low + high) / 2;
    if (FONT_ADVANCES[mid].code_point < code_point) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low < FONT_ROWS && FONT_ADVANCES[low].code_point == code_point ? FONT_ADVANCES[low].advance : MISSING;
}

// Marks drawn over the character before them: no width of their own, and
// never a place to break.
bool combining(u32 c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Tabs and line ends are sent to the movie as blanks.
bool blank(u32 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

f64 em_of(u32 code_point) {
  if (combining(code_point)) return 0;
  if (blank(code_point)) code_point = ' ';
  u32 units = advance_units(code_point);
  return units == MISSING ? 1.0 : f64(units) / FONT_UNITS_PER_EM;
}

// The code point at `at` and its length; a byte that starts no valid
// sequence counts as one character of its own.
u32 decode_at(Str text, usize at, usize& length) {
  u8 b = u8(text[at]);
  usize need = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 4;
  length = 1;
  if (need == 0) return b;
  if (need == 4 || at + need >= text.size()) return MISSING;
  u32 c = b & (0x3F >> need);
  for (usize k = 1; k <= need; ++k) {
    u8 next = u8(text[at + k]);
    if ((next & 0xC0) != 0x80) return MISSING;
    c = (c << 6) | (next & 0x3F);
  }
  length = need + 1;
  return c;
}

}  // namespace

f64 speech_advance_em(u32 code_point) { return em_of(code_point); }

f64 speech_text_width(Str text, f64 font) {
  f64 em = 0;
  for (usize i = 0, length = 0; i < text.size(); i += length) em += em_of(decode_at(text, i, length));
  return em * font;
}

bool WrappedText::operator==(const WrappedText& o) const {
  if (count != o.count || width != o.width) return false;
  for (u32 i = 0; i < count; ++i)
    if (!(lines[i] == o.lines[i])) return false;
  return true;
}

WrappedText wrap_speech_text(Str text, f64 font, f64 max_width, u32 max_lines) {
  if (max_lines < 1) max_lines = 1;
  if (max_lines > SPEECH_MAX_TEXT_LINES) max_lines = SPEECH_MAX_TEXT_LINES;
  usize n = text.size() < 0xFFFF ? text.size() : 0xFFFF;
  Str t(text.data(), n);
  f64 limit = font > 0 ? max_width / font : 0;  // in ems from here on
  f64 widest = 0;
  WrappedText out;
  usize at = 0;
  while (true) {
    while (at < n && blank(u8(text[at]))) ++at;
    if (at >= n && out.count > 0) break;
    usize begin = at;
    bool last = out.count + 1 == max_lines;
    // The longest stretch from `begin` that fits: `end` after its last
    // character that is not a blank, `next` where the next line starts.
    f64 width = 0, content_width = 0, break_width = 0;
    usize end = begin, next = n, break_end = begin, break_next = begin;
    bool full = false;
    for (usize i = begin, length = 0; i < n; i += length) {
      u32 c = decode_at(t, i, length);
      if (blank(c)) {
        if (i > begin && !blank(u8(text[i - 1]))) {
          break_end = i;
          break_width = content_width;
        }
        break_next = i + 1;
        width += em_of(c);
        continue;
      }
      f64 advance = em_of(c);
      if (end > begin && width + advance > limit && !combining(c)) {
        full = true;
        if (break_end > begin) {
          end = break_end;
          content_width = break_width;
          next = break_next;
        } else {
          next = i;  // inside a word longer than the line
        }
        break;
      }
      width += advance;
      content_width = width;
      end = i + length;
    }
    if (full && last) {
      // The last line allowed and more to come: what fits before "…".
      f64 ellipsis = em_of(ELLIPSIS_CODE);
      width = 0;
      end = begin;
      for (usize i = begin, length = 0; i < n; i += length) {
        f64 advance = em_of(decode_at(t, i, length));
        if (width + advance + ellipsis > limit) break;
        width += advance;
        end = i + length;
      }
      content_width = 0;
      usize trimmed = begin;
      f64 w = 0;
      for (usize i = begin, length = 0; i < end; i += length) {
        u32 c = decode_at(t, i, length);
        w += em_of(c);
        if (!blank(c)) {
          trimmed = i + length;
          content_width = w;
        }
      }
      out.lines[out.count++] = SpeechTextLine{u16(begin), u16(trimmed), true};
      content_width += ellipsis;
      if (content_width > widest) widest = content_width;
      break;
    }
    out.lines[out.count++] = SpeechTextLine{u16(begin), u16(end), false};
    if (content_width > widest) widest = content_width;
    if (!full) break;
    at = next;
  }
  out.width = widest * font;
  return out;
}

const WrappedText& SpeechWrapCache::wrap(Str text, f64 font, f64 max_width, u32 max_lines) {
  for (Entry& e : entries_)
    if (e.font == font && e.max_width == max_width && e.max_lines == max_lines && e.text == text) {
      e.used = true;
      return e.wrapped;
    }
  entries_.push(Entry{String(text), font, max_width, max_lines, wrap_speech_text(text, font, max_width, max_lines), true});
  return entries_[entries_.size() - 1].wrapped;
}

void SpeechWrapCache::next_frame() {
  entries_.remove_if([](const Entry& e) { return !e.used; });
  for (Entry& e : entries_) e.used = false;
}

}  // namespace zelkor
