#include "src/lib/mod_feed.h"

#include "src/encode/screenshot.h"
#include "src/feed/posting.h"
#include "src/platform/capture.h"

namespace zelkor {
namespace {

void feed_sound(bool success) { play_ui_sound(success ? UiSound::Success : UiSound::Error); }

class FeedTask final : public Timer {
 public:
  FeedTask(ModStateRef state, u64 due_ms) : state_(static_cast<ModStateRef&&>(state)), due_ms_(due_ms) {}
  TimerNext fire(HookContext&, u64 now_ms) override {
    {
      auto state = state_.borrow();
      GameFeedEnv env = mod_feed_env();
      feed_task_run(state->feed, env, state->settings.pictavo, now_ms);
    }
    // From the previous due time, so a late frame does not shift the beat.
    due_ms_ += FEED_TASK_MS;
    return TimerNext::at(due_ms_);
  }

 private:
  ModStateRef state_;
  u64 due_ms_;
};

}  // namespace

GameFeedEnv mod_feed_env() { return GameFeedEnv(capture_scaled, feed_sound); }

u64 schedule_feed_task(const ModStateRef& state, Shared& shared, u64 now_ms) {
  u64 due = now_ms + FEED_TASK_MS;
  return shared.schedule(due, new (mem_alloc(sizeof(FeedTask))) FeedTask(state, due));
}

}  // namespace zelkor
