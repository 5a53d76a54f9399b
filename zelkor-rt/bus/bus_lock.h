// How this mod takes the bus lock that every mod of the process shares.
//
// The host's lock waits for as long as the word stays taken, and another mod
// that crashed or is buggy can leave the word taken, or garbage, for good: a
// frame that waited on it would never return to the game. So the game thread
// only ever tries. In the first frame that finds the lock held it spins for
// at most 2 ms without sleeping; after that it tries once a frame until it
// has the lock again. A frame that cannot have it skips its bus work under
// the lock (events, the exports listing, the pad menu's hosting) and the line
// "bus: the bus lock is held by another mod; bus work skipped" is logged once
// until the lock is had again. The heartbeat is written without the lock and
// goes on, so the other mods still see this one alive.
//
// The try is TryAcquireSRWLockExclusive: the host's lock cells have the
// semantics of the SRW lock functions, so the try pairs with the host's
// unlock. Where that function cannot be found, the lock is taken with the
// host's lock only when its word reads free. What is left then is a race:
// another mod may take the lock between the look and the lock, and this frame
// waits for that mod's own short hold (or for good, if the word turns garbage
// in that instant).
#pragma once

#include "zelkor-rt/sys/host.h"

namespace zelkor {

constexpr u64 BUS_LOCK_SPIN_US = 2000;          // the spin of the first frame that fails
constexpr u32 BUS_LOCK_SPIN_TRIES = 1u << 20;   // ends the spin where the clock stands still
constexpr u64 BUS_LOCK_UNLOAD_WAIT_MS = 100;    // the unload gives up on the bus after this

// One try, without waiting: TryAcquireSRWLockExclusive, or without it the
// host's lock on a word that reads free.
bool bus_lock_try_once(HostLock& lock);

class BusLockGate {
 public:
  // A new frame: its bus work may try the lock again.
  void new_frame() { skipped_ = false; }
  // For a piece of this frame's bus work: true with the lock held (the
  // caller releases it with host_unlock). False while this frame's bus work
  // is skipped.
  bool take(HostLock& lock);
  // The start-up's join: the same spin, but nothing is logged and the
  // frame's state is left alone (the join logs why it runs alone).
  bool take_for_join(HostLock& lock);
  // The unload: tries with Sleep(1) in between until 100 ms have passed (by
  // the clock, and at most 100 sleeps where the clock stands still).
  bool take_for_unload(HostLock& lock);

  // Whether this frame's bus work under the lock is skipped.
  bool skipped() const { return skipped_; }

 private:
  bool failing_ = false;  // the lock could not be had, and has not been since
  bool skipped_ = false;  // this frame's bus work under the lock is skipped
  bool logged_ = false;   // the skip line was logged since the lock was last had
};

// Holds the bus lock for one piece of bus work when the gate lets it.
class BusLockScope {
 public:
  BusLockScope(BusLockGate& gate, HostLock& lock) : lock_(gate.take(lock) ? &lock : nullptr) {}
  ~BusLockScope() {
    if (lock_) host_unlock(*lock_);
  }
  BusLockScope(const BusLockScope&) = delete;
  BusLockScope& operator=(const BusLockScope&) = delete;
  explicit operator bool() const { return lock_ != nullptr; }

 private:
  HostLock* lock_;
};

}  // namespace zelkor
