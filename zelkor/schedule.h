// The scheduler: timers with ids, start hooks that wait for the player, and
// unload hooks kept for the shutdown. Everything here runs inside the frame
// tick on the home thread, so no callback runs beside another one; callbacks
// may schedule and cancel freely while they run.
#pragma once

#include "zelkor-rt/base/vec.h"
#include "zelkor/mod.h"

namespace zelkor {

class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Adds a timer due at an absolute time (callers pass now plus a delay) and
  // takes ownership of the callback. A due time in the past fires in the next
  // timer step, never during this call. Ids start at 1.
  u64 schedule(u64 due_ms, Timer* callback);
  // Removes a pending timer; a timer firing right now is marked cancelled so
  // that it is not put back. An unknown id does nothing.
  void cancel(u64 id);

  void on_start(Hook* hook);   // takes ownership
  void on_unload(Hook* hook);  // takes ownership

  bool has_start_hooks() const { return !start_hooks_.empty(); }
  usize pending_count() const { return pending_.size(); }
  bool is_pending(u64 id) const;

  // Runs every start hook once, in registration order, and forgets them;
  // hooks added meanwhile wait for the next call. The caller checks that the
  // game has a player.
  void run_start_hooks(Shared& shared, u64 now_ms);
  // Fires every timer due at or before now, by due time and then id.
  void run_due(Shared& shared, u64 now_ms);
  // Runs the unload hooks once, in registration order.
  void run_unload_hooks(Shared& shared, u64 now_ms);

 private:
  struct PendingTimer {
    u64 id;
    u64 due_ms;
    Timer* callback;  // owned
  };

  Vec<PendingTimer> pending_;  // order not kept
  Vec<u64> running_;           // ids fired in the current timer step
  Vec<u64> cancelled_;         // ids cancelled while their timer was running
  u64 last_id_ = 0;
  Vec<Hook*> start_hooks_;   // owned
  Vec<Hook*> unload_hooks_;  // owned
};

}  // namespace zelkor
