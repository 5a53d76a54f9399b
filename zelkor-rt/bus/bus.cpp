// Sections:
//   [SECTION] Finding the region
//   [SECTION] Joining
//   [SECTION] Heartbeat, events, listing
//   [SECTION] Held keys
//   [SECTION] Leaving
#include "zelkor-rt/bus/bus.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/engine/callable.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/resolver.h"
#include "zelkor-rt/sys/windows_constants.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {

namespace {

constexpr u32 PAGE_WRITABLE_FLAGS = win::PAGE_READWRITE | win::PAGE_WRITECOPY |
                                    win::PAGE_EXECUTE_READWRITE | win::PAGE_EXECUTE_WRITECOPY;

using VirtualAllocCall = decltype(BusFunctions::VirtualAlloc);

ZK_PER_LOAD BusSeams g_seams;     // all zero: not set yet, bus_seams gives the defaults
ZK_PER_LOAD BusRegion* g_found;  // kept by bus_find

const u64* real_addresses(void*) { return BUS_ADDRESSES; }

const u64* candidates() {
  BusSeams& seams = bus_seams();
  return seams.addresses(seams.context);
}

BusRegion* region_at(u64 address) { return reinterpret_cast<BusRegion*>(address); }

// [SECTION] Finding the region ----------------------------------------------------

// The part of the acceptance test the memory query answers.
bool region_usable(const MemoryRegion& r, u64 address) {
  return r.base == address && r.committed && (r.protection & win::PAGE_GUARD) == 0 &&
         (r.protection & PAGE_WRITABLE_FLAGS) != 0 && r.size >= BUS_SIZE;
}

enum class HeaderLook : u8 { Accept, Reject, NotYet };

// The header another mod wrote (or is writing): its creator stores ready
// last, with release order.
HeaderLook look_at_header(const BusRegion& region) {
  u64 magic = __atomic_load_n(reinterpret_cast<const u64*>(region.header.magic), __ATOMIC_ACQUIRE);
  u32 ready = __atomic_load_n(&region.header.ready, __ATOMIC_ACQUIRE);
  if (magic != 0 && magic != magic_word(BUS_MAGIC)) return HeaderLook::Reject;
  if (magic == 0 || ready != 1) return HeaderLook::NotYet;
  u32 version = __atomic_load_n(&region.header.version, __ATOMIC_RELAXED);
  return version == BUS_VERSION ? HeaderLook::Accept : HeaderLook::Reject;
}

void write_header(BusRegion& region) {
  __atomic_store_n(&region.header.version, BUS_VERSION, __ATOMIC_RELAXED);
  __atomic_store_n(&region.header.size, u32(BUS_SIZE), __ATOMIC_RELAXED);
  __atomic_store_n(&region.header.event_head, u64(1), __ATOMIC_RELAXED);
  __atomic_store_n(reinterpret_cast<u64*>(region.header.magic), magic_word(BUS_MAGIC),
                   __ATOMIC_RELAXED);
  __atomic_store_n(&region.header.ready, u32(1), __ATOMIC_RELEASE);
}

// One candidate address: created by us, or another mod's region whose header
// is (or becomes, within 50 looks) a bus of our version.
bool take_address(VirtualAllocCall virtual_alloc, u64 address) {
  void* got = virtual_alloc(reinterpret_cast<void*>(address), BUS_SIZE,
                            win::MEM_COMMIT | win::MEM_RESERVE, win::PAGE_READWRITE);
  if (reinterpret_cast<u64>(got) == address) {
    write_header(*region_at(address));
    return true;
  }
  Opt<MemoryRegion> region = query_memory(address);
  if (!region || !region_usable(*region, address)) return false;
  for (u32 look = 0; look < BUS_HEADER_LOOKS; ++look) {
    HeaderLook seen = look_at_header(*region_at(address));
    if (seen == HeaderLook::Accept) return true;
    if (seen == HeaderLook::Reject) return false;
    host_sleep1();
  }
  return false;
}

void log_alone(Str reason) {
  log_line(cat("bus: not available (", reason, "); events and exports stay inside this mod"));
}

// [SECTION] Joining ------------------------------------------------------------------

// Under the bus lock: the slot this mod had before (same id), else the first
// free one.
Opt<u32> pick_slot(const BusRegion& region, Str id) {
  for (u32 i = 0; i < BUS_SLOTS; ++i)
    if (region.slots[i].generation != 0 && bus_text(region.slots[i].id, BUS_ID_WIDTH) == id)
      return i;
  for (u32 i = 0; i < BUS_SLOTS; ++i)
    if (region.slots[i].generation == 0) return i;
  return none;
}

bool held_area_claimed(const BusRegion& region) {
  return __atomic_load_n(&region.held.magic, __ATOMIC_ACQUIRE) == magic_word(BUS_HELD_MAGIC);
}

void clear_held_record(BusRegion& region, u32 slot) {
  if (!held_area_claimed(region)) return;
  for (u64& word : region.held.records[slot].keys) __atomic_store_n(&word, u64(0), __ATOMIC_RELAXED);
}

// The prompt area is only ever cleared here: a mod that finds its magic
// missing writes it when it places prompts.
void free_prompts_of(BusRegion& region, u32 slot) {
  if (!mem_equal(region.prompts.magic, BUS_PROMPT_MAGIC, sizeof region.prompts.magic)) return;
  for (BusPromptEntry& entry : region.prompts.entries)
    if (entry.owner == slot + 1) mem_set(&entry, 0, sizeof entry);
}

void free_exports_of(BusRegion& region, u32 slot) {
  for (BusExport& entry : region.exports)
    if (entry.owner == slot + 1) mem_set(&entry, 0, sizeof entry);
}

// Under the bus lock; returns how many offers found a free entry.
u32 place_exports(BusRegion& region, u32 slot, const Vec<BusOffer>& offers) {
  free_exports_of(region, slot);
  u32 placed = 0;
  u32 next = 0;
  for (const BusOffer& offer : offers) {
    while (next < BUS_EXPORTS && region.exports[next].owner != 0) ++next;
    if (next == BUS_EXPORTS) break;
    BusExport& entry = region.exports[next];
    mem_set(&entry, 0, sizeof entry);
    entry.owner = u16(slot + 1);
    entry.kind = offer.kind;
    bus_put_text(entry.name, BUS_NAME_WIDTH, offer.name);
    bus_put_text(entry.value, BUS_VALUE_WIDTH, offer.value);
    ++placed;
  }
  return placed;
}

}  // namespace

