/*
 * Checks UTF-8 and converts it to and from UTF-16, with decode_one deciding what counts as a valid
 * sequence. Where it returns 0, utf8_valid gives up, while utf8_lossy and append_utf16 write one
 * U+FFFD and skip invalid_run bytes. That run is at least 1, so their loops always advance.
 */
#include "zelkor-rt/base/utf.h"

namespace zelkor {

namespace {

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when the
// bytes there are not a valid sequence (overlong, surrogate, above U+10FFFF).
usize decode_one(Str text, usize i, u32& cp) {
  const u8* b = text.bytes();
  usize n = text.size();
  u8 c = b[i];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  usize len;
  u32 min;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid; this must precede the loop, which reads
  // up to b[i + len - 1].
  if (i + len > n) return 0;
  for (usize k = 1; k < len; ++k) {
    if ((b[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b[i + k] & 0x3F);
  }
  // E0 80 AF decodes to 0x2F, below the 0x800 minimum for three bytes, so it is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Length of the maximal invalid prefix to replace by one U+FFFD (at least 1):
// a lead byte followed by the continuation bytes that could still belong to it.
usize invalid_run(Str text, usize i) {
  const u8* b = text.bytes();
  u8 c = b[i];
  usize want = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  // These leads can only start overlong forms or values above U+10FFFF, so no continuation byte
  // belongs to them.
  if (c == 0xC0 || c == 0xC1 || c >= 0xF5) want = 1;
  usize k = 1;
  // E2 82 41 gives a run of 2 and keeps the 'A'; ED A0 80 stops at 1, and the two bytes left over
  // become one U+FFFD each.
  while (k < want && i + k < text.size() && (b[i + k] & 0xC0) == 0x80) {
    // The second byte narrows what the lead allows (no overlongs, surrogates).
    if (k == 1) {
      u8 s = b[i + 1];
      if ((c == 0xE0 && s < 0xA0) || (c == 0xED && s > 0x9F) || (c == 0xF0 && s < 0x90) ||
          (c == 0xF4 && s > 0x8F))
        break;
    }
    ++k;
  }
  return k;
}

}  // namespace

bool utf8_valid(Str text) {
  u32 cp;
  for (usize i = 0; i < text.size();) {
    // Eight ASCII bytes a step: settings files and feeds are mostly ASCII.
    if (i + 8 <= text.size()) {
      u64 word;
      // Copied rather than read through a cast pointer, since i need not be aligned; the mask
      // tests the top bit of all eight bytes.
      __builtin_memcpy(&word, text.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (u8(text.data()[i]) < 0x80) {
      ++i;
      continue;
    }
    usize len = decode_one(text, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void append_code_point(String& out, u32 cp) {
  if (cp < 0x80) {
    out.push(char(cp));
  } else if (cp < 0x800) {
    out.push(char(0xC0 | (cp >> 6)));
    out.push(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push(char(0xE0 | (cp >> 12)));
    out.push(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push(char(0x80 | (cp & 0x3F)));
  } else {
    out.push(char(0xF0 | (cp >> 18)));
    out.push(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push(char(0x80 | (cp & 0x3F)));
  }
}

String utf8_lossy(Str bytes) {
  String out;
  // Only a first estimate: one bad byte grows into the three bytes of U+FFFD.
  out.reserve(bytes.size());
  u32 cp;
  usize i = 0;
  while (i < bytes.size()) {
    usize start = i;
    while (i < bytes.size() && u8(bytes.data()[i]) < 0x80) ++i;
    if (i > start) out.append(bytes.slice(start, i - start));
    if (i >= bytes.size()) break;
    usize len = decode_one(bytes, i, cp);
    if (len) {
      out.append(bytes.slice(i, len));
      i += len;
    } else {
      append_code_point(out, 0xFFFD);
      i += invalid_run(bytes, i);
    }
  }
  return out;
}

void append_utf16(WString& out, Str text) {
  u32 cp;
  for (usize i = 0; i < text.size();) {
    usize len = decode_one(text, i, cp);
    if (len == 0) {
      cp = 0xFFFD;
      len = invalid_run(text, i);
    }
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push(u16(0xD800 | (cp >> 10)));
      out.push(u16(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push(u16(cp));
    }
  }
}

WString to_wide_z(Str text) {
  WString out;
  // Enough for any input: no sequence yields more units than it has bytes, and the NUL takes one.
  out.reserve(text.size() + 1);
  append_utf16(out, text);
  out.push(0);
  return out;
}

String utf16_to_utf8(const u16* units, usize count, u32 replacement) {
  String out;
  for (usize i = 0; i < count && units[i] != 0; ++i) {
    u32 u = units[i];
    // The i + 1 < count test keeps the look-ahead inside the buffer; a high surrogate in the last
    // place counts as lone.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_code_point(out, replacement);
    } else {
      append_code_point(out, u);
    }
  }
  return out;
}

}  // namespace zelkor
