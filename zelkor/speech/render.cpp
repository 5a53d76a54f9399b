/*
 * Turns a placed scene into the text the speech movie reads, and keeps that movie loaded, attached
 * and current. show() first compares the scene with the remembered one and returns when nothing
 * changed; otherwise it loads, attaches and calls, in that order. A step that is not ready ends
 * the attempt with the remembered scene untouched, so a later frame goes on from there. A lasting
 * load or attach failure turns show() off for good, which remove() does not undo.
 */
#include "zelkor/speech/render.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

constexpr u32 SPEECH_ID_OFFSET = 512;
constexpr u64 NOT_UP_RETRY_MS = 1000;  // a game UI still starting is asked again this often

u32 link_mod_slot() {
  LinkRecord* link = host_link();
  return link ? link->mod_slot : 0;
}

void append_number(String& out, i32 value) {
  out.push('\t');
  append_i64(out, value);
}

// Each drawn line as a field of its own.
void append_lines(String& out, const SpeechItem& item) {
  for (u32 l = 0; l < item.wrapped.count; ++l) {
    const SpeechTextLine& line = item.wrapped.lines[l];
    out.push('\t');
    for (usize i = line.begin; i < line.end && i < item.text.size(); ++i) {
      char c = item.text[i];
      // A tab or line feed left in would start a new field or item: "a\tb" would arrive as two
      // lines.
      out.push(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    }
    if (line.ellipsis) out.append(SPEECH_ELLIPSIS);
  }
}

}  // namespace

String speech_movie_name(u32 mod_slot) {
  String name("zelkor_speech_");
  append_u64(name, mod_slot);
  return name;
}

u32 speech_request_id(u32 mod_slot) { return mod_slot + SPEECH_ID_OFFSET; }

String speech_items_text(const SpeechScene& scene) {
  String out;
  for (const SpeechItem& item : scene.items) {
    if (!out.empty()) out.push('\n');
    out.push(item.placement == Placement::Bubble ? 'b' : 's');
    append_number(out, item.box.x);
    append_number(out, item.box.y);
    append_number(out, item.box.w);
    append_number(out, item.box.h);
    if (item.placement == Placement::Bubble) {
      append_number(out, item.anchor_x);
      append_number(out, item.anchor_y);
    }
    append_lines(out, item);
  }
  return out;
}

SpeechMovieSeams default_speech_movie_seams() {
  return SpeechMovieSeams{default_movie_store_seams(), speech_movie_bytes(), &link_mod_slot};
}

void SpeechMovie::show(SpeechMovieSeams& seams, const SpeechScene& scene, u64 now_ms) {
  if (cannot_show_) return;
  bool nothing = scene.items.empty();
  // Before anything was shown, an empty scene loads no movie; afterwards it differs from the
  // remembered lines and is sent once to wipe them.
  if (shows_any_ ? shown_ == scene : nothing) return;
  if (!handle_) {
    if (now_ms < retry_ms_) return;
    u32 slot = seams.mod_slot();
    MovieLoad load = load_movie(seams.store, speech_movie_name(slot), speech_request_id(slot), seams.movie,
                                "the speech movie's scene already exists");
    if (!load.handle) {
      // A game still starting gets one line; the load is tried again later.
      if (!load.not_up_yet || retry_ms_ == 0) log_line(cat("speech: can't be shown: ", load.why));
      if (load.not_up_yet) {
        // At 5000 this allows the next try from 6000; being nonzero, it also keeps later tries of
        // this kind out of the log.
        retry_ms_ = now_ms + NOT_UP_RETRY_MS;
      } else {
        cannot_show_ = true;
      }
      return;
    }
    handle_ = static_cast<Opt<MovieHandle>&&>(load.handle);
  }
  if (!handle_->attached) {
    Str why;
    MovieAttach attached = attach_movie(seams.store, *handle_, why);
    if (attached == MovieAttach::NotReady) return;
    if (attached == MovieAttach::Failed) {
      log_line(cat("speech: can't be shown: ", why));
      cannot_show_ = true;
      remove(seams);
      return;
    }
  }
  MovieArgs args;
  args.i32_value(scene.font).text(speech_items_text(scene));
  MovieCall outcome = call_movie(seams.store, *handle_, SPEECH_MOVIE_SHOW, args);
  ++calls_;
  if (outcome == MovieCall::NotReady) return;
  if (outcome == MovieCall::Failed) log_line("speech: the movie didn't take the update");
  // A failed update is not sent again until the scene changes. The texts
  // are kept by the movie's copy of the scene, not the board's.
  shown_texts_.clear();
  for (const SpeechItem& item : scene.items) shown_texts_.push(String(item.text));
  shown_ = scene;
  // The copied items still view the caller's texts. They are pointed at the copies only after the
  // last push, because a growing vector may move its strings.
  for (usize i = 0; i < shown_.items.size(); ++i) shown_.items[i].text = shown_texts_[i].view();
  shows_any_ = true;
}

void SpeechMovie::remove(SpeechMovieSeams& seams) {
  if (handle_) remove_movie(seams.store, *handle_);
  handle_ = none;
  shows_any_ = false;
  // The items go before the strings they view.
  shown_.items.clear();
  shown_texts_.clear();
}

}  // namespace zelkor
