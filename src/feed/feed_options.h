// The feed's options, kept in the framework's store (zelkor/storage.h) under
// the keys below: the mod's launcher reads and writes the same keys, so each
// one is named here and nowhere else.
#pragma once

#include "zelkor-rt/base/types.h"

namespace zelkor {

struct Shared;

struct FeedOptions {
  bool auto_send_partner = false;  // send every new post to the partner contact
  u8 reel_duration_idx = 0;        // 0: 4 s, 1: 6 s, 2: 10 s
  u8 caption_style_idx = 0;        // 0 Auto Location, 1 Vice Vibes, 2 Bonnie & Clyde, 3 Minimal
  bool save_gallery_html = true;   // refresh gallery.html on every save
};

// The store's keys of the four options.
constexpr const char* STORE_AUTO_SEND_PARTNER = "pictavo.auto_send_partner";
constexpr const char* STORE_REEL_DURATION_IDX = "pictavo.reel_duration_idx";
constexpr const char* STORE_CAPTION_STYLE_IDX = "pictavo.caption_style_idx";
constexpr const char* STORE_SAVE_GALLERY_HTML = "pictavo.save_gallery_html";

// The store's integers brought into range.
u8 reel_duration_idx_from(i64 stored);  // clamped to 0..2
u8 caption_style_idx_from(i64 stored);  // below 1: 0, else the two low bits

// The options from the store with their rules applied; absent or unreadable
// values leave the option as it is.
void read_feed_options(FeedOptions& options, Shared& shared);
// The four options to the store, in the order the launcher reads them.
void store_feed_options(const FeedOptions& options, Shared& shared);

}  // namespace zelkor
