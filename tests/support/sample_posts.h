// A plain post for feed tests: the caption, clock and likes that the expected
// feed.json and gallery texts of those tests are written for.
#pragma once

#include "src/feed/feed.h"

namespace sample {

inline zelkor::Post post(zelkor::u64 id, zelkor::Profile profile, zelkor::PostKind kind) {
  zelkor::Post p;
  p.id = id;
  p.profile = profile;
  p.kind = kind;
  p.caption = zelkor::String("Golden hour in Vice Beach");
  p.clock = zelkor::String("18:30");
  p.likes = 40;
  return p;
}

}  // namespace sample
