// Movies in the game's movie store: loading one from bytes under a name and
// a free scene id, attaching it for display, calling its root functions
// with typed arguments, and removing it. The store is reached through
// MovieStoreSeams, one function per step the game offers;
// default_movie_store_seams() is the game's own (game_movie_store.cpp);
// tests put fakes in its place.
//
// Sections:
//   [SECTION] Typed arguments
//   [SECTION] The store's steps
//   [SECTION] Loading, attaching, calling
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/ui/menu_movie.h"

namespace zelkor {

// [SECTION] Typed arguments ----------------------------------------------------------
// The arguments of one root call. Strings are kept without their NUL
// characters (the game reads NUL-terminated text).
class MovieArgs {
 public:
  MovieArgs& text(Str value);
  MovieArgs& null();
  MovieArgs& i32_value(i32 value);
  MovieArgs& u32_value(u32 value);
  MovieArgs& double_value(f64 value);
  MovieArgs& bool_value(bool value);

  usize size() const { return args_.size(); }
  // The records the game reads; they point into this object, which must not
  // change while they are in use.
  Vec<game::MovieValueRecord> records() const;

 private:
  struct Arg {
    u32 kind;
    u64 bits;
    String text;
  };
  Vec<Arg> args_;
};

enum class MovieCall : u8 {
  Done,      // the movie took the call (its return value is ignored)
  NotReady,  // the movie has no view yet: try again next frame
  Failed,    // wrong kind of movie, a name the game cannot take, or the call was refused
};

// [SECTION] The store's steps -------------------------------------------------------------
// Movie, instance and store objects are the game's, passed back as they came.
// `context` is passed as the first argument of every step.
struct MovieStoreSeams {
  void* context;
  bool (*store_found)(void* context);  // at its place, with its type marker
  bool (*ui_up)(void* context);
  bool (*scene_exists)(void* context, u32 scene_id);
  bool (*slot_free)(void* context);
  u32 (*view_count)(void* context);
  // The size of view i; none for an entry that is not a readable view.
  Opt<game::MovieViewObject> (*view)(void* context, u32 index);
  bool (*loader_up)(void* context);
  u64 (*load)(void* context, const char* name, MovieBytes bytes);  // 0: the loader refused
  bool (*take_slot)(void* context, u64 movie);
  u64 (*create_instance)(void* context, u64 movie, u32 width, u32 height);  // 0: out of memory
  u32 (*create_scene)(void* context, u32 scene_id, u64 instance);  // game::MOVIE_SCENE_*
  bool (*is_ready)(void* context, u64 instance);
  u32 (*attach)(void* context, u64 instance);  // game::MOVIE_ATTACH*
  u32 (*invoke)(void* context, u64 instance, const char* path, const game::MovieValueRecord* args,
                u32 count);  // game::MOVIE_CALL_*
  void (*remove_scene)(void* context, u32 scene_id);
};

// The game's movie store through the profile's places (no context). Its
// functions are checked once per load of the library, before the first use;
// a place that differs makes store_found() false.
MovieStoreSeams default_movie_store_seams();

// [SECTION] Loading, attaching, calling ------------------------------------------------------
constexpr u32 SCENE_ID_BASE = 0x5A4C4B52;  // "ZLKR" read as a big-endian number
constexpr u32 SCENE_CANDIDATES = 64;

// Candidate k of a requested id (32-bit arithmetic).
constexpr u32 scene_candidate(u32 requested_id, u32 k) {
  return SCENE_ID_BASE + (requested_id % 65536u) + k * 65536u;
}

struct MovieHandle {
  u32 scene_id = 0;
  String name;        // the name the movie was loaded under ("..._r{k}" past the first candidate)
  u64 movie = 0;      // the game's objects
  u64 instance = 0;
  bool attached = false;
};

// A step's failure: the text of the step that failed, as logged.
struct MovieLoad {
  Opt<MovieHandle> handle;
  Str why;
  // The failure only says that a part of the game is not up yet (its UI, a
  // movie view, the movie loader): nothing was made, and a later try may
  // get through.
  bool not_up_yet = false;
};

// Loads `bytes` as a new scene: the first free candidate scene id of
// `requested_id` (its name gets "_r{k}" for k > 0), sized like the largest
// of the game's views. When every candidate is taken the failure reads
// `all_taken`.
MovieLoad load_movie(const MovieStoreSeams& store, Str name, u32 requested_id, MovieBytes bytes,
                     Str all_taken = "the movie's scene already exists");

enum class MovieAttach : u8 { Attached, NotReady, Failed };
// Attaches a loaded movie for display once the game says it is ready; on
// Failed, `why` holds the step's text.
MovieAttach attach_movie(const MovieStoreSeams& store, MovieHandle& handle, Str& why);

// Calls root.{function} of the movie.
MovieCall call_movie(const MovieStoreSeams& store, const MovieHandle& handle, Str function,
                     const MovieArgs& args);

// Takes the movie's scene out of the store.
void remove_movie(const MovieStoreSeams& store, MovieHandle& handle);

}  // namespace zelkor
