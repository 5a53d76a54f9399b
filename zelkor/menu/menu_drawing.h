// Drawing a host's menu through the menu movie: once a page is up the movie
// is handed to the game's movie store as a new scene, attached for display,
// and called with zelkor_set whenever the snapshot of the top page changed
// (zelkor_hide once the menu closed). A load or attach failure makes the
// host's menu unable to be shown for the rest of the library's life.
#pragma once

#include "zelkor-rt/ui/movie_store.h"
#include "zelkor/menu/menu_snapshot.h"
#include "zelkor/menu/menus.h"

namespace zelkor {

// [SECTION] Names and scene ids
// "zelkor_menu" with one mod loaded (mod_slot_count 1), else
// "zelkor_menu_{index}"; hosts after the first add "_m{host}".
String menu_movie_name(u32 mod_slot, u32 host_index);
// slot value + min(host, 7) x 8192.
u32 menu_request_id(u32 mod_slot, u32 host_index);
// The image overlay's movie: "zelkor_images_{slot value}", slot value + 256.
String image_movie_name(u32 mod_slot);
u32 image_request_id(u32 mod_slot);

// [SECTION] The movie of a host
struct MenuMovie {
  Opt<MovieHandle> handle;  // absent until loaded
  bool shown_any = false;   // `last` holds the last shown snapshot
  MenuSnapshot last;        // what the movie shows now
  MenuSnapshot view;        // this frame's, rebuilt in place
  bool view_is_last = false;  // `view` equals `last` (known without comparing again)
};

// What drawing through the menu movie reads and calls; tests put fakes in
// place.
struct MenuMovieSeams {
  MovieStoreSeams store;    // the game's movie store
  MovieBytes movie;         // the movie's bytes
  u32 (*mod_slot)();        // the link record's slot value
  Str (*language_code)();   // the language the framework's texts are shown in
  Str (*text)(Str key);     // a translated text ("menu.search", "menu.no_matches")
};
// The game's movie store, the embedded movie, the host link's slot value,
// the framework's language and translations.
MenuMovieSeams default_menu_movie_seams();

// The per-frame update of one host, after its menu step.
void draw_menu(MenuMovieSeams& drawing, MenuHost& host);

// The host's movie leaves the store (the library unloads).
void release_menu_movie(MenuMovieSeams& drawing, MenuHost& host);

// The drawer the runtime gives its menus: draw_menu and release_menu_movie
// over `drawing` (the runtime's default_menu_movie_seams()), which must
// outlive the menus.
MenuDrawerSeams movie_drawer_seams(MenuMovieSeams& drawing);

}  // namespace zelkor
