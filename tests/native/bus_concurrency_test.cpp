// Six threads stand in for six mods on one bus: they join at once, publish,
// beat, post and read events, list every export and call each other's entry
// functions, all at the same time. Every slot, export and event a mod reads
// must be whole: an id that is one of the six, a value that belongs to its
// name, a payload that is its sender's pattern throughout. Run under
// ThreadSanitizer too (make tsan-test).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/bus/bus.h"
#include "zelkor-rt/bus/value.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;

namespace {

constexpr int MODS = 6;
constexpr int ROUNDS = 300;

std::atomic<u64> g_calls_served[MODS];

std::string mod_id(int i) { return "zelkor-thread-mod-" + std::to_string(i); }

// Mod i's entry function: decodes its arguments and answers its own number
// and the sum of the integers it was given.
template <int I>
ZK_WINAPI BusEntryResult entry(BusEntryKind kind, const char*, u64, const u8* args, u64 args_length,
                               u8* reply, u64 capacity, u64* reply_length) {
  Opt<Vec<BusValue>> values = decode_bus_values(Str(reinterpret_cast<const char*>(args), args_length));
  if (!values) return BusEntryResult::BadArguments;
  i64 sum = 0;
  for (const BusValue& v : *values) sum += v.integer;
  Vec<BusValue> out;
  out.push(BusValue::of_int(I));
  out.push(BusValue::of_int(sum));
  String bytes;
  encode_bus_values(out, bytes);
  if (bytes.size() > capacity) return BusEntryResult::ReplyTooSmall;
  std::memcpy(reply, bytes.data(), bytes.size());
  *reply_length = bytes.size();
  g_calls_served[I].fetch_add(1);
  return kind == BusEntryKind::Command ? BusEntryResult::Done : BusEntryResult::NoSuchName;
}

const BusEntryFn ENTRIES[MODS] = {entry<0>, entry<1>, entry<2>, entry<3>, entry<4>, entry<5>};

int index_of(Str id) {
  for (int i = 0; i < MODS; ++i)
    if (id == Str(mod_id(i).c_str())) return i;
  return -1;
}

// The payload of mod i's n-th event: "i:n;" repeated to 40 bytes.
std::string payload_of(int i, int n) {
  std::string unit = std::to_string(i) + ":" + std::to_string(n) + ";";
  std::string out;
  while (out.size() + unit.size() <= 40) out += unit;
  return out;
}

bool payload_whole(const std::string& payload, int sender) {
  size_t colon = payload.find(':');
  size_t semi = payload.find(';');
  if (colon == std::string::npos || semi == std::string::npos) return false;
  if (payload.substr(0, colon) != std::to_string(sender)) return false;
  int n = std::stoi(payload.substr(colon + 1, semi - colon - 1));
  return payload == payload_of(sender, n);
}

struct Seen {
  u64 events = 0, broken = 0, calls_ok = 0, listings = 0;
};

void run_mod(int i, BusRegion* expected, Seen& seen, std::atomic<int>& joined) {
  BusMember me;
  std::string id = mod_id(i);
  Vec<BusOffer> offers;
  for (int k = 0; k < 3; ++k) {
    std::string name = "export-" + std::to_string(i) + "-" + std::to_string(k);
    offers.push(BusOffer{BusExportKind(3 + k), String(name.c_str()), String(("value-of-" + name).c_str())});
  }
  u64 now = 100000;
  if (!me.join(BusIdentity{id.c_str(), "1", ENTRIES[i]}, offers, now)) {
    ++seen.broken;
    joined.fetch_add(2);  // the others must not wait for this one
    return;
  }
  if (me.region() != expected) ++seen.broken;
  joined.fetch_add(1);
  while (joined.load() < MODS) std::this_thread::yield();
  BusRegion& r = *me.region();
  for (int n = 0; n < ROUNDS; ++n) {
    now += 16;
    me.heartbeat(now);
    std::string payload = payload_of(i, n);
    fake_bus::post_event(r, u16(me.slot() + 1), id.c_str(), payload.data(), u16(payload.size()));
    BusEventBatch batch = me.take_events();
    for (const BusEventInfo& e : batch.events) {
      ++seen.events;
      int sender = index_of(e.sender);
      std::string name(e.name.data(), e.name.size());
      if (sender < 0 || name != mod_id(sender) ||
          !payload_whole(std::string(e.payload.data(), e.payload.size()), sender))
        ++seen.broken;
    }
    if (n % 50 == 0) {
      // Far enough apart that the listing is read again each time.
      const Vec<BusListing>* listed = me.listing(now + u64(n) * 1000);
      ++seen.listings;
      if (!listed || listed->size() != MODS * 3) ++seen.broken;
      for (const BusListing& l : listed ? *listed : Vec<BusListing>()) {
        int owner = index_of(l.mod_id);
        std::string name(l.name.data(), l.name.size());
        if (owner < 0 || name.rfind("export-" + std::to_string(owner) + "-", 0) != 0 ||
            std::string(l.value.data(), l.value.size()) != "value-of-" + name)
          ++seen.broken;
      }
    }
    // Call the next mod through the entry address its slot holds.
    int target = (i + 1) % MODS;
    u64 address = 0;
    {
      HostLockGuard guard(r.header.lock);
      for (u32 s = 0; s < BUS_SLOTS; ++s) {
        BusSlotInfo slot = bus_read_slot(r, s);
        if (slot.generation != 0 && index_of(slot.id) == target) address = slot.entry;
      }
    }
    if (address == 0) {
      ++seen.broken;
      continue;
    }
    String args;
    Vec<BusValue> list;
    list.push(BusValue::of_int(n));
    list.push(BusValue::of_int(i));
    encode_bus_values(list, args);
    u8 reply[64];
    u64 length = 0;
    BusEntryResult code = reinterpret_cast<BusEntryFn>(address)(
        BusEntryKind::Command, "sum", 3, args.bytes(), args.size(), reply, sizeof reply, &length);
    Opt<Vec<BusValue>> answer = decode_bus_values(Str(reinterpret_cast<char*>(reply), length));
    if (code == BusEntryResult::Done && answer && answer->size() == 2 && (*answer)[0].integer == target &&
        (*answer)[1].integer == n + i)
      ++seen.calls_ok;
    else
      ++seen.broken;
  }
  // Nobody leaves while another may still list the exports.
  joined.fetch_add(1);
  while (joined.load() < 2 * MODS) std::this_thread::yield();
  me.leave();
}

TEST(BusConcurrency, ModsOnThreadsSeeEverySlotExportAndEventWhole) {
  fake_host::install();
  fake_host::set_time_ms(100000);
  fake_host::fresh_load();
  fake_game::Image image;
  fake_bus::Memory memory(image);
  (void)fake_host::take_debug_lines();
  for (auto& c : g_calls_served) c = 0;

  std::atomic<int> joined{0};
  std::vector<Seen> seen(MODS);
  std::vector<std::thread> threads;
  for (int i = 0; i < MODS; ++i)
    threads.emplace_back(run_mod, i, &memory.region(0), std::ref(seen[i]), std::ref(joined));
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(memory.reservations(), 1u);
  for (int i = 0; i < MODS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].broken, 0u);
    EXPECT_EQ(seen[i].calls_ok, u64(ROUNDS));
    EXPECT_EQ(g_calls_served[i].load(), u64(ROUNDS));
    EXPECT_GT(seen[i].events, 0u);
    EXPECT_EQ(seen[i].listings, u64(ROUNDS / 50));
  }
  // Six distinct slots, every export freed at the end.
  std::vector<std::string> ids;
  for (u32 s = 0; s < BUS_SLOTS; ++s) {
    BusSlotInfo slot = bus_read_slot(memory.region(0), s);
    if (slot.generation != 0) ids.emplace_back(slot.id.data(), slot.id.size());
  }
  EXPECT_EQ(ids.size(), size_t(MODS));
  for (u32 e = 0; e < BUS_EXPORTS; ++e) EXPECT_FALSE(bus_read_export(memory.region(0), e));
  // Every event posted got a sequence number of its own.
  EXPECT_EQ(memory.region(0).header.event_head, 1u + MODS * ROUNDS);
  fake_host::fresh_load();
}

}  // namespace
