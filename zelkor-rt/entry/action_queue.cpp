// The action queue: names queued by zelkor_queue_action from any thread, taken
// whole by the next frame tick. The list sits behind its own host lock; the
// queued flag lets a tick skip the lock when nothing was queued.
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

ZK_PER_LOAD HostLock g_queue_lock;
ZK_PER_LOAD Vec<String>* g_queue;  // created on the first push
ZK_PER_LOAD u8 g_queued;           // 1 once a name was appended since the last take

void release_queue() { free_object(g_queue); }
ZK_PER_LOAD_RELEASE(release_queue);

}  // namespace

void queue_push(Str name) {
  String copy(name);  // allocate outside the lock
  {
    HostLockGuard guard(g_queue_lock);
    if (g_queue == nullptr) g_queue = alloc_object<Vec<String>>();
    g_queue->push(static_cast<String&&>(copy));
  }
  // Set after the append: a tick that sees the flag finds the name, and one
  // that cleared it just before still leaves the flag set for the next tick.
  __atomic_store_n(&g_queued, u8(1), __ATOMIC_RELEASE);
}

Vec<String> take_queued_actions() {
  if (__atomic_exchange_n(&g_queued, u8(0), __ATOMIC_ACQ_REL) == 0) return Vec<String>();
  HostLockGuard guard(g_queue_lock);
  if (g_queue == nullptr) return Vec<String>();
  return g_queue->take();
}

}  // namespace zelkor
