// The cross-mod bus: one shared memory block at a well-known address that
// every mod of this family in the game process reads and writes, and the
// entry function each mod offers through its slot. Each copy of the
// framework lives in its own library, so everything here is the contract
// between binaries: the region's layout, fixed with size and offset checks,
// and the numbers and names other mods send and read. All integers
// little-endian; texts UTF-8, NUL-padded to their field width.
//
// Sections:
//   [SECTION] Exports: kinds and names
//   [SECTION] Events: kinds of names
//   [SECTION] Entry function: kinds, results, signature
//   [SECTION] Region
#pragma once

#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

// [SECTION] Exports: kinds and names ----------------------------------------------

// What an export entry is about (BusExport::kind). The framework publishes
// the kinds named here; a mod may publish entries of a kind of its own
// beside them (Registrar::publish, any other value), and every reader skips
// the kinds it does not know. A later framework feature names its kind here.
enum class BusExportKind : u8 {
  Menu = 3,    // name: the action that opens the mod's menu; value: the mod's display name
  Pad = 4,     // the controller chord's host: BUS_EXPORT_PAD_HOST, BUS_EXPORT_PAD_CHORD
  Speech = 5,  // the speech lines' host: BUS_EXPORT_SPEECH_HOST
};

// The names of the framework's own exports (the menu export's name is the
// action that opens the menu). Every mod offering one publishes it under
// this name and its kind.
constexpr char BUS_EXPORT_PAD_HOST[] = "pad_host";        // Pad: the mod's hosting number, decimal;
                                                          // the largest number hosts the chord
constexpr char BUS_EXPORT_PAD_CHORD[] = "pad_chord";      // Pad: "{chord};{hold ms}" of the host
constexpr char BUS_EXPORT_SPEECH_HOST[] = "speech_host";  // Speech: the mod's speech hosting number

// [SECTION] Events: kinds of names -------------------------------------------------

// An event's name begins with what it is about and a colon: "{kind}:{name}".
// The framework posts the kinds named here; a mod may post a kind of its own,
// and every reader passes the kinds it does not know to its plain bus-event
// handlers only.
constexpr char BUS_EVENT_GAME[] = "game";      // "game:{name}": a game event a mod passes on;
                                               // the payload is bus values
constexpr char BUS_EVENT_SPEECH[] = "speech";  // "speech:{name}": a speech line
constexpr u32 BUS_POSTS_PER_FRAME = 8;         // events one mod posts in one frame at most:
                                               // 30 mods at the limit stay inside the ring

// [SECTION] Entry function: kinds, results, signature ----------------------------

// What a caller asks of a mod's entry function (its `kind` argument).
enum class BusEntryKind : i32 {
  Command = 1,      // run the command `name` with the bus values of `args`; every kind
                    // that is not QueueAction (or another kind named here) does the same
  QueueAction = 3,  // queue the action `name` (no registry check, no busy flag)
};

// The entry function's result. New codes take the next negative number; a
// caller treats a code it does not know as a failure.
enum class BusEntryResult : i32 {
  Done = 0,            // the reply holds the command's values, encoded as bus values
  NoSuchName = -1,     // the name is not UTF-8 (or null with a length), or the mod has
                       // no command of that name
  Busy = -2,           // the mod is busy: its busy flag is taken, its shared state is in
                       // use, or the command is already running; for QueueAction, its
                       // action queue is full (nothing queued)
  Failed = -3,         // the command failed; the reply holds the error's log text, cut
                       // to the reply capacity
  NotRunning = -4,     // the mod's runtime is not running; for QueueAction, it is stopped
                       // (unloaded, or disabled by its settings) and nothing is queued
  ReplyTooSmall = -5,  // the reply does not fit the capacity (nothing copied)
  BadArguments = -6,   // the arguments are not bus values (or null with a length)
};

// The entry function: its address is in the mod's slot (BusSlot::entry), and
// other mods call it on their own threads, Windows x64 calling convention.
// `reply_length` receives the bytes written to `reply` (0 on every failure
// but Failed).
using BusEntryFunction = BusEntryResult ZK_WINAPI(BusEntryKind kind, const char* name,
                                                 u64 name_length, const u8* args,
                                                 u64 args_length, u8* reply,
                                                 u64 reply_capacity, u64* reply_length);
using BusEntryFn = BusEntryFunction*;
ZK_CHECK_SIZE(BusEntryKind, 4);    // an i32 argument
ZK_CHECK_SIZE(BusEntryResult, 4);  // an i32 result

// [SECTION] Region ----------------------------------------------------------------

constexpr u64 BUS_SIZE = 0x40000;
constexpr u32 BUS_VERSION = 1;
constexpr char BUS_MAGIC[8] = {'Z', 'L', 'K', 'R', 'B', 'U', 'S', '1'};
constexpr char BUS_PROMPT_MAGIC[8] = {'Z', 'L', 'K', 'R', 'P', 'R', 'M', '1'};
constexpr char BUS_HELD_MAGIC[8] = {'Z', 'L', 'K', 'R', 'C', 'H', 'M', '1'};

// Tried in this order; the first usable one is the bus.
constexpr u32 BUS_ADDRESS_COUNT = 4;
constexpr u64 BUS_ADDRESSES[BUS_ADDRESS_COUNT] = {0x5A4C50000000, 0x5A4C60000000,
                                                  0x5A4C70000000, 0x5A4C80000000};

