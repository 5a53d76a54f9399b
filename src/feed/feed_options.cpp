/*
 * Moves the feed's options between FeedOptions and the framework's store; the two integers are
 * brought into range on the way in only, and are written back just as the struct holds them.
 */
#include "src/feed/feed_options.h"

#include "zelkor/shared.h"

namespace zelkor {

u8 reel_duration_idx_from(i64 stored) {
  if (stored < 0) return 0;
  return stored > 2 ? 2 : u8(stored);
}

// Wraps where the reel index clamps: a stored 5 becomes 5 & 3 = 1 here but 2 there, and a stored 4
// becomes 0.
u8 caption_style_idx_from(i64 stored) { return stored < 1 ? 0 : u8(stored & 3); }

void read_feed_options(FeedOptions& options, Shared& shared) {
  if (Opt<bool> v = shared.get_bool(STORE_AUTO_SEND_PARTNER)) options.auto_send_partner = *v;
  if (Opt<i64> v = shared.get_int(STORE_REEL_DURATION_IDX))
    options.reel_duration_idx = reel_duration_idx_from(*v);
  if (Opt<i64> v = shared.get_int(STORE_CAPTION_STYLE_IDX))
    options.caption_style_idx = caption_style_idx_from(*v);
  if (Opt<bool> v = shared.get_bool(STORE_SAVE_GALLERY_HTML)) options.save_gallery_html = *v;
}

void store_feed_options(const FeedOptions& options, Shared& shared) {
  shared.set_bool(STORE_AUTO_SEND_PARTNER, options.auto_send_partner);
  shared.set_int(STORE_REEL_DURATION_IDX, options.reel_duration_idx);
  shared.set_int(STORE_CAPTION_STYLE_IDX, options.caption_style_idx);
  shared.set_bool(STORE_SAVE_GALLERY_HTML, options.save_gallery_html);
}

}  // namespace zelkor