bool BusMember::join(const BusIdentity& me, const Vec<BusOffer>& offers, u64 now_ms) {
  const BusFunctions* functions = bus_functions();
  if (!functions) {
    log_alone("NoImports");
    return false;
  }
  VirtualAllocCall virtual_alloc = functions->VirtualAlloc;
  const u64* addresses = candidates();
  u64 address = 0;
  for (u32 i = 0; i < BUS_ADDRESS_COUNT && address == 0; ++i)
    if (take_address(virtual_alloc, addresses[i])) address = addresses[i];
  if (address == 0) {
    log_alone("NoAddress");
    return false;
  }
  BusRegion& region = *region_at(address);

  // The slot and the exports in one hold of the lock, which is only tried.
  if (!lock_gate_.take_for_join(region.header.lock)) {
    log_line("bus: the bus lock is held by another mod; events and exports stay inside this mod");
    return false;
  }
  u32 slot = 0, generation = 0, others = 0, placed = 0;
  u64 head = 0;
  Opt<u32> picked = pick_slot(region, me.id);
  if (picked) {
    slot = *picked;
    BusSlot& mine = region.slots[slot];
    bus_put_text(mine.id, BUS_ID_WIDTH, me.id);
    bus_put_text(mine.version, BUS_VERSION_WIDTH, me.version);
    generation = mine.generation == U32_MAX ? 1 : mine.generation + 1;
    mine.generation = generation;
    __atomic_store_n(&mine.last_seen, now_ms, __ATOMIC_RELAXED);
    __atomic_store_n(&mine.entry, reinterpret_cast<u64>(me.entry), __ATOMIC_RELEASE);
    clear_held_record(region, slot);
    head = region.header.event_head;
    placed = place_exports(region, slot, offers);
    for (u32 i = 0; i < BUS_SLOTS; ++i)
      if (i != slot && bus_slot_alive(region, i, now_ms)) ++others;
  }
  host_unlock(region.header.lock);
  if (!picked) {
    log_line("bus: every mod slot is taken; events and exports stay inside this mod");
    return false;
  }
  region_ = &region;
  slot_ = slot;
  generation_ = generation;
  last_read_ = head;
  if (placed < offers.size())
    log_line(cat("bus: only ", u64_text(placed), " of ", u64_text(offers.size()), " exports fit"));
  String line("bus: at 0x");
  append_hex(line, address);
  line.append(cat(", mod slot ", u64_text(slot), " (generation ", u64_text(generation), "), ",
                  u64_text(placed), " export(s); ", u64_text(others), " other mod(s) running"));
  log_line(line);
  return true;
}

