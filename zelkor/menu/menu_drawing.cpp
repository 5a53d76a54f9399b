#include "zelkor/menu/menu_drawing.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/ui/menu_movie.h"
#include "zelkor/i18n/translations.h"

namespace zelkor {

// [SECTION] Names and scene ids
namespace {
constexpr u32 HOST_ID_STEP = 8192;
constexpr u32 HOST_ID_STEPS = 7;
constexpr u32 IMAGE_ID_OFFSET = 256;
}  // namespace

String menu_movie_name(u32 mod_slot, u32 host_index) {
  String name("zelkor_menu");
  if (mod_slot_count(mod_slot) > 1) {
    name.push('_');
    append_u64(name, mod_slot_index(mod_slot));
  }
  if (host_index > 0) {
    name.append("_m");
    append_u64(name, host_index);
  }
  return name;
}

u32 menu_request_id(u32 mod_slot, u32 host_index) {
  u32 steps = host_index < HOST_ID_STEPS ? host_index : HOST_ID_STEPS;
  return mod_slot + steps * HOST_ID_STEP;
}

String image_movie_name(u32 mod_slot) {
  String name("zelkor_images_");
  append_u64(name, mod_slot);
  return name;
}

u32 image_request_id(u32 mod_slot) { return mod_slot + IMAGE_ID_OFFSET; }

// [SECTION] Defaults
namespace {
u32 link_mod_slot() {
  LinkRecord* link = host_link();
  return link ? link->mod_slot : 0;
}
Str effective_language_code() { return language(effective_language()).code; }
}  // namespace

MenuMovieSeams default_menu_movie_seams() {
  return MenuMovieSeams{default_movie_store_seams(), menu_movie_bytes(), &link_mod_slot,
                     &effective_language_code, &tr};
}

// [SECTION] The per-frame update
namespace {

MenuMovie& movie_of(MenuHost& host) {
  if (!host.movie) host.movie = alloc_object<MenuMovie>();
  return *host.movie;
}

void cannot_be_shown(MenuHost& host, Str why) {
  log_line(cat("menu: can't be shown: ", why));
  mark_cannot_be_shown(host);
}

// The game is still starting: this opening ends, the next one tries again.
void not_up_yet(MenuHost& host, Str why) {
  log_line(cat("menu: can't be shown: ", why));
  mark_not_ready(host);
}

// Once the movie answered: the log lines of a shown page, and the snapshot
// becomes the last shown one.
void remember(MenuMovieSeams& drawing, MenuMovie& m, MovieCall outcome) {
  bool page = m.view.has_page();
  bool had_page = m.shown_any && m.last.has_page();
  if (outcome == MovieCall::Done) {
    if (page && !had_page) log_line("menu: shown");
    if (page && (!had_page || m.view.title != m.last.title))
      log_line(cat("menu: page \"", m.view.title, "\" [", drawing.language_code(), "]: ",
                   menu_first_labels(m.view)));
  } else {
    log_line("menu: the movie didn't take the update");
  }
  // A copy only when something was sent; `view` keeps its buffers for the
  // next frame's snapshot.
  m.last = m.view;
  m.shown_any = true;
  m.view_is_last = true;
}

}  // namespace

void draw_menu(MenuMovieSeams& drawing, MenuHost& host) {
  // A host that cannot be shown draws nothing.
  if (host.cannot_be_shown) return;
  MenuMovie& m = movie_of(host);
  // Nothing changed. The full comparison runs only on frames whose
  // snapshot differs from the frame before.
  if (take_snapshot(host.stack, m.view) || !m.view_is_last) m.view_is_last = m.shown_any && m.view == m.last;
  if (m.view_is_last) return;
  bool page = m.view.has_page();

  // The movie is loaded when a page first needs it.
  if (page && !m.handle) {
    u32 slot = drawing.mod_slot();
    String name = menu_movie_name(slot, host.index);
    MovieLoad load = load_movie(drawing.store, name, menu_request_id(slot, host.index), drawing.movie,
                                "the menu scene already exists");
    if (!load.handle) return load.not_up_yet ? not_up_yet(host, load.why) : cannot_be_shown(host, load.why);
    log_line("menu: movie loaded");
    m.handle = static_cast<MovieHandle&&>(*load.handle);
  }
  // Closed before any movie was loaded.
  if (!m.handle) return;

  MovieCall outcome;
  if (!page) {
    // The menu closed. A movie that was never attached shows nothing and
    // has no view to take the call: asking it every frame would never end.
    if (!m.handle->attached) {
      m.last = m.view;
      m.shown_any = true;
      m.view_is_last = true;
      return;
    }
    outcome = call_movie(drawing.store, *m.handle, MENU_MOVIE_HIDE, MovieArgs());
  } else {
    // Attached once the game has the movie ready, then the content.
    if (!m.handle->attached) {
      Str why;
      MovieAttach attached = attach_movie(drawing.store, *m.handle, why);
      if (attached == MovieAttach::NotReady) return;
      if (attached == MovieAttach::Failed) return cannot_be_shown(host, why);
      log_line("menu: on screen");
    }
    outcome = call_movie(drawing.store, *m.handle, MENU_MOVIE_SET,
                         menu_set_arguments(m.view, drawing.text("menu.search"),
                                            drawing.text("menu.no_matches")));
  }
  // Not ready: nothing is remembered, the next frame tries again.
  if (outcome == MovieCall::NotReady) return;
  remember(drawing, m, outcome);
}

void release_menu_movie(MenuMovieSeams& drawing, MenuHost& host) {
  if (!host.movie) return;
  if (host.movie->handle) remove_movie(drawing.store, *host.movie->handle);
  free_object(host.movie);
  host.movie = nullptr;
}

// [SECTION] The runtime's drawer
namespace {
void draw_through(void* drawing, MenuHost& host) {
  draw_menu(*static_cast<MenuMovieSeams*>(drawing), host);
}
void release_through(void* drawing, MenuHost& host) {
  release_menu_movie(*static_cast<MenuMovieSeams*>(drawing), host);
}
}  // namespace

MenuDrawerSeams movie_drawer_seams(MenuMovieSeams& drawing) {
  return MenuDrawerSeams{&drawing, draw_through, release_through};
}

}  // namespace zelkor
