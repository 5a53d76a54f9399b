// The embedded menu movie: a Flash-format file with the "GFX" signature,
// built from assets/menu_movie/ and carried as constant data (no resource,
// no import). Its interface is the three root functions below.
#pragma once

#include "zelkor-rt/base/types.h"

extern "C" const zelkor::u8 zk_menu_movie_bytes[];
extern "C" const zelkor::u8 zk_menu_movie_end[];

namespace zelkor {

// The movie's root functions, by the names the library calls them with (the
// movie store adds "root."). The movie's sources declare the same three
// (assets/menu_movie/RootFunctions.hx, and TestBridge.hx for the player
// test), and a test reads them there.
constexpr const char* MENU_MOVIE_SET = "zelkor_set";        // the menu's content, eight arguments
constexpr const char* MENU_MOVIE_HIDE = "zelkor_hide";      // takes the menu off the stage
constexpr const char* MENU_MOVIE_IMAGES = "zelkor_images";  // the image overlay's text
inline constexpr const char* MENU_MOVIE_FUNCTIONS[] = {MENU_MOVIE_SET, MENU_MOVIE_HIDE, MENU_MOVIE_IMAGES};

struct MovieBytes {
  const u8* data;
  usize size;
};

inline MovieBytes menu_movie_bytes() {
  return {zk_menu_movie_bytes, usize(zk_menu_movie_end - zk_menu_movie_bytes)};
}

}  // namespace zelkor