// [SECTION] Heartbeat, events, listing ---------------------------------------------

void BusMember::heartbeat(u64 now_ms) {
  if (region_) __atomic_store_n(&region_->slots[slot_].last_seen, now_ms, __ATOMIC_RELAXED);
}

BusEventBatch BusMember::take_events() {
  if (!region_) return BusEventBatch{};
  BusEventBatch batch;
  {
    BusLockScope hold(lock_gate_, region_->header.lock);
    if (!hold) return batch;
    // Checked under the lock before anything is copied: an idle tick costs
    // one load of the head.
    if (region_->header.event_head == last_read_) return batch;
    batch = bus_take_events(*region_, last_read_);
  }
  if (batch.lost > 0)
    log_line(cat("events: ", u64_text(batch.lost),
                 " event(s) from other mods were overwritten before this mod read them"));
  return batch;
}

Str bus_post_result_text(BusPostResult result) {
  switch (result) {
    case BusPostResult::Posted: return "posted";
    case BusPostResult::Alone: return "this mod is not on the bus";
    case BusPostResult::FrameLimit: return "this mod posted as many events as a frame allows";
    case BusPostResult::LockHeld: return "the bus lock is held by another mod";
    case BusPostResult::BadName:
      return "the event name is empty, longer than 47 bytes, or holds a NUL or bytes that are not UTF-8";
    case BusPostResult::TooLong: return "the payload is longer than 448 bytes";
  }
  return "posted";
}

BusPostResult BusMember::post_event(Str kind, Str name, Str payload) {
  if (!region_) return BusPostResult::Alone;
  // A NUL ends the name field early and a reader replaces bytes that are
  // not UTF-8: either would reach the other mods as another name.
  if (kind.empty() || name.empty() || kind.size() + 1 + name.size() >= BUS_NAME_WIDTH || name.contains('\0') ||
      !utf8_valid(name))
    return BusPostResult::BadName;
  if (payload.size() > BUS_PAYLOAD_WIDTH) return BusPostResult::TooLong;
  if (posted_this_frame_ >= BUS_POSTS_PER_FRAME) return BusPostResult::FrameLimit;
  String full = cat(kind, ":", name);
  {
    BusLockScope hold(lock_gate_, region_->header.lock);
    if (!hold) return BusPostResult::LockHeld;
    u64 head = region_->header.event_head;
    BusEvent& entry = region_->events[head % BUS_EVENTS];
    mem_set(&entry, 0, sizeof entry);
    entry.sequence = head;
    entry.sender = u16(slot_ + 1);
    entry.length = u16(payload.size());
    bus_put_text(entry.name, BUS_NAME_WIDTH, full);
    mem_copy(entry.payload, payload.data(), payload.size());
    region_->header.event_head = head + 1;
  }
  ++posted_this_frame_;
  return BusPostResult::Posted;
}

const Vec<BusListing>* BusMember::listing(u64 now_ms) {
  if (!region_) return &listing_;
  bool fresh = listed_ && now_ms >= listed_ms_ && now_ms - listed_ms_ < BUS_LISTING_MS;
  if (fresh) return &listing_;
  {
    BusLockScope hold(lock_gate_, region_->header.lock);
    if (!hold) return nullptr;
    listing_ = bus_list_exports(*region_, now_ms);
  }
  listed_ = true;
  listed_ms_ = now_ms;
  return &listing_;
}

