// Captions and starting likes of new posts. Nothing is random: the same post
// id, time and position always give the same text and number.
#pragma once

#include "src/feed/feed.h"

namespace zelkor {

constexpr u32 CAPTION_STYLE_COUNT = 4;
Str caption_style_name(u8 style);  // "Auto Location", "Vice Vibes", "Bonnie & Clyde", "Minimal"

Str time_of_day_phrase(u32 hour);  // "Morning in", ...
Str place_name(f32 x, f32 y);      // "Leonida Keys", ...

String make_caption(u8 style, Profile profile, PostKind kind, f32 x, f32 y, u32 hour, u64 id);
u32 likes_for(u64 id, u64 now_ms, PostKind kind);

}  // namespace zelkor
