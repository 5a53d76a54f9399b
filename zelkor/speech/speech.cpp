/*
 * Collects the lines this mod says, settles which mod hosts, and then either sends the lines there
 * or draws the whole board. frame() runs the steps in a fixed order: requests become own lines
 * with an end time, expired lines go, the host is decided, lines are delivered, and a host draws.
 * on_event() fills the same board from the bus between those steps. Line times use the game timer,
 * while now_ms paces the hosting checks and the movie's retries.
 */
#include "zelkor/speech/speech.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/log.h"

namespace zelkor {

SpeechGameSeams default_speech_game_seams() {
  return SpeechGameSeams{&game_camera, &game_timer_ms, &ped_position, &player_ped_handle,
                         &line_of_sight_clear};
}

Opt<String> speech_host_of(const Vec<BusListing>& listing) {
  const BusListing* host = nullptr;
  u64 best = 0;
  for (const BusListing& l : listing) {
    if (!l.alive || l.kind != BusExportKind::Speech || l.name.view() != Str(BUS_EXPORT_SPEECH_HOST)) continue;
    Opt<u64> number = parse_digits(l.value.view().trim());
    if (!number || *number < SPEECH_HOSTING_MINIMUM) continue;
    // Values 1, 2, 3, 3 pick the first 3: the 1 is under the minimum, and the second 3 does not
    // beat its equal.
    if (!host || *number > best) {
      host = &l;
      best = *number;
    }
  }
  if (!host) return none;
  return host->mod_id;
}

void Speech::on_event(Str sender, Str name, Str payload) {
  // sizeof counts the closing zero: for "speech" it is 7, so index 6 must hold the colon and the
  // slice below starts just after it. The size test comes first so that index exists.
  if (!name.starts_with(BUS_EVENT_SPEECH) || name.size() <= sizeof(BUS_EVENT_SPEECH) - 1 ||
      name[sizeof(BUS_EVENT_SPEECH) - 1] != ':')
    return;
  Str what = name.slice(sizeof(BUS_EVENT_SPEECH));
  // Kept whether this mod hosts or not: a mod that becomes the host then
  // has the lines at once, and a line sent again replaces its first copy.
  if (what == Str(SPEECH_CLEAR_EVENT)) {
    board_.drop_sender(sender);
    return;
  }
  if (what != Str(SPEECH_LINE_EVENT)) return;
  Opt<SpeechLine> line = decode_speech_event(payload, game_.timer_ms());
  if (!line) return;
  // Every mod counts its ids from 1, so the board needs the sender to tell two mods' lines apart.
  line->sender = String(sender);
  board_.put(static_cast<SpeechLine&&>(*line));
}

void Speech::decide(BusMember& bus, Str my_id, u64 now_ms) {
  String id;  // "" while no mod hosts
  if (bus.joined()) {
    // Decided at 5000, the next check is due at 6000. A clock that reads earlier than the last
    // decision also counts as due.
    if (decided_ && now_ms >= decided_ms_ && now_ms - decided_ms_ < SPEECH_HOSTING_CHECK_MS) return;
    // A frame that cannot have the bus lock decides nothing.
    const Vec<BusListing>* listing = bus.listing(now_ms);
    if (!listing) return;
    if (Opt<String> host = speech_host_of(*listing)) id = *host;
  } else {
    // Alone: this copy draws its own lines.
    if (decided_) return;
    id = String(my_id);
  }
  bool first = !decided_;
  decided_ = true;
  decided_ms_ = now_ms;
  // An unchanged host keeps the delivered marks, so nothing is sent twice. The first decision goes
  // on regardless, since host_id_ starts empty and "no host" would otherwise never be logged.
  if (!first && id.view() == host_id_.view()) return;
  bool hosts = !id.empty() && id.view() == my_id;
  if (hosts) log_line("speech: this mod draws the speech lines of every mod");
  else if (!id.empty()) log_line(cat("speech: ", id, " draws the speech lines of every mod"));
  else log_line("speech: no mod draws speech lines");
  if (hosts_ && !hosts) movie_.remove(movie_seams_);
  hosts_ = hosts;
  host_id_ = static_cast<String&&>(id);
  // The new host has none of this mod's lines yet.
  for (OwnLine& own : mine_) own.delivered = false;
}

void Speech::deliver(BusMember& bus, Str my_id, u64 game_now) {
  // Without a host the lines wait undelivered in mine_ until one appears or their time runs out.
  if (host_id_.empty()) return;
  for (OwnLine& own : mine_) {
    if (own.delivered) continue;
    if (hosts_) {
      board_.put(SpeechLine{String(my_id), own.id, own.kind, own.ped, own.text, own.until_ms});
      own.delivered = true;
      continue;
    }
    // The subtraction cannot wrap, because frame() has just removed lines ending at or before
    // game_now. A line ending at 12000 is sent at 9500 with 2500 left.
    String payload = encode_speech_event(own.id, own.kind, own.ped, own.until_ms - game_now, own.text);
    BusPostResult posted = bus.post_event(BUS_EVENT_SPEECH, SPEECH_LINE_EVENT, payload);
    // A full frame or a held lock leaves the rest for the next frame.
    if (posted == BusPostResult::FrameLimit || posted == BusPostResult::LockHeld) return;
    own.delivered = true;
  }
}

void Speech::frame(BusMember& bus, Str my_id, const SpeechSettings& settings, Vec<SpeechRequest>& said,
                   u64 now_ms) {
  if (!settings.enabled) {
    // Requests made while speech is off are dropped, not saved up to appear when it is turned on.
    said.clear();
    return;
  }
  // Nothing said, nothing to draw and nothing on screen: the step costs
  // one test, and neither the game nor the bus is asked anything.
  if (said.empty() && mine_.empty() && board_.empty() && !movie_.showing()) return;
  u64 game_now = game_.timer_ms();
  game_now_ = game_now;
  for (SpeechRequest& request : said) {
    if (mine_.size() >= SPEECH_MAX_LINES) mine_.remove_at(0);
    u64 ms = speech_duration_ms(settings.secs, request.duration_ms, request.text);
    // The end is fixed here, so time spent waiting for the bus counts. With no duration set or
    // asked for, 20 characters give 3000 ms: said at 40000, the line ends at 43000.
    mine_.push(OwnLine{next_id_++, request.kind, request.ped, String(speech_text_cut(request.text)),
                       game_now + ms, false});
  }
  said.clear();
  mine_.remove_if([game_now](const OwnLine& l) { return l.until_ms <= game_now; });
  board_.expire(game_now);

  decide(bus, my_id, now_ms);
  deliver(bus, my_id, game_now);
  if (hosts_) draw(settings, game_now, now_ms);
}

Opt<Vec3> Speech::speaker_head(const SpeechLine& line) const {
  Opt<i32> ped;
  if (line.kind == SpeakerKind::Ped) ped = line.ped;
  if (line.kind == SpeakerKind::Player) ped = game_.player_ped();
  if (!ped) return none;
  Opt<Vec3> at = game_.ped_position(*ped);
  if (!at) return none;
  return Vec3{at->x, at->y, at->z + SPEECH_HEAD_RISE};
}

void Speech::draw(const SpeechSettings& settings, u64 game_now, u64 now_ms) {
  SpeechPlacer placer{settings.size, &wraps_};
  placer.clear(scene_);
  wishes_.clear();
  subtitles_.clear();
  // An empty board still runs through to show(), which wipes the last lines off the movie.
  Opt<CameraPose> camera = board_.empty() ? Opt<CameraPose>() : game_.camera();
  const Vec<SpeechLine>& lines = board_.lines();
  for (usize i = 0; i < lines.size(); ++i) {
    const SpeechLine& line = lines[i];
    if (line.kind == SpeakerKind::Ambient && !settings.ambient) continue;
    // Stays none when the camera or the speaker's position is unknown; choose_placement then gives
    // a subtitle, or hides the line in bubble mode.
    Opt<Sight> sight;
    Projected at;
    bool in_sight = false;
    if (line.kind != SpeakerKind::Ambient && camera) {
      if (Opt<Vec3> head = speaker_head(line)) {
        at = project(*camera, *head, f32(settings.distance));
        sight = at.sight;
        // The probe only for a speaker a bubble could point at.
        if (at.sight == Sight::OnScreen)
          in_sight = game_.line_of_sight_clear(camera->position, *head,
                                               line.kind == SpeakerKind::Ped ? line.ped : 0);
      }
    }
    switch (choose_placement(settings.mode, line.kind, sight, in_sight)) {
      // Wishes and subtitles view the board's texts, so the board must not change before show()
      // has copied them.
      case Placement::Bubble: wishes_.push(BubbleWish{line.text.view(), at.x, at.y, at.depth, u32(i)}); break;
      case Placement::Subtitle: subtitles_.push(line.text.view()); break;
      case Placement::Hidden: break;
    }
  }
  // Placed bubbles stay put and later ones move up or fail, so the nearest speakers must come
  // first.
  sort_bubble_wishes(wishes_);
  // A bubble that found no room joins the end of the subtitles, which add_subtitles() puts lowest
  // and leaves out last.
  for (const BubbleWish& wish : wishes_)
    if (!placer.add_bubble(scene_, wish) && settings.mode == SpeechMode::Auto) subtitles_.push(wish.text);
  placer.add_subtitles(scene_, subtitles_);
  movie_.show(movie_seams_, scene_, now_ms);
}

void Speech::shutdown(BusMember& bus) {
  movie_.remove(movie_seams_);
  bool said_any = false;
  // Must be read before mine_ is cleared. The marks are reset when the host changes, so a set one
  // concerns the present host, and without any there is nothing to take off.
  for (const OwnLine& own : mine_) said_any = said_any || own.delivered;
  if (!hosts_ && said_any && bus.joined()) (void)bus.post_event(BUS_EVENT_SPEECH, SPEECH_CLEAR_EVENT, "");
  mine_.clear();
  board_.clear();
}

}  // namespace zelkor
