// The pictures the mod's menu shows beside it through the framework's image
// overlay: on the post page the post's picture (a photo, or a Reel's frames
// in turn at the interval they were recorded at), on the main page the last
// screenshot of this load of the library; on every other page, and once the
// menu closes, none. Pictures come from the feed's own media files, read
// when first shown; nothing is written.
#pragma once

#include "src/feed/feed_seams.h"
#include "src/state/mod_state.h"
#include "zelkor/images/image_overlay.h"
#include "zelkor/menu/menu_page.h"

namespace zelkor {

constexpr u32 MENU_PICTURE_ID = 1;      // the overlay id of the menu's picture
constexpr u64 REEL_FRAME_MS = 400;      // a Reel's frames were captured this far apart
// The area beside the menu (whose right edge is at 747 on the 1920 x 1080
// stage) a picture is fitted into, keeping its shape, from its top-left.
constexpr ImagePlace MENU_PICTURE_AREA{780, 72, 720, 405};
// A media file larger than this is not read.
constexpr usize MENU_PICTURE_READ_LIMIT = 32u << 20;

// What the menu holds between frames: the frames of the post shown, read
// once each.
struct MenuPictures {
  Opt<u64> post;                    // the post whose frames these are
  Vec<Opt<ImagePicture>> frames;    // by media file; none: not read yet (empty: unreadable)
  u64 since_ms = 0;                 // when the post page began showing this post
};

// The largest place of the picture's shape inside `area`, at its top-left.
ImagePlace fit_picture(const ImagePicture& picture, const ImagePlace& area);

// Every frame of the open menu, with the page stack as it is now.
void update_menu_pictures(MenuPictures& pictures, const ModState& state, const MenuStack& stack,
                          const FeedSeams& files, ImageOverlay& overlay, u64 now_ms);

// The menu closed: its picture goes, and the frames read are dropped.
void close_menu_pictures(MenuPictures& pictures, ImageOverlay& overlay);

}  // namespace zelkor
