/*
 * Answers the bus's VirtualAlloc and VirtualQueryEx calls from blocks of ordinary heap memory. The
 * import functions carry no context, so they reach the one live Memory through g_current, while
 * the bus's seams hand out that object's address table. A reservation sets a block's flag once,
 * and from then on the query reports the block as committed. World builds host, image and Memory
 * in that order and takes them down in reverse.
 */
#include "tests/support/fake_bus.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/fake_host.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/bus/read.h"
#include "zelkor-rt/sys/windows_functions.h"

using namespace zelkor;

namespace fake_bus {

namespace {

std::atomic<Memory*> g_current{nullptr};

void* ZK_WINAPI fake_virtual_alloc(void* address, u64 size, u32 type, u32 protect) {
  return g_current.load()->virtual_alloc(address, size, type, protect);
}

// The buffer as the library's function type has it (a call through another
// pointer type is undefined, and the fuzzers' sanitizer says so).
usize ZK_WINAPI fake_virtual_query_ex(void*, const void* address, void* out, usize length) {
  return g_current.load()->virtual_query(address, static_cast<fake_game::Region*>(out), length);
}

}  // namespace

Memory::Memory(fake_game::Image& image) {
  for (u32 i = 0; i < BUS_ADDRESS_COUNT; ++i) {
    // The 64 KiB alignment is the granularity at which Windows places reservations.
    blocks_[i] = std::aligned_alloc(0x10000, BUS_SIZE);
    std::memset(blocks_[i], 0, BUS_SIZE);
    addresses_[i] = u64(blocks_[i]);
    protection_[i] = 0x04;
  }
  g_current = this;
  image.place_import("VirtualAlloc", reinterpret_cast<const void*>(&fake_virtual_alloc));
  image.place_import("VirtualQueryEx", reinterpret_cast<const void*>(&fake_virtual_query_ex));
  image.place_import("GetCurrentProcess", reinterpret_cast<const void*>(&fake_game::current_process));
  // The fresh load resets the seams, so install() has to come after it.
  fake_host::fresh_load();
  install();
}

Memory::~Memory() {
  // The seams hold `this` and its address table, so they are reset before the blocks are freed.
  fake_host::fresh_load();
  g_current = nullptr;
  for (void* block : blocks_) std::free(block);
}

Memory* Memory::current() { return g_current.load(); }

World::World(u64 now_ms) {
  fake_host::install();
  fake_host::set_time_ms(now_ms);
  fake_host::fresh_load();
  image_ = new fake_game::Image();
  memory_ = new Memory(*image_);
}

World::~World() {
  delete memory_;
  delete image_;
  fake_host::fresh_load();
}

void Memory::install() {
  bus_seams() = BusSeams{this, [](void* memory) -> const u64* {
                           return static_cast<Memory*>(memory)->addresses_;
                         }};
}

void Memory::reserve(u32 i, u32 protection) {
  protection_[i] = protection;
  reserved_[i] = true;
}

void Memory::create(u32 i) {
  // The flag is set without counting, so reservations() stays as it was and a later virtual_alloc
  // here returns null.
  reserve(i);
  BusRegion& r = region(i);
  std::memcpy(r.header.magic, BUS_MAGIC, 8);
  r.header.version = BUS_VERSION;
  r.header.size = u32(BUS_SIZE);
  // Starting at 1 gives the first event sequence 1, which tells it from a zeroed slot's 0.
  r.header.event_head = 1;
  r.header.ready = 1;
}

void* Memory::virtual_alloc(void* address, u64 size, u32 type, u32 protect) {
  for (u32 i = 0; i < BUS_ADDRESS_COUNT; ++i) {
    if (u64(address) != addresses_[i]) continue;
    if (size != BUS_SIZE || type != 0x3000 || protect != 0x04) return nullptr;
    bool expected = false;
    // When two threads race for one address, the exchange lets exactly one through.
    if (!reserved_[i].compare_exchange_strong(expected, true)) return nullptr;
    reservations_.fetch_add(1);
    // The exchange makes the delay one-shot. The flag is already set, so during the sleep other
    // threads see a committed region without a header.
    if (u32 ms = delay_ms_.exchange(0)) usleep(ms * 1000);
    return address;
  }
  return nullptr;
}

u64 Memory::virtual_query(const void* address, fake_game::Region* out, u64 length) {
  if (fail_queries_ || length < sizeof *out) return 0;
  // Zero means no code address was set; otherwise it is matched exactly and reported by its page,
  // so 0x12345 gives base 0x12000.
  if (code_address_ != 0 && u64(address) == code_address_) {
    *out = fake_game::Region{};
    out->base = code_address_ & ~u64(0xFFF);
    out->size = 0x1000;
    out->state = 0x1000;
    out->protect = code_protection_;
    return sizeof *out;
  }
  for (u32 i = 0; i < BUS_ADDRESS_COUNT; ++i) {
    if (u64(address) != addresses_[i]) continue;
    *out = fake_game::Region{};
    out->base = addresses_[i];
    out->allocation_base = addresses_[i];
    out->size = BUS_SIZE;
    bool taken = reserved_[i].load();
    out->state = taken ? 0x1000 : 0x10000;  // MEM_COMMIT or MEM_FREE
    out->protect = taken ? protection_[i] : 0x01;
    return sizeof *out;
  }
  return 0;
}

void post_event(BusRegion& region, u16 sender, const char* name, const void* payload,
                u16 length) {
  HostLockGuard guard(region.header.lock);
  u64 head = region.header.event_head;
  BusEvent& entry = region.events[head % BUS_EVENTS];
  std::memset(&entry, 0, sizeof entry);
  entry.sequence = head;
  entry.sender = sender;
  entry.length = length;
  bus_put_text(entry.name, BUS_NAME_WIDTH, name);
  // At most BUS_PAYLOAD_WIDTH bytes are copied, while entry.length keeps the length passed in.
  std::memcpy(entry.payload, payload, length < BUS_PAYLOAD_WIDTH ? length : BUS_PAYLOAD_WIDTH);
  // The head moves last, once the entry is complete.
  region.header.event_head = head + 1;
}

}  // namespace fake_bus