bool BusMember::move_export_first(BusExportKind kind) {
  if (!region_) return false;
  BusLockScope hold(lock_gate_, region_->header.lock);
  if (!hold) return false;
  BusExport* entries = region_->exports;
  u32 mine = BUS_EXPORTS, first_other = BUS_EXPORTS;
  for (u32 i = 0; i < BUS_EXPORTS; ++i) {
    if (entries[i].owner == 0 || entries[i].kind != kind) continue;
    if (entries[i].owner == slot_ + 1) {
      if (mine == BUS_EXPORTS) mine = i;
    } else if (first_other == BUS_EXPORTS && bus_slot_of(entries[i].owner)) {
      first_other = i;
    }
  }
  if (mine == BUS_EXPORTS || first_other >= mine) return false;
  BusExport moved = entries[mine];
  mem_move(&entries[first_other + 1], &entries[first_other], (mine - first_other) * sizeof(BusExport));
  entries[first_other] = moved;
  return true;
}

BusEntryFn BusMember::entry_of(Str id, u64 now_ms) {
  if (!region_) return nullptr;
  u64 address = 0;
  {
    BusLockScope hold(lock_gate_, region_->header.lock);
    if (!hold) return nullptr;
    for (u32 i = 0; i < BUS_SLOTS; ++i) {
      if (region_->slots[i].generation == 0 || bus_text(region_->slots[i].id, BUS_ID_WIDTH) != id)
        continue;
      if (bus_slot_alive(*region_, i, now_ms)) address = region_->slots[i].entry;
      break;
    }
  }
  // A cleared address is a mod that unloaded: its code may be gone. The
  // memory query runs outside the lock every mod waits on.
  if (address == 0 || !code_callable(address)) return nullptr;
  return reinterpret_cast<BusEntryFn>(address);
}

Opt<bool> BusMember::alive(Str id, u64 now_ms) {
  if (!region_) return false;
  BusLockScope hold(lock_gate_, region_->header.lock);
  if (!hold) return none;
  for (u32 i = 0; i < BUS_SLOTS; ++i)
    if (region_->slots[i].generation != 0 && bus_text(region_->slots[i].id, BUS_ID_WIDTH) == id &&
        bus_slot_alive(*region_, i, now_ms))
      return true;
  return false;
}

Opt<Vec<BusModInfo>> BusMember::mods(u64 now_ms) {
  Vec<BusModInfo> out;
  if (!region_) return out;
  BusLockScope hold(lock_gate_, region_->header.lock);
  if (!hold) return none;
  for (u32 i = 0; i < BUS_SLOTS; ++i) {
    const BusSlot& slot = region_->slots[i];
    if (slot.generation == 0) continue;
    out.push(BusModInfo{bus_text(slot.id, BUS_ID_WIDTH), bus_text(slot.version, BUS_VERSION_WIDTH),
                        bus_slot_alive(*region_, i, now_ms)});
  }
  return out;
}

// [SECTION] Held keys ------------------------------------------------------------------

namespace {

// The left variant of Shift, Ctrl or Alt (the right one follows it); 0 for
// any other key.
u8 left_variant(u8 vk) {
  switch (vk) {
    case win::VK_SHIFT: case win::VK_LSHIFT: case win::VK_RSHIFT: return win::VK_LSHIFT;
    case win::VK_CONTROL: case win::VK_LCONTROL: case win::VK_RCONTROL: return win::VK_LCONTROL;
    case win::VK_MENU: case win::VK_LMENU: case win::VK_RMENU: return win::VK_LMENU;
    default: return 0;
  }
}

u8 generic_of(u8 left) {
  return left == win::VK_LSHIFT     ? win::VK_SHIFT
         : left == win::VK_LCONTROL ? win::VK_CONTROL
                                    : win::VK_MENU;
}

bool byte_down(const KeySnapshot& keys, u8 vk) { return (keys.keys[vk] & 0x80) != 0; }

// A key still counts as held while it, or for a modifier any of its
// variants, is down.
bool still_down(const KeySnapshot& keys, u8 vk) {
  u8 left = left_variant(vk);
  if (left == 0) return byte_down(keys, vk);
  return byte_down(keys, generic_of(left)) || byte_down(keys, left) || byte_down(keys, u8(left + 1));
}

void set_bit(BusHeldKeys& record, u8 vk) {
  __atomic_fetch_or(&record.keys[vk / 64], u64(1) << (vk % 64), __ATOMIC_RELAXED);
}

// Claims a free area with the magic; true when the area is ours to use.
bool claim_held_area(BusRegion& region) {
  u64 expected = 0;
  u64 magic = magic_word(BUS_HELD_MAGIC);
  if (__atomic_compare_exchange_n(&region.held.magic, &expected, magic, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE))
    return true;
  return expected == magic;
}

}  // namespace

