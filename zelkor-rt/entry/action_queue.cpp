// The action queue: names queued by zelkor_queue_action and the bus entry
// function from any thread, taken whole by the next frame tick. The list sits
// behind its own host lock and holds at most ACTION_QUEUE_LIMIT names, so a
// flood of names from another mod costs one bounded tick; the queued flag
// lets a tick skip the lock when nothing was queued. Once the runtime stops
// for good the queue is closed and its memory given back.
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

ZK_PER_LOAD HostLock g_queue_lock;
ZK_PER_LOAD Vec<String>* g_queue;  // created on the first push
ZK_PER_LOAD u8 g_queued;           // 1 once a name was appended since the last take
ZK_PER_LOAD u8 g_closed;           // 1 once queue_close ran

void release_queue() { free_object(g_queue); }
ZK_PER_LOAD_RELEASE(release_queue);

}  // namespace

QueuePush queue_push(Str name) {
  String copy(name);  // allocated outside the lock (and freed after it)
  {
    HostLockGuard guard(g_queue_lock);
    if (g_closed) return QueuePush::Closed;
    if (g_queue == nullptr) g_queue = alloc_object<Vec<String>>();
    if (g_queue->size() >= ACTION_QUEUE_LIMIT) return QueuePush::Full;
    g_queue->push(static_cast<String&&>(copy));
  }
  // Set after the append: a tick that sees the flag finds the name, and one
  // that cleared it just before still leaves the flag set for the next tick.
  __atomic_store_n(&g_queued, u8(1), __ATOMIC_RELEASE);
  return QueuePush::Queued;
}

Vec<String> take_queued_actions() {
  if (__atomic_exchange_n(&g_queued, u8(0), __ATOMIC_ACQ_REL) == 0) return Vec<String>();
  HostLockGuard guard(g_queue_lock);
  if (g_queue == nullptr) return Vec<String>();
  return g_queue->take();
}

void queue_close() {
  Vec<String>* queue = nullptr;
  {
    HostLockGuard guard(g_queue_lock);
    queue = g_queue;
    g_queue = nullptr;
    g_closed = 1;
  }
  __atomic_store_n(&g_queued, u8(0), __ATOMIC_RELEASE);
  free_object(queue);
}

}  // namespace zelkor
