// The speech lines' texts measured and wrapped with the advance widths of
// the speech movie's own font (DejaVu Sans over the menu glyph range, read
// from the font file at build time), so a box holds exactly the lines the
// movie draws in it. Lines break after a blank (the blanks at the break are
// not drawn) or, inside a word longer than the line, before any character
// that is not a combining mark; a text that needs more lines than allowed
// keeps what fits and its last line ends in "…" at a character boundary.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

constexpr u32 SPEECH_MAX_TEXT_LINES = 6;
extern const char SPEECH_ELLIPSIS[];  // "…", UTF-8

// One drawn line: bytes [begin, end) of the text, then "…" when cut.
struct SpeechTextLine {
  u16 begin = 0, end = 0;
  bool ellipsis = false;
  bool operator==(const SpeechTextLine& o) const {
    return begin == o.begin && end == o.end && ellipsis == o.ellipsis;
  }
};

struct WrappedText {
  SpeechTextLine lines[SPEECH_MAX_TEXT_LINES];
  u32 count = 0;
  f64 width = 0;  // the widest line, in the units of the font size
  bool operator==(const WrappedText& o) const;
};

// How wide the font draws one character, in ems (a character the movie's
// font lacks counts as one em).
f64 speech_advance_em(u32 code_point);
// How wide `text` is drawn on one line at font size `font`.
f64 speech_text_width(Str text, f64 font);
// `text` in lines at most `max_width` wide at font size `font`, at most
// `max_lines` (1 ... SPEECH_MAX_TEXT_LINES). An empty text is one empty
// line. Only the first 65,535 bytes are read.
WrappedText wrap_speech_text(Str text, f64 font, f64 max_width, u32 max_lines);

// The wraps of the texts on screen kept from frame to frame, since the
// lines are placed again every frame: a text is wrapped once while it is
// shown at the same size. Entries are found by the text's bytes (a copy is
// kept), and those not asked for in a frame are dropped at the next.
class SpeechWrapCache {
 public:
  const WrappedText& wrap(Str text, f64 font, f64 max_width, u32 max_lines);
  void next_frame();
  usize size() const { return entries_.size(); }

 private:
  struct Entry {
    String text;
    f64 font, max_width;
    u32 max_lines;
    WrappedText wrapped;
    bool used;
  };
  Vec<Entry> entries_;
};

}  // namespace zelkor
