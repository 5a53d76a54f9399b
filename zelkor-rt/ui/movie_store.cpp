/*
 * Packs typed arguments for a movie's root functions and drives a movie through its life in the
 * game's store. Each step goes through the caller's MovieStoreSeams, and a MovieHandle carries the
 * result between them. load_movie fills the handle, attach_movie marks it attached, call_movie
 * uses its instance and remove_movie resets it. load_movie asks all its questions before its first
 * change to the store, so a "not up yet" answer can simply be retried.
 */
#include "zelkor-rt/ui/movie_store.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {

// [SECTION] Typed arguments
MovieArgs& MovieArgs::text(Str value) {
  // "a\0b" is kept as "ab", so the text after an embedded NUL still reaches the game.
  String kept;
  kept.reserve(value.size());
  for (char c : value)
    if (c != '\0') kept.push(c);
  args_.push(Arg{game::MOVIE_VALUE_STRING, 0, static_cast<String&&>(kept)});
  return *this;
}

MovieArgs& MovieArgs::null() {
  args_.push(Arg{game::MOVIE_VALUE_NULL, 0, String()});
  return *this;
}

MovieArgs& MovieArgs::i32_value(i32 value) {
  // Going through u32 leaves the upper half zero: -1 is stored as 0x00000000FFFFFFFF, not
  // sign-extended.
  args_.push(Arg{game::MOVIE_VALUE_I32, u64(u32(value)), String()});
  return *this;
}

MovieArgs& MovieArgs::u32_value(u32 value) {
  args_.push(Arg{game::MOVIE_VALUE_U32, u64(value), String()});
  return *this;
}

MovieArgs& MovieArgs::double_value(f64 value) {
  u64 bits = 0;
  // Copies the bit pattern rather than converting the number: 1.0 becomes 0x3FF0000000000000.
  mem_copy(&bits, &value, sizeof(bits));
  args_.push(Arg{game::MOVIE_VALUE_DOUBLE, bits, String()});
  return *this;
}

MovieArgs& MovieArgs::bool_value(bool value) {
  args_.push(Arg{game::MOVIE_VALUE_BOOL, value ? 1u : 0u, String()});
  return *this;
}

Vec<game::MovieValueRecord> MovieArgs::records() const {
  Vec<game::MovieValueRecord> out;
  out.reserve(args_.size());
  // Must stay a reference: c_str() of a copied Arg would dangle once the loop moves on.
  for (const Arg& a : args_) {
    u64 bits = a.kind == game::MOVIE_VALUE_STRING ? u64(reinterpret_cast<uintptr_t>(a.text.c_str())) : a.bits;
    out.push(game::MovieValueRecord{a.kind, 0, bits});
  }
  return out;
}

// [SECTION] Loading
namespace {

// The largest view (by area, the first on a tie) of those that count.
Opt<game::MovieViewObject> largest_view(const MovieStoreSeams& store) {
  u32 count = store.view_count(store.context);
  if (count > game::MOVIE_VIEWS_EXAMINED) count = game::MOVIE_VIEWS_EXAMINED;
  Opt<game::MovieViewObject> best;
  u64 best_area = 0;
  for (u32 i = 0; i < count; ++i) {
    Opt<game::MovieViewObject> v = store.view(store.context, i);
    // An unreadable entry is skipped, not taken as the end of the list.
    if (!v) continue;
    if (v->width < 1 || v->width > game::MOVIE_VIEW_SIDE_MAX || v->height < 1 ||
        v->height > game::MOVIE_VIEW_SIDE_MAX)
      continue;
    u64 area = u64(v->width) * v->height;
    // The strict comparison keeps the first view on a tie. Valid sides are at least 1, so any
    // valid view beats the starting 0.
    if (area > best_area) {
      best_area = area;
      best = *v;
    }
  }
  return best;
}

MovieLoad failed(Str why) { return MovieLoad{none, why, false}; }
// The game is still starting: nothing of the movie was made, and a later try
// may get through.
MovieLoad not_up_yet(Str why) { return MovieLoad{none, why, true}; }

}  // namespace