constexpr u32 BUS_SLOTS = 64;
constexpr u32 BUS_EXPORTS = 512;
constexpr u32 BUS_EVENTS = 256;
constexpr u32 BUS_PROMPTS = 16;
constexpr usize BUS_ID_WIDTH = 48;
constexpr usize BUS_VERSION_WIDTH = 16;
constexpr usize BUS_NAME_WIDTH = 48;
constexpr usize BUS_VALUE_WIDTH = 120;
constexpr usize BUS_PAYLOAD_WIDTH = 448;

constexpr u64 BUS_ALIVE_MS = 5000;  // a slot seen less than this long ago is alive

struct BusHeader {
  char magic[8];          // 0: "ZLKRBUS1"
  u32 version;            // 8: 1
  u32 size;               // 12: 0x40000
  HostLock lock;          // 16: the host's lock word, shared by every mod
  u32 ready;              // 24: 1 once the creator has written the header
  u32 reserved_28;        // 28
  u64 event_head;         // 32: sequence number of the next event (from 1)
  u8 reserved_40[24];     // 40
};
ZK_CHECK_SIZE(BusHeader, 64);
ZK_CHECK_OFFSET(BusHeader, lock, 16);
ZK_CHECK_OFFSET(BusHeader, ready, 24);
ZK_CHECK_OFFSET(BusHeader, event_head, 32);

struct BusSlot {
  char id[BUS_ID_WIDTH];            // 0: mod id
  u32 generation;                   // 48: 0 free; +1 at every take (0xFFFFFFFF -> 1)
  u32 reserved_52;                  // 52
  u64 last_seen;                    // 56: the owner's clock (ms) at its last tick
  u64 entry;                        // 64: the owner's entry function
  char version[BUS_VERSION_WIDTH];  // 72: mod version text
};
ZK_CHECK_SIZE(BusSlot, 88);
ZK_CHECK_OFFSET(BusSlot, generation, 48);
ZK_CHECK_OFFSET(BusSlot, last_seen, 56);
ZK_CHECK_OFFSET(BusSlot, entry, 64);
ZK_CHECK_OFFSET(BusSlot, version, 72);

struct BusExport {
  u16 owner;                     // 0: slot index + 1; 0 = free entry
  BusExportKind kind;            // 2
  u8 reserved_3[5];              // 3
  char name[BUS_NAME_WIDTH];     // 8
  char value[BUS_VALUE_WIDTH];   // 56
};
ZK_CHECK_SIZE(BusExport, 176);
ZK_CHECK_OFFSET(BusExport, kind, 2);
ZK_CHECK_OFFSET(BusExport, name, 8);
ZK_CHECK_OFFSET(BusExport, value, 56);

// Event s lives at ring index s % 256; an entry whose sequence differs from
// the one looked for has been overwritten.
struct BusEvent {
  u64 sequence;                   // 0
  u16 sender;                     // 8: slot index + 1
  u16 length;                     // 10: payload bytes (at most 448 are used)
  u32 reserved_12;                // 12
  char name[BUS_NAME_WIDTH];      // 16
  u8 payload[BUS_PAYLOAD_WIDTH];  // 64
};
ZK_CHECK_SIZE(BusEvent, 512);
ZK_CHECK_OFFSET(BusEvent, name, 16);
ZK_CHECK_OFFSET(BusEvent, payload, 64);

struct BusPromptEntry {
  u16 owner;             // 0: slot index + 1
  u8 rest[86];           // 2
};
ZK_CHECK_SIZE(BusPromptEntry, 88);

struct BusPromptArea {
  char magic[8];                           // 0: "ZLKRPRM1"
  BusPromptEntry entries[BUS_PROMPTS];     // 8
};
ZK_CHECK_SIZE(BusPromptArea, 1416);

// The keys each mod's fired hotkeys still hold down: a set of 256 virtual-key
// codes (bit k of word w is code 64 * w + k), and when it was last written.
// Only the slot's owner writes its record.
struct BusHeldKeys {
  u64 keys[4];           // 0
  u64 time_ms;           // 32
  u8 zero[24];           // 40
};
ZK_CHECK_SIZE(BusHeldKeys, 64);

struct BusHeldArea {
  u64 magic;                        // 0: "ZLKRCHM1", claimed by compare-and-swap
  u8 reserved_8[56];                // 8
  BusHeldKeys records[BUS_SLOTS];   // 64
  u8 reserved_4160[1984];           // 4160
};
ZK_CHECK_SIZE(BusHeldArea, 6144);

struct BusRegion {
  BusHeader header;                   // 0
  BusSlot slots[BUS_SLOTS];           // 64
  BusExport exports[BUS_EXPORTS];     // 5696
  BusEvent events[BUS_EVENTS];        // 95808
  u8 reserved_226880[27072];          // 226880
  BusPromptArea prompts;              // 253952
  u8 reserved_255368[632];            // 255368
  BusHeldArea held;                   // 256000
};
ZK_CHECK_SIZE(BusRegion, BUS_SIZE);
ZK_CHECK_OFFSET(BusRegion, slots, 64);
ZK_CHECK_OFFSET(BusRegion, exports, 5696);
ZK_CHECK_OFFSET(BusRegion, events, 95808);
ZK_CHECK_OFFSET(BusRegion, prompts, 253952);
ZK_CHECK_OFFSET(BusRegion, held, 256000);
ZK_CHECK_OFFSET(BusRegion, held.records, 256064);

// The eight magic bytes as the little-endian word the held area is claimed with.
constexpr u64 magic_word(const char (&magic)[8]) {
  u64 word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | u8(magic[i]);
  return word;
}

}  // namespace zelkor
