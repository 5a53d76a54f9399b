// The speech lines on screen: what a mod said (for a ped, for the player, or
// as an ambient line), for how long, and the board of every mod's lines the
// speech host draws. Times are the game timer's (GET_GAME_TIMER, ms), which
// stops while the game is paused, so a line does not run out behind a pause.
//
// Sections:
//   [SECTION] Lines and their duration
//   [SECTION] The board
//   [SECTION] A line on the bus
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/base/vec.h"

namespace zelkor {

// [SECTION] Lines and their duration ----------------------------------------------------
enum class SpeakerKind : u8 {
  Ped,      // a bubble over the ped with this script handle
  Player,   // a bubble over the player's character
  Ambient,  // no speaker to point at: always a subtitle (`speech.ambient`)
};

constexpr u32 SPEECH_MAX_LINES = 16;         // on screen at once; the oldest goes first
constexpr usize SPEECH_MAX_TEXT = 400;       // bytes of a line's text (the rest is cut)
constexpr u64 SPEECH_BASE_MS = 2000;         // the duration rule: 2 s ...
constexpr u64 SPEECH_PER_CHARACTER_MS = 50;  // ... plus 50 ms a character ...
constexpr u64 SPEECH_RULE_LIMIT_MS = 10000;  // ... at most 10 s
constexpr u64 SPEECH_LONGEST_MS = 60000;     // a mod's own duration is cut to this

// How long a line stays: `speech.secs` when the player set one (above 0),
// else the duration the mod asked for (above 0, at most 60 s), else 2 s plus
// 50 ms a character (code points), at most 10 s.
u64 speech_duration_ms(f64 secs_setting, u64 asked_ms, Str text);

// The longest prefix of `text` within SPEECH_MAX_TEXT bytes that ends on a
// character boundary.
Str speech_text_cut(Str text);

// What a mod asks for (Shared::say_*); the tick takes it.
struct SpeechRequest {
  SpeakerKind kind = SpeakerKind::Ambient;
  i32 ped = 0;         // for SpeakerKind::Ped
  String text;
  u64 duration_ms = 0;  // 0: speech_duration_ms decides
};

// One line on the board.
struct SpeechLine {
  String sender;   // the mod that said it ("" for this mod)
  u64 id = 0;      // the sender's number for it
  SpeakerKind kind = SpeakerKind::Ambient;
  i32 ped = 0;
  String text;
  u64 until_ms = 0;  // game timer
};

// [SECTION] The board ---------------------------------------------------------------------
class SpeechBoard {
 public:
  // Adds a line, or replaces the sender's line of the same id (a line sent
  // again after a hand-over). Past SPEECH_MAX_LINES the oldest goes.
  void put(SpeechLine line);
  // Lines whose time is up go; true when any went.
  bool expire(u64 now_ms);
  // Every line of one sender goes (it unloaded); true when any went.
  bool drop_sender(Str sender);
  void clear() { lines_.clear(); }

  // Oldest first.
  const Vec<SpeechLine>& lines() const { return lines_; }
  bool empty() const { return lines_.empty(); }

 private:
  Vec<SpeechLine> lines_;
};

// [SECTION] A line on the bus ---------------------------------------------------------------
// Lines of the other mods reach the host as bus events "speech:line" (kind
// BUS_EVENT_SPEECH, this name). The
// payload is "{id}\t{kind}\t{ped}\t{ms}\t{text}": kind "p" (a ped), "y" (the
// player) or "a" (ambient), ms the time it still has; the text is cut at a
// character boundary so the whole payload fits the event's 448 bytes.
constexpr const char* SPEECH_LINE_EVENT = "line";
// "speech:clear": a mod that unloads takes its lines off the host's board
// (empty payload).
constexpr const char* SPEECH_CLEAR_EVENT = "clear";
constexpr usize SPEECH_EVENT_PAYLOAD = 448;

String encode_speech_event(u64 id, SpeakerKind kind, i32 ped, u64 remaining_ms, Str text);
// None for a payload that does not read; the line's sender is left empty.
Opt<SpeechLine> decode_speech_event(Str payload, u64 now_ms);

}  // namespace zelkor
