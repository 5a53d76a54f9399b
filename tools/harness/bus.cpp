// The harness on the cross-mod bus: it finds the region the mods share in
// its own process, and reads and writes it as another mod of the family
// would (slots of mods that are not loaded, events, calls of a mod's entry
// function), always under the region's lock word, which it waits for at most
// two seconds (a word left garbage, bus-lock garbage, would hang it for good).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/harness/harness.h"
#include "zelkor-rt/bus/value.h"

namespace zk_harness {

namespace {

using zelkor::BUS_ADDRESSES;
using zelkor::BUS_ADDRESS_COUNT;
using zelkor::BusEntryFn;
using zelkor::BusEntryKind;
using zelkor::BusRegion;
using zelkor::BusValueTag;

// Counted in Sleep(1) turns rather than clock time, so the real wait can last longer than this
// number of milliseconds.
constexpr int LOCK_WAIT_MS = 2000;

// Holds the region's lock for one scope. The constructor can give up, so callers must test the
// object before they touch shared data. An SRW lock is not recursive: code holding a BusLock must
// not call a function here that takes one, such as bus_slot_of.
class BusLock {
 public:
  explicit BusLock(BusRegion& r) : word_(reinterpret_cast<PSRWLOCK>(&r.header.lock.word)) {
    // The try comes before the limit check, so a free lock costs no sleep and one last try follows
    // the final Sleep.
    for (int waited = 0; !(held_ = TryAcquireSRWLockExclusive(word_)) && waited < LOCK_WAIT_MS; ++waited)
      Sleep(1);
    if (!held_) std::printf("harness:   the bus lock stayed held for %d ms; the bus line does nothing\n", LOCK_WAIT_MS);
  }
  ~BusLock() {
    // Releasing an SRW lock that was not acquired is an error, so a lock that timed out leaves the
    // word alone.
    if (held_) ReleaseSRWLockExclusive(word_);
  }
  explicit operator bool() const { return held_ != 0; }

