/*
 * Holds timers and hooks as owned callbacks, runs them and frees them. A due timer moves from
 * pending_ to a local list, its id sits in running_ until it has fired, and it returns to pending_
 * only if it asks to go again. cancel frees a pending timer at once but only marks a running one
 * in cancelled_, which run_due reads before and after the call.
 */
#include "zelkor/schedule.h"

#include "zelkor-rt/log.h"

namespace zelkor {

namespace {

bool remove_id(Vec<u64>& ids, u64 id) {
  for (usize i = 0; i < ids.size(); ++i) {
    if (ids[i] == id) {
      ids.remove_at(i);
      return true;
    }
  }
  return false;
}

// Takes the whole list first: a hook may add hooks, which then wait for the
// next call.
void run_hook_list(Vec<Hook*>& list, Shared& shared, u64 now_ms, Str failure_prefix) {
  Vec<Hook*> hooks = list.take();
  for (usize i = 0; i < hooks.size(); ++i) {
    HookContext context{shared, now_ms};
    Status status = hooks[i]->run(context);
    if (!status) log_line(cat(failure_prefix, status.error().log_text()));
    free_object(hooks[i]);
    hooks[i] = nullptr;
  }
}

}  // namespace

// Whatever is still queued is freed without being run.
Scheduler::~Scheduler() {
  for (PendingTimer& timer : pending_) free_object(timer.callback);
  for (Hook* hook : start_hooks_) free_object(hook);
  for (Hook* hook : unload_hooks_) free_object(hook);
}

u64 Scheduler::schedule(u64 due_ms, Timer* callback) {
  ZK_CHECK(callback != nullptr, "timer without a callback");
  u64 id = ++last_id_;
  pending_.push(PendingTimer{id, due_ms, callback});
  return id;
}

void Scheduler::cancel(u64 id) {
  for (usize i = 0; i < pending_.size(); ++i) {
    if (pending_[i].id == id) {
      Timer* callback = pending_[i].callback;
      pending_.remove_at(i);
      free_object(callback);
      return;
    }
  }
  // Only an id in running_ is marked, because run_due is what takes the mark away again.
  if (running_.contains(id) && !cancelled_.contains(id)) cancelled_.push(id);
}

bool Scheduler::is_pending(u64 id) const {
  return pending_.any([id](const PendingTimer& t) { return t.id == id; });
}

void Scheduler::on_start(Hook* hook) {
  ZK_CHECK(hook != nullptr, "start hook without a callback");
  start_hooks_.push(hook);
}

void Scheduler::on_unload(Hook* hook) {
  ZK_CHECK(hook != nullptr, "unload hook without a callback");
  unload_hooks_.push(hook);
}

void Scheduler::run_start_hooks(Shared& shared, u64 now_ms) {
  run_hook_list(start_hooks_, shared, now_ms, "start hook failed: ");
}

void Scheduler::run_unload_hooks(Shared& shared, u64 now_ms) {
  run_hook_list(unload_hooks_, shared, now_ms, "unload hook failed: ");
}

void Scheduler::run_due(Shared& shared, u64 now_ms) {
  // Most ticks have nothing due: look before building anything.
  if (!pending_.any([now_ms](const PendingTimer& t) { return t.due_ms <= now_ms; })) return;
  Vec<PendingTimer> due;
  for (const PendingTimer& timer : pending_)
    if (timer.due_ms <= now_ms) due.push(timer);
  // The due timers leave pending_ before the first one fires, because a callback may schedule or
  // cancel and so change that list.
  pending_.remove_if([now_ms](const PendingTimer& t) { return t.due_ms <= now_ms; });
  stable_sort(due, [](const PendingTimer& a, const PendingTimer& b) {
    return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.id < b.id;
  });
  running_.clear();
  // All ids go in before the first call, so a callback can cancel a later timer of the same step:
  // if 3 cancels 7, cancel finds 7 in running_ and the loop frees it unfired.
  for (const PendingTimer& timer : due) running_.push(timer.id);

  for (PendingTimer& timer : due) {
    if (remove_id(cancelled_, timer.id)) {
      remove_id(running_, timer.id);
      free_object(timer.callback);
      continue;
    }
    HookContext context{shared, now_ms};
    TimerNext next = timer.callback->fire(context, now_ms);
    remove_id(running_, timer.id);
    // The mark is taken away first, even when the timer is finished, or its id would stay in
    // cancelled_.
    if (remove_id(cancelled_, timer.id) || !next.again) {
      free_object(timer.callback);
    } else {
      pending_.push(PendingTimer{timer.id, next.due_ms, timer.callback});
    }
  }
}

}  // namespace zelkor
