// The embedded menu movie: a Flash-format file with the "GFX" signature,
// built from assets/menu_movie/ and carried as constant data (no resource,
// no import). Its interface is the three root functions zelkor_set,
// zelkor_hide and zelkor_images.
#pragma once

#include "zelkor-rt/base/types.h"

extern "C" const zelkor::u8 zk_menu_movie_bytes[];
extern "C" const zelkor::u8 zk_menu_movie_end[];

namespace zelkor {

struct MovieBytes {
  const u8* data;
  usize size;
};

inline MovieBytes menu_movie_bytes() {
  return {zk_menu_movie_bytes, usize(zk_menu_movie_end - zk_menu_movie_bytes)};
}

}  // namespace zelkor