 private:
  PSRWLOCK word_;
  BOOLEAN held_ = 0;
};

// True only when a committed allocation starts exactly at the address. Callers ask before reading
// there, as touching uncommitted memory would fault; an address inside some larger allocation does
// not count.
bool reserved(u64 address) {
  MEMORY_BASIC_INFORMATION info{};
  return VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == sizeof info &&
         info.State == MEM_COMMIT && reinterpret_cast<u64>(info.AllocationBase) == address;
}

// Zeroes the field first, so the text ends in a NUL and no bytes of an older, longer text stay
// behind it.
void put_text(char* field, size_t width, const std::string& text) {
  std::memset(field, 0, width);
  // A cut must not split a UTF-8 character, so the loop steps back over continuation bytes. With
  // width 8 and six ASCII letters plus a two-byte character, n starts at 7, finds the second byte
  // of the pair there and drops to 6.
  size_t n = text.size() < width - 1 ? text.size() : width - 1;
  while (n > 0 && n < text.size() && (u8(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(field, text.data(), n);
}

// Stops at the width as well as at a NUL, so a field filled to its last byte is not read past its
// end.
std::string get_text(const char* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(field, n);
}

void write_header(BusRegion& r) {
  std::memcpy(r.header.magic, zelkor::BUS_MAGIC, 8);
  r.header.version = zelkor::BUS_VERSION;
  r.header.size = u32(zelkor::BUS_SIZE);
  // Sequences start at 1, which keeps a posted event distinct from the zeroes of a fresh region's
  // event cells.
  r.header.event_head = 1;
  // ready goes last, behind the barrier: bus_region accepts a region only once ready is 1, so it
  // must not become visible before the fields above.
  MemoryBarrier();
  r.header.ready = 1;
}

// Copies the value in memory order, which is little-endian on Windows, and appends it without
// padding.
template <typename T>
void put_le(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

}  // namespace

// Candidates are tried in list order and the first ready one wins. No lock is taken for this look,
// so callers lock afterwards.
BusRegion* bus_region() {
  for (u32 i = 0; i < BUS_ADDRESS_COUNT; ++i) {
    if (!reserved(BUS_ADDRESSES[i])) continue;
    auto* r = reinterpret_cast<BusRegion*>(BUS_ADDRESSES[i]);
    if (std::memcmp(r->header.magic, zelkor::BUS_MAGIC, 8) == 0 && r->header.ready == 1) return r;
  }
  return nullptr;
}

// The index is not checked and must be below BUS_ADDRESS_COUNT. If the range is already in use,
// VirtualAlloc returns null and the result is false.
bool bus_create_region(u32 address_index) {
  void* at = reinterpret_cast<void*>(BUS_ADDRESSES[address_index]);
  if (VirtualAlloc(at, zelkor::BUS_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != at) return false;
  write_header(*static_cast<BusRegion*>(at));
  return true;
}

bool bus_foreign_region(u32 address_index, const std::string& magic) {
  void* at = reinterpret_cast<void*>(BUS_ADDRESSES[address_index]);
  if (VirtualAlloc(at, zelkor::BUS_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != at) return false;
  // A shorter magic leaves zeroes after it. ready stays 0 too, so bus_region passes over this
  // region whatever the magic says.
  std::memcpy(at, magic.data(), magic.size() < 8 ? magic.size() : 8);
  return true;
}

// Frees foreign regions as well as buses, without the lock. Every BusRegion pointer obtained
// earlier is invalid afterwards.
void bus_release_regions() {
  for (u64 address : BUS_ADDRESSES)
    if (reserved(address)) VirtualFree(reinterpret_cast<void*>(address), 0, MEM_RELEASE);
}

bool bus_write_slot(const std::string& id, u32 generation, u64 last_seen_ms) {
  BusRegion* r = bus_region();
  if (!r) {
    if (!bus_create_region(0)) return false;
    r = bus_region();
  }
  BusLock lock(*r);
  if (!lock) return false;
  // Holds the first free slot until the id itself turns up. With slot 0 free and the id in slot 3,
  // it goes from 0 to 3, so the search must run past free slots or the id would get a second one.
  int free_slot = -1;
  for (u32 i = 0; i < zelkor::BUS_SLOTS; ++i) {
    bool taken = r->slots[i].generation != 0;
    if (taken && get_text(r->slots[i].id, zelkor::BUS_ID_WIDTH) == id) {
      free_slot = int(i);
      break;
    }
    if (!taken && free_slot < 0) free_slot = int(i);
  }
  if (free_slot < 0) return false;
  zelkor::BusSlot& slot = r->slots[free_slot];
  put_text(slot.id, zelkor::BUS_ID_WIDTH, id);
  // Generation 0 marks a free slot, so passing 0 here gives the slot up. Fields not written here,
  // such as entry, keep their values.
  slot.generation = generation;
  slot.last_seen = last_seen_ms;
  return true;
}

u32 bus_fill_slots(u64 last_seen_ms) {
  BusRegion* r = bus_region();
  if (!r) return 0;
  BusLock lock(*r);
  if (!lock) return 0;
  u32 filled = 0;
  for (u32 i = 0; i < zelkor::BUS_SLOTS; ++i) {
    if (r->slots[i].generation != 0) continue;
    // The slot index in the name keeps the made-up ids distinct from each other.
    put_text(r->slots[i].id, zelkor::BUS_ID_WIDTH, "harness-filler-" + std::to_string(i));
    r->slots[i].generation = 1;
    r->slots[i].last_seen = last_seen_ms;
    ++filled;
  }
  return filled;
}

// Takes the lock itself and drops it on return, so the index is only a snapshot. -1 also covers a
// missing bus and a lock that stayed held.
int bus_slot_of(const std::string& id) {
  BusRegion* r = bus_region();
  if (!r) return -1;
  BusLock lock(*r);
  if (!lock) return -1;
  for (u32 i = 0; i < zelkor::BUS_SLOTS; ++i)
    if (r->slots[i].generation != 0 && get_text(r->slots[i].id, zelkor::BUS_ID_WIDTH) == id)
      return int(i);
  return -1;
}

bool bus_post(u16 sender, const std::string& name, const std::string& payload, u32 count) {
  BusRegion* r = bus_region();
  if (!r) return false;
  BusLock lock(*r);
  if (!lock) return false;
  // The lock is held across the whole batch, so its events get consecutive sequences.
  for (u32 n = 0; n < count; ++n) {
    u64 head = r->header.event_head;
    // The events form a ring: sequences BUS_EVENTS apart share a cell, and the newer one
    // overwrites the older.
    zelkor::BusEvent& e = r->events[head % zelkor::BUS_EVENTS];
    std::memset(&e, 0, sizeof e);
    e.sequence = head;
    e.sender = sender;
    // A longer payload is cut to the field, and length records what was kept.
    size_t length = payload.size() < zelkor::BUS_PAYLOAD_WIDTH ? payload.size() : zelkor::BUS_PAYLOAD_WIDTH;
    e.length = u16(length);
    put_text(e.name, zelkor::BUS_NAME_WIDTH, name);
    std::memcpy(e.payload, payload.data(), length);
    r->header.event_head = head + 1;
  }
  return true;
}

bool bus_set_lock_word(u64 word) {
  BusRegion* r = bus_region();
  if (!r) return false;
  // Going through BusLock would defeat the purpose, since the word must be replaceable even while
  // it looks held.
  __atomic_store_n(&r->header.lock.word, word, __ATOMIC_RELEASE);
  return true;
}

i32 bus_call(const std::string& id, i32 kind, const std::string& name, const std::string& args,
             std::string& reply, u64 capacity) {
  reply.clear();
  int slot = bus_slot_of(id);
  if (slot < 0) return -100;
  BusRegion* r = bus_region();
  u64 entry = 0;
  {
    BusLock lock(*r);
    if (!lock) return -100;
    // Slots made up in a fresh region have entry 0, because bus_write_slot and bus_fill_slots
    // never set it; calling them gives -100.
    entry = r->slots[slot].entry;
  }
  // The lock is released by now: an entry function that takes it on this thread would otherwise
  // wait for its own caller.
  if (entry == 0) return -100;
  std::string buffer(size_t(capacity), '\0');
  u64 length = 0;
  // The kind goes over as the scenario gave it: a mod must also answer kinds
  // it does not know.
  zelkor::BusEntryResult code = reinterpret_cast<BusEntryFn>(entry)(
      BusEntryKind(kind), name.data(), name.size(), reinterpret_cast<const u8*>(args.data()),
      args.size(), reinterpret_cast<u8*>(buffer.data()), capacity, &length);
  // The reported length may exceed the buffer. With capacity 4 and length 10, the reply keeps 4
  // bytes.
  reply.assign(buffer.data(), length <= capacity ? size_t(length) : size_t(capacity));
  return i32(code);
}

// Appends to out without clearing it; on false, the words before the bad one are already in there.
// "text:abc" becomes a tag byte, the length as 03 00 and the three letters.
bool bus_encode_words(const std::vector<std::string>& words, std::string& out) {
  for (const std::string& word : words) {
    // Only the first colon splits, so "text:a:b" carries the text "a:b".
    size_t colon = word.find(':');
    if (colon == std::string::npos) return false;
    std::string kind = word.substr(0, colon), value = word.substr(colon + 1);
    char* end = nullptr;
    if (kind == "int") {
      // Base 0 also takes hexadecimal and octal: "0x10" is 16 and "010" is 8.
      long long v = std::strtoll(value.c_str(), &end, 0);
      if (value.empty() || *end) return false;
      out.push_back(char(BusValueTag::Int));
      put_le(out, static_cast<int64_t>(v));
    } else if (kind == "num") {
      double v = std::strtod(value.c_str(), &end);
      if (value.empty() || *end) return false;
      out.push_back(char(BusValueTag::Number));
      put_le(out, v);
    } else if (kind == "bool") {
      if (value != "0" && value != "1") return false;
      out.push_back(char(BusValueTag::Bool));
      out.push_back(value == "1" ? 1 : 0);
    } else if (kind == "text") {
      // The length goes out in 16 bits, so 65535 bytes is the most it can state.
      if (value.size() > 65535) return false;
      out.push_back(char(BusValueTag::Text));
      put_le(out, static_cast<uint16_t>(value.size()));
      out += value;
    } else if (kind == "vec") {
      float v[3];
      if (std::sscanf(value.c_str(), "%f,%f,%f", &v[0], &v[1], &v[2]) != 3) return false;
      out.push_back(char(BusValueTag::Vector));
      for (float f : v) put_le(out, f);
    } else if (kind == "raw") {
      // Bytes as they are (hexadecimal), for arguments a mod must refuse.
      if (value.size() % 2) return false;
      for (size_t i = 0; i < value.size(); i += 2)
        out.push_back(char(std::strtoul(value.substr(i, 2).c_str(), nullptr, 16)));
    } else {
      return false;
    }
  }
  return true;
}

// The reverse of bus_encode_words for its tagged kinds. One unknown tag or cut-off value makes the
// whole result "(undecodable)", since the start of the next value can't be found.
std::string bus_describe_values(const std::string& bytes) {
  std::string out;
  size_t at = 0;
  // Asked after the tag byte has been consumed, so n counts the value's bytes alone.
  auto need = [&](size_t n) { return at + n <= bytes.size(); };
  while (at < bytes.size()) {
    BusValueTag tag = BusValueTag(u8(bytes[at++]));
    if (!out.empty()) out += ' ';
    if (tag == BusValueTag::Int && need(8)) {
      int64_t v;
      // Values follow each other unpadded, so memcpy is used instead of a cast that could read a
      // misaligned address.
      std::memcpy(&v, bytes.data() + at, 8);
      at += 8;
      out += "int:" + std::to_string(v);
    } else if (tag == BusValueTag::Number && need(8)) {
      double v;
      std::memcpy(&v, bytes.data() + at, 8);
      at += 8;
      char text[64];
      std::snprintf(text, sizeof text, "num:%g", v);
      out += text;
    } else if (tag == BusValueTag::Bool && need(1)) {
      out += bytes[at++] ? "bool:1" : "bool:0";
    } else if (tag == BusValueTag::Text && need(2)) {
      uint16_t n;
      std::memcpy(&n, bytes.data() + at, 2);
      at += 2;
      if (!need(n)) return "(undecodable)";
      out += "text:" + bytes.substr(at, n);
      at += n;
    } else if (tag == BusValueTag::Vector && need(12)) {
      float v[3];
      std::memcpy(v, bytes.data() + at, 12);
      at += 12;
      char text[96];
      std::snprintf(text, sizeof text, "vec:%g,%g,%g", v[0], v[1], v[2]);
      out += text;
    } else {
      return "(undecodable)";
    }
  }
  return out;
}

}  // namespace zk_harness
