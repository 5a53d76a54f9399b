// The feed's task on the framework's scheduler: first due 200 ms after
// start-up, then 200 ms after its previous due time (a late run does not shift
// the beat), doing nothing but rescheduling while the Pictavo switch is off.
#include <gtest/gtest.h>

#include "src/mod/mod_feed.h"
#include "zelkor/shared.h"

using namespace zelkor;

namespace {

// Each run of the task delivers the reactions that are due, so a reaction
// made due at once shows whether the task ran.
class FeedTaskTest : public testing::Test {
 protected:
  void SetUp() override {
    auto state = cell.borrow();
    Post post;
    post.id = 1;
    state->feed.posts.push(static_cast<Post&&>(post));
    state->settings.pictavo = true;
  }
  void arm() {
    auto state = cell.borrow();
    PendingReaction pending;
    pending.contact = String(CONTACTS[armed++ % 7]);
    pending.post_id = 1;
    pending.due_ms = 0;
    state->feed.pending.push(static_cast<PendingReaction&&>(pending));
  }
  void set_pictavo(bool on) { cell.borrow()->settings.pictavo = on; }
  usize reactions() { return cell.borrow()->feed.posts[0].reactions.size(); }
  // Whether the task ran at `now`: the armed reaction was delivered.
  bool runs_at(u64 now) {
    usize before = reactions();
    shared.now_ms = now;
    shared.scheduler.run_due(shared, now);
    return reactions() > before;
  }

  static constexpr const char* CONTACTS[7] = {"Lucia",       "Jason",         "Cal Hampton", "Boobie Ike",
                                             "Dre'Quan",    "Brian Heder",   "Raul Bautista"};
  ModStateRef cell = ModStateRef::make();
  Shared shared;
  u32 armed = 0;
};

}  // namespace

TEST_F(FeedTaskTest, RunsEvery200MsFromItsPreviousDueTime) {
  schedule_feed_task(cell, shared, 1000);
  EXPECT_EQ(shared.scheduler.pending_count(), 1u);
  EXPECT_EQ(cell.reference_count(), 2u);  // the task holds the state too
  arm();
  EXPECT_FALSE(runs_at(1199));
  EXPECT_TRUE(runs_at(1200));
  arm();
  EXPECT_FALSE(runs_at(1399));
  EXPECT_TRUE(runs_at(1450));  // late by 50 ms
  arm();
  EXPECT_FALSE(runs_at(1599));
  EXPECT_TRUE(runs_at(1600));  // still on the 200 ms beat from the start
  EXPECT_EQ(shared.scheduler.pending_count(), 1u);
}

TEST_F(FeedTaskTest, WithPictavoOffItOnlyReschedules) {
  schedule_feed_task(cell, shared, 0);
  arm();
  set_pictavo(false);
  EXPECT_FALSE(runs_at(200));
  EXPECT_FALSE(runs_at(400));
  EXPECT_EQ(shared.scheduler.pending_count(), 1u);
  set_pictavo(true);
  EXPECT_FALSE(runs_at(599));
  EXPECT_TRUE(runs_at(600));  // the reaction waited for the switch
}
