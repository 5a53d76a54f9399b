// Any bytes as "speech:..." events of four other mods, read by one mod's
// speech (the host keeps them whether it draws or not): every line on the
// board is within SPEECH_MAX_TEXT bytes of valid UTF-8 and its remaining
// time within 60 s; the board never holds more than SPEECH_MAX_LINES lines;
// a payload that does not read changes nothing; a line that reads is on the
// board afterwards, under its sender and id, and every other line stays as
// it was unless the oldest went for it; "speech:clear" takes off the
// sender's own lines and only those. A payload that reads encodes and reads
// back to the same line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor/speech/speech.h"

using namespace zelkor;

namespace {

constexpr u64 NOW_MS = 500000;
u64 timer() { return NOW_MS; }

const char* const SENDERS[] = {"zelkor-a", "zelkor-b", "zelkor-c", ""};
const char* const NAMES[] = {"speech:line", "speech:clear", "speech:lines", "speech:", "game:line", "speech"};

struct Copy {
  std::string sender;
  u64 id;
  SpeakerKind kind;
  i32 ped;
  std::string text;
  u64 until_ms;
  bool operator==(const Copy& o) const {
    return sender == o.sender && id == o.id && kind == o.kind && ped == o.ped && text == o.text &&
           until_ms == o.until_ms;
  }
};

std::string std_of(Str s) { return std::string(s.data(), s.size()); }

std::vector<Copy> copy_of(const SpeechBoard& board) {
  std::vector<Copy> out;
  for (const SpeechLine& l : board.lines())
    out.push_back(Copy{std_of(l.sender), l.id, l.kind, l.ped, std_of(l.text), l.until_ms});
  return out;
}

void check_line(const SpeechLine& line) {
  if (line.text.size() > SPEECH_MAX_TEXT || !utf8_valid(line.text)) abort();
  if (line.until_ms <= NOW_MS || line.until_ms > NOW_MS + SPEECH_LONGEST_MS) abort();
  if (line.kind != SpeakerKind::Ped && line.ped != 0) abort();
  if (line.ped < 0) abort();
}

// `after` is `before` with `line` put in: replaced where it was, or added
// last with the oldest gone when the board was full.
bool put_into(std::vector<Copy> before, const Copy& line, const std::vector<Copy>& after) {
  for (Copy& old : before)
    if (old.sender == line.sender && old.id == line.id) {
      old = line;
      return before == after;
    }
  if (before.size() >= SPEECH_MAX_LINES) before.erase(before.begin());
  before.push_back(line);
  return before == after;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

// The input is a run of events, each a byte choosing the sender and the
// name, a byte of payload length, then the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Speech speech;
  speech.game_seams().timer_ms = &timer;
  usize at = 0;
  while (at + 2 <= size) {
    const char* sender = SENDERS[data[at] % 4];
    const char* name = NAMES[(data[at] >> 2) % 6];
    usize length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    Str payload(reinterpret_cast<const char*>(data + at), length);
    at += length;

    std::vector<Copy> before = copy_of(speech.board());
    speech.on_event(sender, name, payload);
    std::vector<Copy> after = copy_of(speech.board());
    Opt<SpeechLine> line = decode_speech_event(payload, NOW_MS);
    std::string what = name;
    if (what == "speech:clear") {
      std::vector<Copy> kept;
      for (const Copy& c : before)
        if (c.sender != sender) kept.push_back(c);
      if (after != kept) abort();
    } else if (what != "speech:line" || !line) {
      if (after != before) abort();
    } else {
      check_line(*line);
      Copy put{sender, line->id, line->kind, line->ped, std_of(line->text), line->until_ms};
      if (!put_into(before, put, after)) abort();
      // What the host reads is what a sender of this line would send.
      String again = encode_speech_event(line->id, line->kind, line->ped, line->until_ms - NOW_MS, line->text);
      if (again.size() > SPEECH_EVENT_PAYLOAD) abort();
      Opt<SpeechLine> back = decode_speech_event(again, NOW_MS);
      if (!back || back->id != line->id || back->kind != line->kind || back->ped != line->ped ||
          back->text != line->text || back->until_ms != line->until_ms)
        abort();
    }
    if (speech.board().lines().size() > SPEECH_MAX_LINES) abort();
    for (const SpeechLine& l : speech.board().lines()) check_line(l);
  }
  return 0;
}
