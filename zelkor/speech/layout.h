// Where the speech lines go on the 1920 x 1080 stage of the speech movie:
// a world point projected through the rendered camera, the choice between a
// bubble and a subtitle, bubbles placed so that none covers another, and
// subtitles stacked at the bottom. Pure: the game is read by the caller.
//
// Sections:
//   [SECTION] Projection
//   [SECTION] Bubble or subtitle
//   [SECTION] Placement
#pragma once

#include "zelkor-rt/engine/camera.h"
#include "zelkor/speech/board.h"
#include "zelkor/speech/speech_settings.h"
#include "zelkor/speech/text_wrap.h"

namespace zelkor {

constexpr i32 SPEECH_STAGE_W = 1920;
constexpr i32 SPEECH_STAGE_H = 1080;
constexpr f32 SPEECH_HEAD_RISE = 1.0f;  // metres above a ped's position the bubble points at
constexpr f64 SPEECH_BASE_FONT = 22.0;  // movie units at `speech.size` 1

// [SECTION] Projection ---------------------------------------------------------------
enum class Sight : u8 {
  OnScreen,   // in front of the camera and inside the picture
  OffScreen,  // in front, outside the picture
  Behind,     // behind the camera (or too close to it to project)
  TooFar,     // farther from the camera than `speech.distance`
};

struct Projected {
  Sight sight = Sight::Behind;
  f32 x = 0, y = 0;  // stage units (meaningful for OnScreen and OffScreen)
  f32 depth = 0;     // along the camera's view, metres
};

// The point as the camera shows it on the stage. A point exactly at
// `max_distance` is still in range; an edge point (x = 0 or 1920) is on
// screen.
Projected project(const CameraPose& camera, Vec3 point, f32 max_distance);

// [SECTION] Bubble or subtitle ----------------------------------------------------------
enum class Placement : u8 { Bubble, Subtitle, Hidden };

// `mode` auto: a bubble when the speaker is on screen and in sight, else a
// subtitle; bubble: the bubble or nothing; subtitle: a subtitle. A speaker
// beyond the distance shows nothing in any mode; an ambient line (or a
// speaker whose position is unknown, `sight` none) is a subtitle, or
// nothing in bubble mode for a speaker that cannot be placed.
Placement choose_placement(SpeechMode mode, SpeakerKind kind, Opt<Sight> sight, bool in_sight);

// [SECTION] Placement ---------------------------------------------------------------------
struct SpeechBox {
  i32 x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const SpeechBox& o) const {
    return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
  }
  bool operator==(const SpeechBox& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

constexpr u32 SPEECH_BUBBLE_LINES = 6;    // the most lines of a bubble
constexpr u32 SPEECH_SUBTITLE_LINES = 3;  // and of a subtitle

// The box of a wrapped text at a font size: its widest line and its lines
// (1.3 font sizes each) inside a margin of half a font size, and two units
// more across for the player's rounding of each glyph's place.
SpeechBox text_box(const WrappedText& text, f64 font);
// The text wrapped to fit a box at most `max_w` wide, in at most `max_lines`
// (through `cache` when there is one).
WrappedText wrap_for_box(Str text, f64 font, i32 max_w, u32 max_lines, SpeechWrapCache* cache = nullptr);

// One thing the movie draws.
struct SpeechItem {
  Placement placement = Placement::Subtitle;  // Bubble or Subtitle
  SpeechBox box;
  i32 anchor_x = 0, anchor_y = 0;  // the bubble's tail points here
  Str text;                        // into the board, valid for the frame
  WrappedText wrapped;             // the lines drawn, parts of `text`
  bool operator==(const SpeechItem& o) const {
    return placement == o.placement && box == o.box && anchor_x == o.anchor_x && anchor_y == o.anchor_y &&
           text == o.text && wrapped == o.wrapped;
  }
};

// A bubble that wants its place: the head point on the stage and its depth.
struct BubbleWish {
  Str text;
  f32 x, y, depth;
  u32 order;  // the line's place on the board (older first among equals)
};

struct SpeechScene {
  i32 font = 22;           // movie units
  Vec<SpeechItem> items;   // bubbles, then subtitles oldest first
  bool operator==(const SpeechScene& o) const;
};

// Bubbles of the nearest speakers are placed first, each centred over its
// head point and moved up past every bubble it would cover; one that no
// longer fits on the stage comes back in `spilled` (auto mode shows it as a
// subtitle). Subtitles stack upwards from the bottom, the newest lowest.
struct SpeechPlacer {
  f64 size = 1.0;                    // `speech.size`
  SpeechWrapCache* wraps = nullptr;  // kept by the caller from frame to frame, if it likes
  void clear(SpeechScene& scene) const;
  // Returns false when the bubble does not fit.
  bool add_bubble(SpeechScene& scene, const BubbleWish& wish) const;
  void add_subtitles(SpeechScene& scene, const Vec<Str>& texts) const;
};

// Sorts wishes nearest first (then older first).
void sort_bubble_wishes(Vec<BubbleWish>& wishes);

}  // namespace zelkor
