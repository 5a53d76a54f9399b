#include "zelkor/menu/menu_host.h"

#include "zelkor/menu/menu_drawing.h"

namespace zelkor {

MenuHost::~MenuHost() {
  free_object(callbacks);
  free_object(prompt);
  free_object(movie);  // its scene went at unload (release_menu_movie)
}

void mark_cannot_be_shown(MenuHost& host) {
  host.cannot_be_shown = true;
  host.stack.clear();
  host.key_queue.clear();
}

void mark_not_ready(MenuHost& host) {
  host.not_ready_to_tell = true;
  host.stack.clear();
  host.key_queue.clear();
}

}  // namespace zelkor
