/*
 * Keeps a bounded list of timed speech lines, and packs single lines into event text and back. The
 * board finds a line by sender and id together, so a repeat replaces it. An event is four fields,
 * each ended by a tab, and then the text; the decoder reads them in the order the encoder writes
 * them. It carries the time left, which the decoder adds to its own now_ms to get the deadline.
 */
#include "zelkor/speech/board.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/base/utf.h"

namespace zelkor {

namespace {

// UTF-8 continuation bytes (10xxxxxx) are skipped, so é, two bytes long, counts once.
usize code_points(Str text) {
  usize n = 0;
  for (usize i = 0; i < text.size(); ++i)
    if ((u8(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

// The longest prefix of at most `limit` bytes that ends on a character
// boundary.
Str cut_at_boundary(Str text, usize limit) {
  if (text.size() <= limit) return text;
  // text[n] is the first byte left out; if it continues a character, the cut moves back to before
  // that character. With limit 2, "aé" (3 bytes) gives "a".
  usize n = limit;
  while (n > 0 && (u8(text[n]) & 0xC0) == 0x80) --n;
  return text.prefix(n);
}

char kind_letter(SpeakerKind kind) {
  switch (kind) {
    case SpeakerKind::Ped: return 'p';
    case SpeakerKind::Player: return 'y';
    default: return 'a';
  }
}

// The next tab-separated field of `rest`, which moves past it; none when no
// tab is left.
Opt<Str> take_field(Str& rest) {
  usize tab = rest.find('\t');
  if (tab == NPOS) return none;
  Str field = rest.prefix(tab);
  rest = rest.slice(tab + 1);
  return field;
}

}  // namespace

Str speech_text_cut(Str text) { return cut_at_boundary(text, SPEECH_MAX_TEXT); }

u64 speech_duration_ms(f64 secs_setting, u64 asked_ms, Str text) {
  // Adding 0.5 rounds to the nearest millisecond: 0.0016 s gives 2, not 1.
  if (secs_setting > 0) return u64(secs_setting * 1000.0 + 0.5);
  if (asked_ms > 0) return asked_ms < SPEECH_LONGEST_MS ? asked_ms : SPEECH_LONGEST_MS;
  u64 rule = SPEECH_BASE_MS + SPEECH_PER_CHARACTER_MS * u64(code_points(text));
  return rule < SPEECH_RULE_LIMIT_MS ? rule : SPEECH_RULE_LIMIT_MS;
}

void SpeechBoard::put(SpeechLine line) {
  for (SpeechLine& old : lines_) {
    if (old.sender.view() == line.sender.view() && old.id == line.id) {
      old = static_cast<SpeechLine&&>(line);
      return;
    }
  }
  // New lines go to the end and a replaced line keeps its old place, so index 0 is the entry held
  // longest.
  if (lines_.size() >= SPEECH_MAX_LINES) lines_.remove_at(0);
  lines_.push(static_cast<SpeechLine&&>(line));
}

bool SpeechBoard::expire(u64 now_ms) {
  usize before = lines_.size();
  lines_.remove_if([now_ms](const SpeechLine& l) { return l.until_ms <= now_ms; });
  return lines_.size() != before;
}

bool SpeechBoard::drop_sender(Str sender) {
  usize before = lines_.size();
  lines_.remove_if([sender](const SpeechLine& l) { return l.sender.view() == sender; });
  return lines_.size() != before;
}

String encode_speech_event(u64 id, SpeakerKind kind, i32 ped, u64 remaining_ms, Str text) {
  String out;
  append_u64(out, id);
  out.push('\t');
  out.push(kind_letter(kind));
  out.push('\t');
  append_i64(out, kind == SpeakerKind::Ped ? ped : 0);
  out.push('\t');
  append_u64(out, remaining_ms);
  out.push('\t');
  // The text gets what the fields leave: for id 7, the player and 3000 ms they take 11 bytes.
  out.append(cut_at_boundary(text, SPEECH_EVENT_PAYLOAD - out.size()));
  return out;
}

Opt<SpeechLine> decode_speech_event(Str payload, u64 now_ms) {
  Str rest = payload;
  Opt<Str> id = take_field(rest), kind = take_field(rest), ped = take_field(rest), ms = take_field(rest);
  // A missing tab leaves rest as it was, so the later fields fail too and testing the last one
  // covers all four.
  if (!ms) return none;
  Opt<u64> id_value = parse_digits(*id);
  Opt<u64> ms_value = parse_digits(*ms, SPEECH_LONGEST_MS);
  if (!id_value || !ms_value || *ms_value == 0 || kind->size() != 1) return none;
  SpeechLine line;
  line.id = *id_value;
  switch ((*kind)[0]) {
    case 'p': line.kind = SpeakerKind::Ped; break;
    case 'y': line.kind = SpeakerKind::Player; break;
    case 'a': line.kind = SpeakerKind::Ambient; break;
    default: return none;
  }
  if (line.kind == SpeakerKind::Ped) {
    Opt<u64> handle = parse_digits(*ped, 0x7FFFFFFF);
    if (!handle) return none;
    line.ped = i32(*handle);
  }
  // Another mod's bytes: invalid sequences are replaced before they are
  // drawn, and each replacement takes three bytes where the byte it
  // replaces took one, so the text is cut again after it.
  line.text = String(speech_text_cut(utf8_lossy(speech_text_cut(rest))));
  line.until_ms = now_ms + *ms_value;
  return line;
}

}  // namespace zelkor
