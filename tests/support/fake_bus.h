// The bus's Windows side for native programs: four candidate regions in
// ordinary memory stand in for the fixed addresses, and the game image's
// VirtualAlloc, VirtualQueryEx and GetCurrentProcess cells answer for them as
// Windows would (a reservation succeeds once per address; the query reports
// a reserved region as committed read-write memory of the bus's size).
#pragma once

#include <atomic>

#include "tests/support/fake_game.h"
#include "zelkor-rt/bus/layout.h"

namespace fake_bus {

class Memory {
 public:
  // Starts a fresh load, points the bus at four fresh zeroed regions and
  // places the three functions in `image`. One Memory at a time.
  explicit Memory(fake_game::Image& image);
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  // Points the bus's seams at the four regions; again after every fresh
  // load, which gives the bus its real addresses back.
  void install();

  zelkor::u64 address(zelkor::u32 i) const { return addresses_[i]; }
  zelkor::BusRegion& region(zelkor::u32 i) const {
    return *reinterpret_cast<zelkor::BusRegion*>(addresses_[i]);
  }
  // Marks a region as already reserved by someone else, with this protection
  // (PAGE_READWRITE by default); its bytes stay as they are.
  void reserve(zelkor::u32 i, zelkor::u32 protection = 0x04);
  // Writes a complete header, as a mod that created the region would.
  void create(zelkor::u32 i);
  // The next successful reservation waits this long before it returns, so
  // that another mod sees the region before its header is written.
  void delay_creation_ms(zelkor::u32 ms) { delay_ms_ = ms; }
  // The memory query answers for this address too: a region of code (or
  // data) with this protection, committed.
  void answer_code(zelkor::u64 address, zelkor::u32 protection) {
    code_address_ = address;
    code_protection_ = protection;
  }
  // The memory query fails for every address.
  void fail_queries(bool on) { fail_queries_ = on; }
  zelkor::u32 reservations() const { return reservations_.load(); }

  static Memory* current();
  // The Windows functions (public for the calls' stubs).
  void* virtual_alloc(void* address, zelkor::u64 size, zelkor::u32 type, zelkor::u32 protect);
  zelkor::u64 virtual_query(const void* address, fake_game::Region* out, zelkor::u64 length);

 private:
  zelkor::u64 addresses_[zelkor::BUS_ADDRESS_COUNT] = {};
  void* blocks_[zelkor::BUS_ADDRESS_COUNT] = {};
  std::atomic<bool> reserved_[zelkor::BUS_ADDRESS_COUNT] = {};
  zelkor::u32 protection_[zelkor::BUS_ADDRESS_COUNT] = {};
  std::atomic<zelkor::u32> delay_ms_{0};
  std::atomic<bool> fail_queries_{false};
  std::atomic<zelkor::u32> reservations_{0};
  zelkor::u64 code_address_ = 0;
  zelkor::u32 code_protection_ = 0;
};

// A test's bus world: the fake host installed at `now_ms` on a fresh load, a
// fake game image and a Memory on it; a fresh load again at the end.
class World {
 public:
  explicit World(zelkor::u64 now_ms);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  fake_game::Image& image() { return *image_; }
  Memory& memory() { return *memory_; }

 private:
  fake_game::Image* image_;
  Memory* memory_;
};

// Posts an event as another mod would: under the bus lock, at ring index
// head % 256 with sequence number head, then the head moves on.
void post_event(zelkor::BusRegion& region, zelkor::u16 sender, const char* name,
                const void* payload, zelkor::u16 length);

}  // namespace fake_bus
