/*
 * Turns the raw bytes of the shared region into strings and small records. Two walks sit on top of
 * the single-entry readers. The listing goes through all export entries and joins each to its
 * owner's slot for the mod id and liveness. The event batch goes from the caller's cursor to the
 * ring's head and checks each entry's own sequence number.
 */
#include "zelkor-rt/bus/read.h"

#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/bus/value.h"

namespace zelkor {

String bus_text(const char* field, usize width) {
  // A field filled to its last byte has no NUL, so the width ends the text.
  usize n = 0;
  while (n < width && field[n] != '\0') ++n;
  Str bytes(field, n);
  return utf8_valid(bytes) ? String(bytes) : utf8_lossy(bytes);
}

void bus_put_text(char* field, usize width, Str text) {
  // One byte is reserved for the NUL, so a 48-byte field keeps at most 47. `width` must be at
  // least 1, or the subtraction wraps.
  Str kept = cut_at_char(text, width - 1);
  // Zeroing the whole field first leaves no tail of a longer old text behind the new one.
  mem_set(field, 0, width);
  mem_copy(field, kept.data(), kept.size());
}

Opt<u32> bus_slot_of(u16 owner) {
  if (owner == 0 || owner > BUS_SLOTS) return none;
  return u32(owner - 1);
}

u64 bus_last_seen(const BusRegion& region, u32 index) {
  // The owner may store this word at the same moment, lock or not, so the load is atomic. Relaxed
  // is enough because no other data is read on the strength of it.
  return __atomic_load_n(&region.slots[index].last_seen, __ATOMIC_RELAXED);
}

BusSlotInfo bus_read_slot(const BusRegion& region, u32 index) {
  const BusSlot& slot = region.slots[index];
  return BusSlotInfo{bus_text(slot.id, BUS_ID_WIDTH), bus_text(slot.version, BUS_VERSION_WIDTH),
                     slot.generation, bus_last_seen(region, index), slot.entry};
}

bool bus_slot_alive(const BusRegion& region, u32 index, u64 now_ms) {
  if (region.slots[index].generation == 0) return false;
  u64 seen = bus_last_seen(region, index);
  // The first test keeps the unsigned subtraction from wrapping when the owner's time is ahead.
  // Seen at 10000, a slot is alive at 14999 and no longer at 15000.
  return seen >= now_ms || now_ms - seen < BUS_ALIVE_MS;
}

Opt<BusExportInfo> bus_read_export(const BusRegion& region, u32 index) {
  const BusExport& entry = region.exports[index];
  Opt<u32> slot = bus_slot_of(entry.owner);
  if (!slot) return none;
  return BusExportInfo{*slot, entry.kind, bus_text(entry.name, BUS_NAME_WIDTH),
                       bus_text(entry.value, BUS_VALUE_WIDTH)};
}

Vec<BusListing> bus_list_exports(const BusRegion& region, u64 now_ms) {
  Vec<BusListing> out;
  for (u32 i = 0; i < BUS_EXPORTS; ++i) {
    Opt<BusExportInfo> entry = bus_read_export(region, i);
    if (!entry) continue;
    // Exports of an owner that is no longer alive stay in the listing, with `alive` false.
    out.push(BusListing{bus_text(region.slots[entry->owner_slot].id, BUS_ID_WIDTH),
                        static_cast<String&&>(entry->name), static_cast<String&&>(entry->value),
                        entry->kind, bus_slot_alive(region, entry->owner_slot, now_ms)});
  }
  return out;
}

Opt<BusEventInfo> bus_read_event(const BusRegion& region, u64 sequence) {
  const BusEvent& entry = region.events[sequence % BUS_EVENTS];
  // Events 300 and 556 share index 44, so only the stored number tells which one is there.
  if (entry.sequence != sequence) return none;
  Opt<u32> sender = bus_slot_of(entry.sender);
  usize length = entry.length < BUS_PAYLOAD_WIDTH ? entry.length : BUS_PAYLOAD_WIDTH;
  return BusEventInfo{sender ? bus_text(region.slots[*sender].id, BUS_ID_WIDTH) : String(),
                      bus_text(entry.name, BUS_NAME_WIDTH),
                      String(reinterpret_cast<const char*>(entry.payload), length)};
}

BusEventBatch bus_take_events(const BusRegion& region, u64& last_read) {
  BusEventBatch batch;
  u64 head = region.header.event_head;
  if (head <= last_read) {
    // Nothing new, or a head that went backwards: start again from it.
    last_read = head;
    return batch;
  }
  // The head is the number of the next event, so `last_read` is the first one not yet read. With
  // `last_read` 10 and head 300, 34 events are lost and reading starts at 44.
  u64 start = last_read;
  if (head - last_read > BUS_EVENTS) {
    batch.lost = head - last_read - BUS_EVENTS;
    start = head - BUS_EVENTS;
  }
  for (u64 s = start; s < head; ++s) {
    Opt<BusEventInfo> event = bus_read_event(region, s);
    if (event) batch.events.push(static_cast<BusEventInfo&&>(*event));
  }
  last_read = head;
  return batch;
}

}  // namespace zelkor
