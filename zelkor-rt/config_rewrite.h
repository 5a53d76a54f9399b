// Settings writer that keeps a player's lines: a settings text with some keys
// set to new values, every other byte of it as it was.
//
// Index
//   [SECTION] Rewriting
//   [SECTION] Value form
//
// config_to_text (config.h) writes a document whole, in its own layout; the
// framework's own files are written that way. A file that players edit by
// hand is changed with this writer instead, so their comments, spacing,
// blank lines, keys of their own and even lines the reader refused survive
// every save.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/config.h"

namespace zelkor {

// [SECTION] Rewriting

// `text` with every key of `values` holding its value (the last entry of a
// key wins; keys compared ignoring ASCII case):
//   - a key whose value in `text` is already that value is left alone, so a
//     text that holds every value comes back byte for byte;
//   - a key with lines: its last line that was read (the one whose value
//     wins) gets the new value in place of the old one, the rest of the line
//     as it was (the key as written, spacing, a comment, the line end); with
//     no such line, its last refused line that names the key
//     (`format = "jp\g"`) takes the value, everything after its `=` replaced,
//     so the key is not given twice;
//   - a key with no line is added at the end of the last block of its
//     section (after the block's last key or refused line, so comments and
//     blank lines that lead to the next section stay before it), or in a new
//     section at the end of the text, after a blank line;
//   - every other line stays where it is, byte for byte.
// Added lines end as the text's first line does (CR LF or LF); a last line
// without a line end gets one when a line is added after it. Keys that are
// not valid names with a section part (`mod.format`) are left out.
String rewrite_config_text(Str text, const Config& values);
// The same for a text the caller has read already: `lines` and `read` as
// parse_config_lines gave them for `text` (entries appended to `read` since
// then are not looked at), so the text is not read again.
String rewrite_config_text(Str text, const Vec<ConfigLine>& lines, const Config& read,
                           const Config& values);

// The rewritten text with the config it reads as.
struct RewrittenConfig {
  String text;
  Config config;  // parse_config(text) without its errors
};
// The same for a caller that is done with `read`, and wants the config of
// the new text too: it is made from `read`'s entries (taken, not copied) and
// the new values as the reader gives them back, entry for entry what
// parse_config(text) holds, without reading the text again. `read` is left
// empty.
RewrittenConfig rewrite_config(Str text, const Vec<ConfigLine>& lines, Config&& read,
                               const Config& values);

// [SECTION] Value form

// The form the writer gives a value: in single quotes when it holds a
// backslash and neither a single quote nor a line break (a Windows path then
// reads as typed: 'D:\Shots'), else double-quoted with escapes as
// config_to_text writes it (CR dropped).
void append_config_value(String& out, Str value);
// What the reader gives back for a value written so: the value itself,
// less any CR of the double-quoted form.
String config_value_read_back(Str value);

}  // namespace zelkor
