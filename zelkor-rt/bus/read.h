// Readers of bus memory. Every byte of the region may have been written by
// another mod, so nothing here trusts a count, an index or a length found
// there: texts stop at their field's width, owners and senders outside 1..64
// name no slot, payload lengths are capped at the payload field. Callers hold
// the bus lock; the readers themselves only read.
#pragma once

#include "zelkor-rt/base/opt.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/bus/layout.h"

namespace zelkor {

// A text field: bytes up to the first NUL or the field's width, as UTF-8
// (invalid sequences replaced).
String bus_text(const char* field, usize width);
// Writes `text` NUL-padded into a field, cut at a character boundary so that
// at least one NUL stays.
void bus_put_text(char* field, usize width, Str text);

// The slot index an owner or sender number (slot index + 1) names.
Opt<u32> bus_slot_of(u16 owner);

struct BusSlotInfo {
  String id;
  String version;
  u32 generation;
  u64 last_seen;
  u64 entry;
};
BusSlotInfo bus_read_slot(const BusRegion& region, u32 index);
// Whether a slot is taken and was seen less than 5000 ms before `now`
// (a last-seen time ahead of `now` counts as just seen).
bool bus_slot_alive(const BusRegion& region, u32 index, u64 now_ms);
// The heartbeat word, written by its owner without the lock.
u64 bus_last_seen(const BusRegion& region, u32 index);

struct BusExportInfo {
  u32 owner_slot;
  BusExportKind kind;
  String name;
  String value;
};
// An entry with an owner from 1 to 64, or nothing (free or foreign owner).
Opt<BusExportInfo> bus_read_export(const BusRegion& region, u32 index);

// One export as a listing shows it: its owner's mod id and whether the owner
// is alive.
struct BusListing {
  String mod_id;
  String name;
  String value;
  BusExportKind kind;
  bool alive;
};
Vec<BusListing> bus_list_exports(const BusRegion& region, u64 now_ms);

struct BusEventInfo {
  String sender;  // the sending slot's mod id ("" for a sender naming no slot)
  String name;
  String payload;  // raw bytes, at most 448
};
// The event with sequence number `sequence`, or nothing once overwritten.
Opt<BusEventInfo> bus_read_event(const BusRegion& region, u64 sequence);

struct BusEventBatch {
  Vec<BusEventInfo> events;
  u64 lost = 0;  // events overwritten before they were read
};
// Every event from `last_read` up to the event head, oldest first; moves
// `last_read` to the head. A head behind `last_read` (a region written by a
// confused mod) delivers nothing.
BusEventBatch bus_take_events(const BusRegion& region, u64& last_read);

}  // namespace zelkor
