// Any bytes as bus values, and the same bytes tiled over a whole bus region
// read by every reader of bus memory and worked on by a member holding one
// of its slots: no read outside the region or a field
// (the region is exactly its size on the heap, so ASan sees any overrun),
// texts always UTF-8 and within their widths, decoded values that encode
// and decode back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/bus/read.h"
#include "zelkor-rt/bus/value.h"

using namespace zelkor;

namespace {

fake_game::Image* g_image;
fake_bus::Memory* g_memory;
BusRegion* g_region;

// The bytes repeated over the whole region, the last copy cut at its end.
void tile(const uint8_t* data, size_t size) {
  u8* raw = reinterpret_cast<u8*>(g_region);
  for (usize at = 0; at < sizeof(BusRegion); at += size)
    std::memcpy(raw + at, data, at + size <= sizeof(BusRegion) ? size : sizeof(BusRegion) - at);
}

// The little-endian word the tiled bytes put at `offset`.
u64 tiled_word(const uint8_t* data, size_t size, usize offset) {
  u64 word = 0;
  for (usize i = 8; i-- > 0;) word = (word << 8) | data[(offset + i) % size];
  return word;
}

// A bus whose first `taken` slots belong to other mods and whose event head
// is `head`: a join there takes slot `taken` and reads from `head` on. Only
// the header and the slots need to be clean for that; the bytes are tiled
// over the whole region afterwards.
bool join_clean_region(BusMember& member, u32 taken, u64 head) {
  std::memset(g_region, 0, offsetof(BusRegion, exports));
  g_memory->create(0);
  g_region->header.event_head = head;
  for (u32 i = 0; i < taken; ++i) g_region->slots[i].generation = 1;
  return member.join(BusIdentity{"zelkor-fuzz", "1", nullptr}, Vec<BusOffer>(), 1000);
}

void check_text(const String& text, usize width) {
  if (text.size() > width * 3 || !utf8_valid(text)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  g_image = new fake_game::Image();
  g_memory = new fake_bus::Memory(*g_image);
  g_region = &g_memory->region(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str bytes(reinterpret_cast<const char*>(data), size);
  Opt<Vec<BusValue>> values = decode_bus_values(bytes);
  if (values) {
    // Encoding is canonical (a true is always 1): decoding that gives the
    // same values again.
    String again;
    encode_bus_values(*values, again);
    Opt<Vec<BusValue>> back = decode_bus_values(again);
    if (!back || !(*back == *values)) abort();
  }
  if (size == 0) return 0;

  // A member of the region as the bytes leave it, in the slot and at the
  // event position they choose: it joins a clean region first, then the
  // bytes replace the whole region under it.
  BusMember member;
  u64 head = tiled_word(data, size, offsetof(BusRegion, header.event_head));
  if (!join_clean_region(member, data[0] % BUS_SLOTS, head - (data[size - 1] % 4))) abort();
  tile(data, size);
  if (g_region->header.event_head != head) abort();

  for (u32 i = 0; i < BUS_SLOTS; ++i) {
    BusSlotInfo slot = bus_read_slot(*g_region, i);
    check_text(slot.id, BUS_ID_WIDTH);
    check_text(slot.version, BUS_VERSION_WIDTH);
    (void)bus_slot_alive(*g_region, i, u64(data[0]) << 40);
  }
  for (u32 i = 0; i < BUS_EXPORTS; ++i) {
    Opt<BusExportInfo> entry = bus_read_export(*g_region, i);
    if (entry && entry->owner_slot >= BUS_SLOTS) abort();
  }
  Vec<BusListing> listing = bus_list_exports(*g_region, 1000);
  for (const BusListing& l : listing) {
    check_text(l.mod_id, BUS_ID_WIDTH);
    check_text(l.name, BUS_NAME_WIDTH);
    check_text(l.value, BUS_VALUE_WIDTH);
  }
  // A reader a few events behind, or far behind, or ahead of the head.
  u64 behind[] = {0, head - (data[0] % 8), head - 300, head + 1};
  for (u64 last_read : behind) {
    BusEventBatch batch = bus_take_events(*g_region, last_read);
    if (batch.events.size() > BUS_EVENTS || last_read != head) abort();
    for (const BusEventInfo& e : batch.events) {
      if (e.payload.size() > BUS_PAYLOAD_WIDTH) abort();
      check_text(e.name, BUS_NAME_WIDTH);
      check_text(e.sender, BUS_ID_WIDTH);
      (void)decode_bus_values(e.payload);
    }
  }
  // The member holding a slot of these bytes: every operation that reads or
  // changes the region. The lock word must start free, as the host's lock
  // would otherwise wait for ever.
  g_region->header.lock.word = 0;
  (void)member.take_events();
  (void)member.listing(u64(data[0]) << 32);
  (void)member.move_export_first(BusExportKind::Menu);
  (void)member.entry_of("zelkor-better-pictavo", 5000);
  (void)member.alive("zelkor-ps-button-prompts", 5000);
  KeySnapshot keys{};
  for (usize i = 0; i < size && i < 256; ++i) keys.keys[i] = data[i];
  member.hold_keys(binding_keys(Hotkey{1, 1, 1, u8(data[0] % 86)}), 1);
  member.release_keys(keys, 2);
  member.heartbeat(3);
  member.leave();
  (void)fake_host::take_debug_lines();  // the lost-event lines would pile up
  return 0;
}
