/*
 * Chooses one picture for the menu's overlay from the page on top and loads post frames as they
 * are needed. update_menu_pictures sends the post page to show_post, shows the last screenshot on
 * the main page, and hides the overlay otherwise. MenuPictures carries the frames and their start
 * time from one call to the next, so a frame is read from its file once per showing of a post.
 * close_menu_pictures has to run at the end to hide the picture and release the frames.
 */
#include "src/menu/menu_pictures.h"

#include "src/encode/bmp_read.h"
#include "src/feed/posting.h"
#include "src/menu/mod_pages.h"

namespace zelkor {

namespace {

void show(ImageOverlay& overlay, const ImagePicture& picture) {
  // A picture made by picture_of always fits: nothing can be refused here.
  (void)overlay.show(MENU_PICTURE_ID, fit_picture(picture, MENU_PICTURE_AREA), picture);
}

// Each failure, from an unknown path to bytes that are not a usable bitmap, gives an empty
// picture, which the caller stores like a good one.
ImagePicture read_frame(const Feed& feed, Str file, const FeedSeams& files) {
  Opt<String> path = media_file_path(feed, file);
  if (!path) return ImagePicture();
  Opt<Vec<u8>> bytes = files.read_file(files.context, *path, MENU_PICTURE_READ_LIMIT);
  if (!bytes) return ImagePicture();
  // The pixel view is made over the bytes read above, so they must stay alive until picture_of has
  // run.
  Opt<PixelsView> pixels = bmp_pixels(Str(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return pixels ? picture_of(*pixels) : ImagePicture();
}

void show_post(MenuPictures& pictures, const Feed& feed, const FeedSeams& files, ImageOverlay& overlay,
               u64 now_ms) {
  const Post* post = feed.selected_post ? find_post(feed, *feed.selected_post) : nullptr;
  if (!post || post->media_files.empty()) return overlay.hide(MENU_PICTURE_ID);
  // A different post, or a changed number of media files, starts over with unread frames and the
  // clock at zero. This also keeps the frame index below valid for both vectors.
  if (!pictures.post || *pictures.post != post->id || pictures.frames.size() != post->media_files.size()) {
    pictures.post = post->id;
    pictures.frames.clear();
    pictures.frames.resize(post->media_files.size());
    pictures.since_ms = now_ms;
  }
  // A clock that reads earlier than the start counts as no time shown, since the unsigned
  // subtraction would wrap.
  u64 shown_for = now_ms >= pictures.since_ms ? now_ms - pictures.since_ms : 0;
  // With three frames, 1000 ms gives 1000 / 400 = 2, the third frame, and 1300 ms gives 3 % 3 = 0,
  // the first again. The frame list is not empty here, because a post without media has already
  // returned.
  usize frame = usize((shown_for / REEL_FRAME_MS) % pictures.frames.size());
  Opt<ImagePicture>& picture = pictures.frames[frame];
  // An unreadable frame is stored as an empty picture, not none, so its file is not tried again on
  // the next frame.
  if (!picture) picture = read_frame(feed, post->media_files[frame], files);
  // A frame that cannot be read leaves the one before it on screen.
  if (!picture->empty()) show(overlay, *picture);
  else if (pictures.frames.size() == 1) overlay.hide(MENU_PICTURE_ID);
}

}  // namespace

ImagePlace fit_picture(const ImagePicture& picture, const ImagePlace& area) {
  // An empty picture is returned early because the divisions below need rows and columns above
  // zero.
  if (picture.empty()) return area;
  ImagePlace place = area;
  // Width-bound unless that makes it taller than the area.
  i64 height = i64(area.width) * picture.rows / picture.columns;
  // In the 720 x 405 area a 1920 x 1080 picture gets height 720 * 1080 / 1920 = 405 and fits. A
  // 1080 x 1920 one would need 1280, so its width becomes 405 * 1080 / 1920 = 227 instead. Very
  // thin pictures keep at least one pixel.
  if (height <= area.height) {
    place.height = i32(height < 1 ? 1 : height);
  } else {
    i64 width = i64(area.height) * picture.columns / picture.rows;
    place.width = i32(width < 1 ? 1 : width);
  }
  return place;
}

void update_menu_pictures(MenuPictures& pictures, const ModState& state, const MenuStack& stack,
                          const FeedSeams& files, ImageOverlay& overlay, u64 now_ms) {
  u32 page = stack.empty() ? ~0u : stack.back().id;
  // Forgetting the post on leaving its page makes a return to it start again from the first frame,
  // with its files read anew.
  if (page != PAGE_POST) pictures.post = none;
  if (page == PAGE_POST) return show_post(pictures, state.feed, files, overlay, now_ms);
  const LastScreenshot& last = state.screenshots.last;
  if (page == PAGE_MAIN && last.exists && !last.picture.empty()) return show(overlay, last.picture);
  overlay.hide(MENU_PICTURE_ID);
}

void close_menu_pictures(MenuPictures& pictures, ImageOverlay& overlay) {
  overlay.hide(MENU_PICTURE_ID);
  pictures.post = none;
  pictures.frames.clear();
}

}  // namespace zelkor
