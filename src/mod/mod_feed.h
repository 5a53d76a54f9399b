// The photo feed inside the mod: its environment over the mod's capture and
// sounds, and the feed's periodic task on the framework's scheduler.
#pragma once

#include "src/feed/feed_game_env.h"
#include "src/lib/mod_state.h"
#include "zelkor/shared.h"

namespace zelkor {

constexpr u64 FEED_TASK_MS = 200;

// The feed's FeedEnv in the running mod.
GameFeedEnv mod_feed_env();

// The feed task: first due `FEED_TASK_MS` after now, then 200 ms after each
// previous due time, for as long as the library runs. Returns its timer id.
u64 schedule_feed_task(const ModStateRef& state, Shared& shared, u64 now_ms);

}  // namespace zelkor
