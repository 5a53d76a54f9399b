// The harness on the cross-mod bus (bus.cpp): the region the mods share,
// read and written from the harness as another mod would (under the
// region's lock word, with the SRW functions the lock cells use, waited for
// at most two seconds).
// Addresses by index 0..3 of the candidate list.
#pragma once

#include <string>
#include <vector>

#include "tools/harness/options.h"
#include "zelkor-rt/bus/layout.h"

namespace zk_harness {

zelkor::BusRegion* bus_region();  // the first candidate holding a bus; null when none
// A bus header as the creating mod writes it (reserving the address).
bool bus_create_region(u32 address_index);
// Reserves the address with eight foreign magic bytes at its start.
bool bus_foreign_region(u32 address_index, const std::string& magic);
// Frees every candidate region (a game process that ends; tests start clean).
void bus_release_regions();
// A slot for a mod that is not loaded: id, generation and last-seen time
// (creating the region at the first address when there is none).
bool bus_write_slot(const std::string& id, u32 generation, u64 last_seen_ms);
// Every free slot taken by a made-up mod; returns how many were filled.
u32 bus_fill_slots(u64 last_seen_ms);
// The slot index of a mod id, or -1.
int bus_slot_of(const std::string& id);
// Posts `count` events from the sender (slot index + 1) as another mod would.
bool bus_post(u16 sender, const std::string& name, const std::string& payload, u32 count = 1);
// Writes the region's lock word as it is, without the lock: all bits set is
// what a mod that crashed or is buggy leaves there, 0 frees it. False when
// there is no bus.
bool bus_set_lock_word(u64 word);
// Calls a mod's entry function through its slot. The reply keeps at most
// `capacity` bytes. -100 when the mod has no slot or entry.
i32 bus_call(const std::string& id, i32 kind, const std::string& name, const std::string& args,
             std::string& reply, u64 capacity = 4096);
// Bus values written as words: int:N, num:X, bool:0|1, text:T, vec:X,Y,Z.
bool bus_encode_words(const std::vector<std::string>& words, std::string& out);
std::string bus_describe_values(const std::string& bytes);  // "int:5 text:abc", or "(undecodable)"

}  // namespace zk_harness
