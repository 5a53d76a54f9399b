#include "zelkor/menu/menu_host.h"

namespace zelkor {

MenuHost::~MenuHost() {
  free_object(callbacks);
  free_object(prompt);
}

void mark_cannot_be_shown(MenuHost& host) {
  host.cannot_be_shown = true;
  host.stack.clear();
  host.key_queue.clear();
}

}  // namespace zelkor