MovieLoad load_movie(const MovieStoreSeams& store, Str name, u32 requested_id, MovieBytes bytes,
                     Str all_taken) {
  if (!store.store_found(store.context)) return failed("the movie store isn't where this build keeps it");
  if (!store.ui_up(store.context)) return not_up_yet("the game's UI isn't up yet");
  Opt<u32> free_k;
  // Stops at the first free candidate. A free_k holding 0 counts as found, since the test is for
  // presence, not value.
  for (u32 k = 0; k < SCENE_CANDIDATES && !free_k; ++k)
    if (!store.scene_exists(store.context, scene_candidate(requested_id, k))) free_k = k;
  if (!free_k) return failed(all_taken);
  if (!store.slot_free(store.context)) return failed("the game's movie store is full");
  Opt<game::MovieViewObject> view = largest_view(store);
  if (!view) return not_up_yet("the game has no movie view to take the UI size from yet");
  if (!store.loader_up(store.context)) return not_up_yet("the game's movie loader isn't up yet");

  MovieHandle handle;
  handle.scene_id = scene_candidate(requested_id, *free_k);
  handle.name = String(name);
  // "menu" on candidate 2 is loaded as "menu_r2"; candidate 0 keeps the plain name.
  if (*free_k > 0) {
    handle.name.append("_r");
    append_u64(handle.name, *free_k);
  }
  if (handle.name.view().find('\0') != NPOS) return failed("bad movie name");
  // The first step that changes the store, so failures from here on are never reported as "not up
  // yet".
  handle.movie = store.load(store.context, handle.name.c_str(), bytes);
  if (!handle.movie) return failed("the game couldn't load the movie");
  if (!store.take_slot(store.context, handle.movie)) return failed("the movie store had no free slot");
  handle.instance = store.create_instance(store.context, handle.movie, view->width, view->height);
  if (!handle.instance) return failed("out of memory");
  u32 scene = store.create_scene(store.context, handle.scene_id, handle.instance);
  if (scene == game::MOVIE_SCENE_NO_MEMORY) return failed("out of memory");
  if (scene != game::MOVIE_SCENE_CREATED) return failed("the game refused the scene");
  return MovieLoad{static_cast<MovieHandle&&>(handle), Str(), false};
}

// [SECTION] Attaching and calling
MovieAttach attach_movie(const MovieStoreSeams& store, MovieHandle& handle, Str& why) {
  // Makes repeated calls harmless: an attached movie isn't attached again.
  if (handle.attached) return MovieAttach::Attached;
  if (!store.is_ready(store.context, handle.instance)) return MovieAttach::NotReady;
  u32 result = store.attach(store.context, handle.instance);
  if (result == game::MOVIE_ATTACHED) {
    handle.attached = true;
    return MovieAttach::Attached;
  }
  // `why` is written only here; NotReady leaves it untouched.
  why = result == game::MOVIE_ATTACH_NOT_READY ? Str("the movie isn't ready yet") : Str("out of memory");
  return MovieAttach::Failed;
}

MovieCall call_movie(const MovieStoreSeams& store, const MovieHandle& handle, Str function,
                     const MovieArgs& args) {
  String path = cat("root.", function);
  if (path.view().find('\0') != NPOS) return MovieCall::Failed;
  // The string records point into `args`, so both must outlive the invoke below.
  Vec<game::MovieValueRecord> records = args.records();
  u32 result = store.invoke(store.context, handle.instance, path.c_str(),
                            records.empty() ? nullptr : records.data(), u32(records.size()));
  if (result == game::MOVIE_CALL_DONE) return MovieCall::Done;
  if (result == game::MOVIE_CALL_NOT_READY) return MovieCall::NotReady;
  return MovieCall::Failed;
}

void remove_movie(const MovieStoreSeams& store, MovieHandle& handle) {
  // Resetting the handle clears the instance, so a second removal does nothing.
  if (!handle.instance) return;
  store.remove_scene(store.context, handle.scene_id);
  handle = MovieHandle{};
}

}  // namespace zelkor
