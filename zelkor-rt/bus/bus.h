// This mod's place on the cross-mod bus: joining (the region at the first
// usable candidate address, a slot, the exports), the heartbeat, reading the
// events other mods post, listing every mod's exports, the keys this mod's
// hotkeys hold down, and leaving at unload. Every bus problem leaves the mod
// working alone with the reason logged; nothing here stops a start-up or a
// tick. The bus lock is only ever tried (bus_lock.h): a frame that cannot have
// it skips the work below that needs it.
#pragma once

#include "zelkor-rt/bus/bus_lock.h"
#include "zelkor-rt/bus/read.h"
#include "zelkor-rt/keys.h"
#include "zelkor-rt/engine/keyboard.h"

namespace zelkor {

constexpr u32 BUS_HEADER_LOOKS = 50;      // looks at a region another mod is creating
constexpr u64 BUS_LISTING_MS = 1000;      // a listing is read at most this often

// What a post came to.
enum class BusPostResult : u8 {
  Posted,      // in the ring, with the next sequence number
  Alone,       // this mod has no bus slot: nobody to post to
  FrameLimit,  // this mod posted BUS_POSTS_PER_FRAME events this frame already
  LockHeld,    // this frame's bus work is skipped: the lock is held by another mod
  BadName,     // "{kind}:{name}" is empty in a part, longer than a name field holds, or
               // its name holds a NUL or bytes that are not UTF-8
  TooLong,     // the payload is longer than 448 bytes
};
Str bus_post_result_text(BusPostResult result);  // "posted", "not on the bus", ...

// One export this mod publishes.
struct BusOffer {
  BusExportKind kind;
  String name;
  String value;
};

struct BusIdentity {
  Str id;
  Str version;
  BusEntryFn entry;  // the entry function other mods call
};

// A mod holding a slot on the bus.
struct BusModInfo {
  String id;
  String version;
  bool alive;  // its slot was seen in the last 5000 ms
};

class BusMember {
 public:
  bool joined() const { return region_ != nullptr; }
  BusRegion* region() const { return region_; }
  u32 slot() const { return slot_; }
  u32 generation() const { return generation_; }

  // The whole join with its log lines; false when the mod runs alone.
  bool join(const BusIdentity& me, const Vec<BusOffer>& offers, u64 now_ms);
  // This mod's last-seen time (no lock: only the owner writes it).
  void heartbeat(u64 now_ms);
  // A new frame: its bus work may try the bus lock again, and the posts of
  // this frame count from zero.
  void new_frame() {
    lock_gate_.new_frame();
    posted_this_frame_ = 0;
  }
  // Whether this frame's bus work under the lock is skipped: the lock is
  // held by another mod (bus_lock.h).
  bool bus_work_skipped() const { return lock_gate_.skipped(); }
  // The events posted since the last take, read under the bus lock; logs
  // the ones lost to the ring's wrap. None while the lock cannot be had:
  // they stay on the bus for a later frame.
  BusEventBatch take_events();
  // The one event writer of this mod (game events, speech lines): under the
  // bus lock, the entry at ring index head % 256 gets sequence number head,
  // this mod as sender, the name "{kind}:{name}" and the payload, and the
  // head goes up by one. Names and payloads are refused, never cut: a cut
  // name is another event. At most BUS_POSTS_PER_FRAME posts a frame.
  BusPostResult post_event(Str kind, Str name, Str payload);
  // Every export of every mod, read again at most once a second; empty
  // while not joined. Null when it is due again and the bus lock cannot be
  // had this frame.
  const Vec<BusListing>* listing(u64 now_ms);
  // A hotkey of this mod fired: its keys are held (claims the held-key
  // area when it is still free).
  void hold_keys(BindingKeys keys, u64 now_ms);
  // Every tick: the keys of this mod's record that are up now are dropped.
  void release_keys(const KeySnapshot& keys, u64 now_ms);
  // The keys this mod's record holds now, added to `set` (the snapshot that
  // release_keys looks at must show them).
  void add_held_keys(KeySet& set) const;
  // Moves this mod's export of `kind` before every other mod's export of
  // that kind (older mods take the first one listed); true when it moved.
  bool move_export_first(BusExportKind kind);
  // The entry function of the mod with this id, when its slot was seen in
  // the last 5000 ms and holds an address (a cleared one is a mod that
  // unloaded) that is code that may be called (engine/callable.h); null
  // otherwise, and while the bus lock cannot be had.
  BusEntryFn entry_of(Str id, u64 now_ms);
  // Whether a mod with this id holds a slot seen in the last 5000 ms; none
  // while the bus lock cannot be had this frame.
  Opt<bool> alive(Str id, u64 now_ms);
  // Every mod holding a slot, alive or not, in slot order; none while the
  // bus lock cannot be had this frame (empty while not joined).
  Opt<Vec<BusModInfo>> mods(u64 now_ms);
  // Unload: the slot's entry address is cleared at once (the code it names
  // is unmapped after the unload) and its held keys dropped; this mod's
  // exports and button prompts are freed under the bus lock, which the
  // unload waits for at most 100 ms. The slot keeps its id and generation
  // for a fresh copy to take back.
  void leave();

 private:
  BusRegion* region_ = nullptr;
  u32 slot_ = 0;
  u32 generation_ = 0;
  u64 last_read_ = 0;
  u32 posted_this_frame_ = 0;
  BusLockGate lock_gate_;
  bool listed_ = false;
  u64 listed_ms_ = 0;
  Vec<BusListing> listing_;
};

// The region without joining (for the controller code): the first candidate
// whose region passes the acceptance test, without reserving or waiting; a
// memory query that fails ends the search. Kept once found.
BusRegion* bus_find();

// What the bus asks of the world beside the host link and the game's import
// cells: where the region may be. Tests point it at ordinary memory.
struct BusSeams {
  void* context;
  // The BUS_ADDRESS_COUNT candidate addresses, tried in order.
  const u64* (*addresses)(void* context);
};
// The real ones: BUS_ADDRESSES.
BusSeams default_bus_seams();
// The seams of this load; a fresh load gives the defaults again.
BusSeams& bus_seams();

}  // namespace zelkor
