#include "src/mod/mod_feed.h"

#include "src/feed/posting.h"

namespace zelkor {
namespace {

class FeedTask final : public Timer {
 public:
  FeedTask(ModStateRef state, u64 due_ms) : state_(static_cast<ModStateRef&&>(state)), due_ms_(due_ms) {}
  TimerNext fire(HookContext&, u64 now_ms) override {
    {
      auto state = state_.borrow();
      feed_task_run(state->feed, default_feed_seams(), state->settings.pictavo, now_ms);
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

u64 schedule_feed_task(const ModStateRef& state, Shared& shared, u64 now_ms) {
  u64 due = now_ms + FEED_TASK_MS;
  return shared.schedule(due, alloc_object<FeedTask>(state, due));
}

}  // namespace zelkor
