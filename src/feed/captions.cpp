/*
 * Builds captions and starting like counts from the arguments alone, keeping no state between
 * calls. make_caption chooses by style: two styles index fixed tables with the post id, one prints
 * the id itself, and the rest join a time phrase to a place name.
 */
#include "src/feed/captions.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {

namespace {
constexpr const char* STYLE_NAMES[CAPTION_STYLE_COUNT] = {"Auto Location", "Vice Vibes",
                                                          "Bonnie & Clyde", "Minimal"};
constexpr const char* VICE_VIBES[6] = {
    "Neon lights & palm trees #ViceCity", "Sun, chrome, and Leonida heat",
    "Cruising Ocean Beach at full throttle", "Nothing beats a Vice City skyline",
    "Palm shadows and midnight basslines", "Only in Leonida #Pictavo",
};
constexpr const char* BONNIE_LUCIA[4] = {
    "Bad luck I guess... good view though", "Me and Jason vs the whole state",
    "Vice City looks better from the fast lane", "Trust? Trust.",
};
constexpr const char* BONNIE_JASON[4] = {
    "Ride or die with Lucia", "Just us against Leonida", "Next score's on the horizon",
    "Trust? Always.",
};
}  // namespace

// The mask keeps the index within the four names: style 5 wraps to 1, "Vice Vibes".
Str caption_style_name(u8 style) { return STYLE_NAMES[style & 3]; }

Str time_of_day_phrase(u32 hour) {
  if (hour >= 5 && hour <= 11) return "Morning in";
  if (hour >= 12 && hour <= 16) return "Afternoon in";
  if (hour >= 17 && hour <= 20) return "Golden hour in";
  return "Late night in";
}

// The first match wins, so the order matters: x 1500, y 2000 is Vice Beach although y also passes
// the 1800 test.
Str place_name(f32 x, f32 y) {
  if (y < -1500.0f) return "Leonida Keys";
  if (x > 1200.0f && y > -800.0f) return "Vice Beach";
  if (x < -1000.0f && y > 500.0f) return "Grassrivers";
  if (y > 1800.0f) return "Port Gellhorn";
  return "Vice City";
}

String make_caption(u8 style, Profile profile, PostKind kind, f32 x, f32 y, u32 hour, u64 id) {
  switch (style) {
    case 1:
      return String(VICE_VIBES[id % 6]);
    case 2:
      return String(profile == Profile::Lucia ? BONNIE_LUCIA[id & 3] : BONNIE_JASON[id & 3]);
    case 3: {
      String out(kind == PostKind::Reel ? "Reel #" : "Pictavo #");
      append_u64(out, id);
      return out;
    }
    // Style 0 and every value above 3 land here.
    default: {
      String out = cat(time_of_day_phrase(hour), " ", place_name(x, y));
      if (kind == PostKind::Reel) out.append(" [Reel]");
      return out;
    }
  }
}

u32 likes_for(u64 id, u64 now_ms, PostKind kind) {
  u64 v = id * 0x5851F42D4C957F2DULL + (now_ms ^ 0x9E3779B9ULL);
  u32 base = kind == PostKind::Reel ? 42 : 18;
  // The remainder is 0 to 94, so a Reel starts with 42 to 136 likes and a photo with 18 to 112.
  return u32((v >> 16) % 95) + base;
}

}  // namespace zelkor
