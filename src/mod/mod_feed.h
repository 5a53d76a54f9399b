// The photo feed inside the mod: the feed's periodic task on the framework's
// scheduler (the feed's world is default_feed_seams(), src/feed/feed_seams.h).
#pragma once

#include "src/state/mod_state.h"
#include "zelkor/shared.h"

namespace zelkor {

constexpr u64 FEED_TASK_MS = 200;

// The feed task: first due `FEED_TASK_MS` after now, then 200 ms after each
// previous due time, for as long as the library runs. Returns its timer id.
u64 schedule_feed_task(const ModStateRef& state, Shared& shared, u64 now_ms);

}  // namespace zelkor
