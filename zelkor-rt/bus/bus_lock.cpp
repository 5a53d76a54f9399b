#include "zelkor-rt/bus/bus_lock.h"

#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {

namespace {

// At most 2 ms by the clock, without sleeping. The host's clock may stand
// still (a host that scripts its time): the count of tries ends the spin then.
bool spin(HostLock& lock) {
  u64 start = clock_us();
  for (u32 tries = 0; tries < BUS_LOCK_SPIN_TRIES; ++tries) {
    if (bus_lock_try_once(lock)) return true;
    u64 now = clock_us();
    if (now >= start && now - start >= BUS_LOCK_SPIN_US) return false;
    __builtin_ia32_pause();
  }
  return false;
}

}  // namespace

bool bus_lock_try_once(HostLock& lock) {
  const BusFunctions* functions = bus_functions();
  if (functions && functions->TryAcquireSRWLockExclusive)
    return functions->TryAcquireSRWLockExclusive(&lock.word) != 0;
  // Without the try: only a word that reads free is locked (the race this
  // leaves is described in bus_lock.h).
  if (__atomic_load_n(&lock.word, __ATOMIC_ACQUIRE) != 0) return false;
  host_lock(lock);
  return true;
}

bool BusLockGate::take(HostLock& lock) {
  if (skipped_) return false;
  bool had = failing_ ? bus_lock_try_once(lock) : spin(lock);
  if (had) {
    failing_ = false;
    logged_ = false;
    return true;
  }
  failing_ = true;
  skipped_ = true;
  if (!logged_) log_line("bus: the bus lock is held by another mod; bus work skipped");
  logged_ = true;
  return false;
}

bool BusLockGate::take_for_join(HostLock& lock) { return spin(lock); }

bool BusLockGate::take_for_unload(HostLock& lock) {
  u64 start = clock_ms();
  for (u64 sleeps = 0;; ++sleeps) {
    if (bus_lock_try_once(lock)) return true;
    u64 now = clock_ms();
    if (sleeps >= BUS_LOCK_UNLOAD_WAIT_MS || (now >= start && now - start >= BUS_LOCK_UNLOAD_WAIT_MS))
      return false;
    host_sleep1();
  }
}

}  // namespace zelkor