void BusMember::hold_keys(BindingKeys keys, u64 now_ms) {
  if (!region_ || !claim_held_area(*region_)) return;
  BusHeldKeys& record = region_->held.records[slot_];
  for (u8 vk : keys) {
    set_bit(record, vk);
    u8 left = left_variant(vk);
    if (left != 0) {
      set_bit(record, left);
      set_bit(record, u8(left + 1));
    }
  }
  __atomic_store_n(&record.time_ms, now_ms, __ATOMIC_RELAXED);
}

void BusMember::release_keys(const KeySnapshot& keys, u64 now_ms) {
  if (!region_ || !held_area_claimed(*region_)) return;
  BusHeldKeys& record = region_->held.records[slot_];
  bool any = false;
  for (u32 w = 0; w < 4; ++w) {
    u64 bits = __atomic_load_n(&record.keys[w], __ATOMIC_RELAXED);
    if (bits == 0) continue;
    any = true;
    u64 up = 0;
    for (u32 k = 0; k < 64; ++k)
      if ((bits >> k) & 1 && !still_down(keys, u8(w * 64 + k))) up |= u64(1) << k;
    if (up != 0) __atomic_fetch_and(&record.keys[w], ~up, __ATOMIC_RELAXED);
  }
  if (any) __atomic_store_n(&record.time_ms, now_ms, __ATOMIC_RELAXED);
}

void BusMember::add_held_keys(KeySet& set) const {
  if (!region_ || !held_area_claimed(*region_)) return;
  const BusHeldKeys& record = region_->held.records[slot_];
  for (u32 w = 0; w < 4; ++w) set.words[w] |= __atomic_load_n(&record.keys[w], __ATOMIC_RELAXED);
}

// [SECTION] Leaving ----------------------------------------------------------------------

void BusMember::leave() {
  if (!region_) return;
  // The entry address names code of this copy of the library, unmapped once
  // the unload returns: it goes first, lock or not (only this mod writes its
  // slot, and an aligned 8-byte store is seen whole). Callers take a cleared
  // address for a mod that is gone. The held-key record is this mod's alone
  // and written with atomics too.
  __atomic_store_n(&region_->slots[slot_].entry, u64(0), __ATOMIC_RELEASE);
  clear_held_record(*region_, slot_);
  if (!lock_gate_.take_for_unload(region_->header.lock)) {
    log_line(cat("bus: the bus lock is held by another mod after ", u64_text(BUS_LOCK_UNLOAD_WAIT_MS),
                 " ms; this mod's exports and button prompts stay on the bus"));
    return;
  }
  // An area without its magic is not ours to read.
  free_prompts_of(*region_, slot_);
  free_exports_of(*region_, slot_);
  host_unlock(region_->header.lock);
}

BusRegion* bus_find() {
  if (BusRegion* kept = __atomic_load_n(&g_found, __ATOMIC_ACQUIRE)) return kept;
  const u64* addresses = candidates();
  for (u32 i = 0; i < BUS_ADDRESS_COUNT; ++i) {
    Opt<MemoryRegion> region = query_memory(addresses[i]);
    if (!region) return nullptr;
    if (!region_usable(*region, addresses[i])) continue;
    if (look_at_header(*region_at(addresses[i])) != HeaderLook::Accept) continue;
    __atomic_store_n(&g_found, region_at(addresses[i]), __ATOMIC_RELEASE);
    return region_at(addresses[i]);
  }
  return nullptr;
}

BusSeams default_bus_seams() { return BusSeams{nullptr, real_addresses}; }

BusSeams& bus_seams() {
  if (g_seams.addresses == nullptr) g_seams = default_bus_seams();
  return g_seams;
}

}  // namespace zelkor
