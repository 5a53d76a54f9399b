// The cross-mod bus natively: the value codec, the readers of bus memory,
// joining over the fake Windows side (created, found, foreign, not ready,
// every slot taken, a reload and the generation's wrap), exports, events,
// the listing, held keys, finding the bus without joining, and leaving.
#include <gtest/gtest.h>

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
#include "zelkor-rt/sys/windows_functions.h"

using namespace zelkor;
using runtime_test::take_log;

namespace {

// Copies by length, so zero bytes inside payloads survive the comparison.
std::string str(Str s) { return std::string(s.data(), s.size()); }

// An entry function address as a slot holds it (joins that never call it).
BusEntryFn entry_at(u64 address) { return reinterpret_cast<BusEntryFn>(address); }

// [SECTION] Value codec -----------------------------------------------------------------

Vec<BusValue> values(std::initializer_list<BusValue> list) {
  Vec<BusValue> out;
  for (const BusValue& v : list) out.push(v);
  return out;
}

// The test names the bytes it expects as a std::string, so the encoder's output is copied into one
// by length.
std::string encode(const Vec<BusValue>& v) {
  String out;
  encode_bus_values(v, out);
  return std::string(out.data(), out.size());
}

TEST(BusValues, EachTagEncodesAsItsBytes) {
  // Items are little-endian behind a one-byte tag: -2 is FE followed by seven FF, and 1.0 ends in
  // F0 3F. A text carries a two-byte length, a vector three 32-bit floats. The explicit lengths
  // are needed because the literals contain zero bytes.
  struct Case {
    BusValue value;
    std::string bytes;
  } cases[] = {
      {BusValue::of_int(-2), std::string("\x01\xfe\xff\xff\xff\xff\xff\xff\xff", 9)},
      {BusValue::of_number(1.0), std::string("\x02\x00\x00\x00\x00\x00\x00\xf0\x3f", 9)},
      {BusValue::of_bool(true), std::string("\x03\x01", 2)},
      {BusValue::of_bool(false), std::string("\x03\x00", 2)},
      {BusValue::of_text("h\xc3\xa9"), std::string("\x04\x03\x00h\xc3\xa9", 6)},
      {BusValue::of_text(""), std::string("\x04\x00\x00", 3)},
      {BusValue::of_vector(1.0f, -2.0f, 0.5f),
       std::string("\x05\x00\x00\x80\x3f\x00\x00\x00\xc0\x00\x00\x00\x3f", 13)},
  };
  for (const Case& c : cases) {
    // Traces the size, since the bytes themselves do not print well.
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(encode(values({c.value})), c.bytes);
    Opt<Vec<BusValue>> back = decode_bus_values(Str(c.bytes.data(), c.bytes.size()));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_TRUE((*back)[0] == c.value);
  }
}

TEST(BusValues, SeveralItemsRoundTripAndNumbersKeepTheirBits) {
  // The bits are set directly rather than through of_number, so that no floating-point step can
  // alter the payload.
  BusValue nan;
  nan.tag = BusValueTag::Number;
  nan.number_bits = 0x7ff8dead0000beefull;  // a NaN payload survives unchanged
  Vec<BusValue> list = values({BusValue::of_text("a"), nan, BusValue::of_int(7)});
  std::string bytes = encode(list);
  Opt<Vec<BusValue>> back = decode_bus_values(Str(bytes.data(), bytes.size()));
  ASSERT_TRUE(back);
  // Holds only because equality compares the stored bits; compared as doubles, a NaN would differ
  // from itself.
  EXPECT_TRUE(*back == list);
  EXPECT_EQ((*back)[1].number_bits, 0x7ff8dead0000beefull);
  // No bytes are no values.
  Opt<Vec<BusValue>> empty = decode_bus_values(Str());
  // An empty list is a valid result and must stay distinct from the refusal, which is an empty
  // Opt.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
}

TEST(BusValues, MalformedItemsAreRefused) {
  // One bad item refuses the whole list, as the last case shows, so a caller does not get half of
  // its arguments. The text before `abc` is a separate literal because the hex escape would
  // otherwise swallow those letters.
  const std::string cases[] = {
      std::string("\x00", 1),                       // tag 0
      std::string("\x06\x00", 2),                   // unknown tag
      std::string("\x01\x00\x00\x00", 4),           // short integer
      std::string("\x02\x00", 2),                   // short number
      std::string("\x03", 1),                       // bool without its byte
      std::string("\x04\x05", 2),                   // half a length
      std::string("\x04\x05\x00" "abc", 6),         // text shorter than its length
      std::string("\x04\x02\x00\xc3\x28", 5),       // text not UTF-8
      std::string("\x05\x00\x00\x80\x3f", 5),       // short vector
      std::string("\x03\x01\x01\x00\x00", 5),       // a good item, then a short one
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(decode_bus_values(Str(bytes.data(), bytes.size())));
  }
}

TEST(BusValues, LongTextIsCutAtACharacterBoundary) {
  // The single leading byte shifts the three-byte characters. Without it the limit of 65535, which
  // is 3 * 21845, would fall exactly on a boundary and nothing would test the cut.
  std::string text = "a";
  while (text.size() < 70000) text += "\xe2\x82\xac";  // three-byte characters
  BusValue v = BusValue::of_text(Str(text.data(), text.size()));
  EXPECT_EQ(v.text.size(), 65533u);  // 1 + 3 * 21844; one more would need 65536
  std::string bytes = encode(values({v}));
  // One byte of tag and two of length stand before the text; 65533 is 0xFFFD, stored as FD FF.
  EXPECT_EQ(bytes.size(), 3u + 65533u);
  EXPECT_EQ(std::string(bytes.data() + 1, 2), std::string("\xfd\xff", 2));
}

TEST(BusText, FieldsAreCutAtACharacterBoundaryAndReadToTheirWidth) {
  // One byte of each field is kept for the terminator. In a value field of 120, 118 bytes and a
  // two-byte character need 120 and lose the character, while 117 and the same character fill all
  // 119. In a name field of 48, 46 and three bytes need 49, so 46 remain.
  struct Case {
    std::string text;
    usize width;
    std::string stored;
  } cases[] = {
      {std::string(200, 'v'), BUS_VALUE_WIDTH, std::string(119, 'v')},
      {std::string(118, 'v') + "\xc3\xa9", BUS_VALUE_WIDTH, std::string(118, 'v')},
      {std::string(117, 'v') + "\xc3\xa9", BUS_VALUE_WIDTH, std::string(117, 'v') + "\xc3\xa9"},
      {std::string(46, 'n') + "\xe2\x82\xac", BUS_NAME_WIDTH, std::string(46, 'n')},
      {"pad_host", BUS_NAME_WIDTH, "pad_host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char field[BUS_VALUE_WIDTH];
    // Filled with a visible byte, so a missing terminator is not hidden by memory that happened to
    // be zero.
    std::memset(field, 'x', sizeof field);
    bus_put_text(field, c.width, Str(c.text.data(), c.text.size()));
    EXPECT_EQ(str(bus_text(field, c.width)), c.stored);
    EXPECT_EQ(field[c.width - 1], '\0');
  }
  // A field without a NUL is read to its width; bytes that are not UTF-8
  // are replaced.
  char full[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  EXPECT_EQ(str(bus_text(full, 8)), "abcdefgh");
  // The invalid byte becomes U+FFFD, which is EF BF BD in UTF-8, and the text after it is kept.
  char bad[4] = {'o', char(0xff), 'k', 0};
  EXPECT_EQ(str(bus_text(bad, 4)), "o\xef\xbf\xbdk");
}

// [SECTION] The contract with other binaries ---------------------------------------------

// Other mods, the harness and the test mod send and read these numbers and
// names as they stand here; a renumbered name would break every peer.
TEST(BusContract, EveryNamedValueIsItsWireValue) {
  // The wire column is written as literals on purpose: taking it from the enums would let a
  // renumbering pass.
  struct Case {
    const char* what;
    i64 named;
    i64 wire;
  } cases[] = {
      {"export kind Menu", i64(BusExportKind::Menu), 3},
      {"export kind Pad", i64(BusExportKind::Pad), 4},
      {"export kind Speech", i64(BusExportKind::Speech), 5},
      {"entry kind Command", i64(BusEntryKind::Command), 1},
      {"entry kind QueueAction", i64(BusEntryKind::QueueAction), 3},
      {"result Done", i64(BusEntryResult::Done), 0},
      {"result NoSuchName", i64(BusEntryResult::NoSuchName), -1},
      {"result Busy", i64(BusEntryResult::Busy), -2},
      {"result Failed", i64(BusEntryResult::Failed), -3},
      {"result NotRunning", i64(BusEntryResult::NotRunning), -4},
      {"result ReplyTooSmall", i64(BusEntryResult::ReplyTooSmall), -5},
      {"result BadArguments", i64(BusEntryResult::BadArguments), -6},
  };
  for (const Case& c : cases) EXPECT_EQ(c.named, c.wire) << c.what;
  EXPECT_STREQ(BUS_EXPORT_PAD_HOST, "pad_host");
  EXPECT_STREQ(BUS_EXPORT_PAD_CHORD, "pad_chord");
  EXPECT_STREQ(BUS_EXPORT_SPEECH_HOST, "speech_host");
}

// [SECTION] Fixture -------------------------------------------------------------------

class Bus : public testing::Test {
 protected:
  void SetUp() override {
    // The world starts its clock at 100000 ms, the same time that join() passes by default. It
    // owns the image and the memory; the two pointers below are borrowed and end with it.
    world_ = new fake_bus::World(100000);
    image_ = &world_->image();
    memory_ = &world_->memory();
    (void)take_log();
  }
  void TearDown() override { delete world_; }

  // Makes n exports called name0, name1 and so on, whose kinds go round 3, 4, 5: Menu, Pad,
  // Speech, then Menu again.
  Vec<BusOffer> offers(u32 n, const std::string& value = "v") {
    Vec<BusOffer> out;
    for (u32 i = 0; i < n; ++i)
      out.push(BusOffer{BusExportKind(3 + i % 3), String(("name" + std::to_string(i)).c_str()),
                        String(value.c_str())});
    return out;
  }

  // The entry address is a mere number, so nothing in these tests may call through it.
  bool join(BusMember& member, const char* id, u64 now = 100000, u32 exports = 2) {
    return member.join(BusIdentity{id, "1.0", entry_at(0x1234)}, offers(exports), now);
  }

  // Formats the address as the join's log line prints it; the fake regions have no fixed address
  // to write down.
  std::string address_text(u32 i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(memory_->address(i)));
    return buffer;
  }

  fake_bus::World* world_ = nullptr;
  fake_game::Image* image_ = nullptr;
  fake_bus::Memory* memory_ = nullptr;
};

// [SECTION] Joining -------------------------------------------------------------------------

TEST_F(Bus, TheFirstModCreatesTheRegionAndTakesSlotZero) {
  BusMember a;
  ASSERT_TRUE(join(a, "zelkor-alpha"));
  EXPECT_EQ(a.region(), &memory_->region(0));
  const BusRegion& r = memory_->region(0);
  EXPECT_EQ(std::memcmp(r.header.magic, "ZLKRBUS1", 8), 0);
  EXPECT_EQ(r.header.version, 1u);
  EXPECT_EQ(r.header.size, 0x40000u);
  EXPECT_EQ(r.header.ready, 1u);
  // The head is the sequence that the next event will take, so numbering starts at 1.
  EXPECT_EQ(r.header.event_head, 1u);
  BusSlotInfo slot = bus_read_slot(r, 0);
  EXPECT_EQ(str(slot.id), "zelkor-alpha");
  EXPECT_EQ(str(slot.version), "1.0");
  EXPECT_EQ(slot.generation, 1u);
  EXPECT_EQ(slot.last_seen, 100000u);
  EXPECT_EQ(slot.entry, 0x1234u);
  EXPECT_EQ(take_log(), std::vector<std::string>{"bus: at " + address_text(0) +
                                                 ", mod slot 0 (generation 1), 2 export(s); 0 "
                                                 "other mod(s) running"});

  BusMember b;
  // Joins one second after the first mod, which is within the five seconds that count as alive, so
  // the log line reports one other mod running.
  ASSERT_TRUE(join(b, "zelkor-beta", 101000, 3));
  EXPECT_EQ(b.region(), a.region());
  EXPECT_EQ(b.slot(), 1u);
  EXPECT_EQ(take_log(), std::vector<std::string>{"bus: at " + address_text(0) +
                                                 ", mod slot 1 (generation 1), 3 export(s); 1 "
                                                 "other mod(s) running"});
  // The second mod found the region and did not reserve one of its own.
  EXPECT_EQ(memory_->reservations(), 1u);
}

TEST_F(Bus, AddressesThatAreNotABusOfThisVersionAreSkipped) {
  // The expected address is the index of the region the mod must end up in. Where a candidate is
  // refused, the next free one is used for a new bus. The two protections are Windows page
  // constants: 0x02 is read-only, and 0x104 is read-write with the guard bit.
  struct Case {
    const char* what;
    std::function<void(fake_bus::Memory&)> prepare;
    u32 expected_address;
  } cases[] = {
      {"foreign magic",
       [](fake_bus::Memory& m) {
         m.reserve(0);
         std::memcpy(m.region(0).header.magic, "OTHERMAG", 8);
       },
       1},
      {"version 2",
       [](fake_bus::Memory& m) {
         m.create(0);
         m.region(0).header.version = 2;
       },
       1},
      {"read-only", [](fake_bus::Memory& m) { m.create(0); m.reserve(0, 0x02); }, 1},
      {"guard page", [](fake_bus::Memory& m) { m.create(0); m.reserve(0, 0x104); }, 1},
      {"never ready, then foreign",
       [](fake_bus::Memory& m) {
         // The magic is right but ready stays 0, so the mod must give up waiting for the creator
         // and go on. Region 1 is foreign, which leaves region 2.
         m.reserve(0);
         std::memcpy(m.region(0).header.magic, "ZLKRBUS1", 8);  // ready stays 0
         m.reserve(1);
         std::memcpy(m.region(1).header.magic, "ZLKRBUS2", 8);
       },
       2},
      {"an existing bus", [](fake_bus::Memory& m) { m.create(0); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.prepare(*memory_);
    BusMember member;
    ASSERT_TRUE(join(member, "zelkor-gamma"));
    EXPECT_EQ(member.region(), &memory_->region(c.expected_address));
    // Also checks the header that the mod itself wrote when it had to create the region.
    EXPECT_EQ(std::memcmp(member.region()->header.magic, "ZLKRBUS1", 8), 0);
  }
}

TEST_F(Bus, WithoutAUsableAddressOrVirtualAllocTheModRunsAlone) {
  // Fills every candidate with a foreign header, so there is neither a bus to find nor a free
  // address to reserve.
  for (u32 i = 0; i < BUS_ADDRESS_COUNT; ++i) {
    memory_->reserve(i);
    std::memcpy(memory_->region(i).header.magic, "NOTABUS!", 8);
  }
  BusMember member;
  EXPECT_FALSE(join(member, "zelkor-gamma"));
  EXPECT_FALSE(member.joined());
  EXPECT_EQ(take_log(), std::vector<std::string>{"bus: not available (NoAddress); events and "
                                                 "exports stay inside this mod"});

  image_->place_import("VirtualAlloc", nullptr);
  fake_host::fresh_load();  // a fresh load finds no cell
  // The fresh load also dropped the fake address list, so it has to be installed again.
  memory_->install();
  // The regions are still foreign, yet the reason is now NoImports: the functions are checked
  // before the addresses are tried.
  EXPECT_FALSE(join(member, "zelkor-gamma"));
  EXPECT_EQ(take_log(), std::vector<std::string>{"bus: not available (NoImports); events and "
                                                 "exports stay inside this mod"});
}

TEST_F(Bus, AFailingMemoryQueryMovesOnToTheNextAddress) {
  // Occupied, so it cannot be reserved, and with queries failing it cannot be examined either.
  // Region 1 is free and is reserved while queries still fail.
  memory_->reserve(0);
  memory_->fail_queries(true);
  BusMember member;
  ASSERT_TRUE(join(member, "zelkor-gamma"));
  EXPECT_EQ(member.region(), &memory_->region(1));
}

TEST_F(Bus, TwoModsStartingAtOnceShareTheRegionTheFirstCreates) {
  // The creator's reservation returns only after 20 ms, so the other mod
  // sees the reserved region before its header exists and has to wait.
  memory_->delay_creation_ms(20);
  BusMember a, b;
  bool a_ok = false, b_ok = false;
  std::thread first([&] { a_ok = join(a, "zelkor-alpha"); });
  while (memory_->reservations() == 0) std::this_thread::yield();
  // Started only once the reservation is visible, so this thread surely meets the unfinished
  // region.
  std::thread second([&] { b_ok = join(b, "zelkor-beta"); });
  first.join();
  second.join();
  ASSERT_TRUE(a_ok && b_ok);
  EXPECT_EQ(a.region(), &memory_->region(0));
  EXPECT_EQ(b.region(), &memory_->region(0));
  // Which mod gets which slot depends on the threads' timing, so the test asks only that the slots
  // differ.
  EXPECT_NE(a.slot(), b.slot());
  EXPECT_EQ(memory_->reservations(), 1u);
}

TEST_F(Bus, EverySlotTakenLeavesTheModAlone) {
  memory_->create(0);
  // A taken slot is made by hand from an id and a generation other than zero.
  for (u32 i = 0; i < BUS_SLOTS; ++i) {
    bus_put_text(memory_->region(0).slots[i].id, BUS_ID_WIDTH, ("other-" + std::to_string(i)).c_str());
    memory_->region(0).slots[i].generation = 1;
  }
  BusMember member;
  EXPECT_FALSE(join(member, "zelkor-gamma"));
  EXPECT_FALSE(member.joined());
  EXPECT_EQ(take_log(), std::vector<std::string>{"bus: every mod slot is taken; events and "
                                                 "exports stay inside this mod"});
  // A mod whose id is already there takes its slot back even on a full bus.
  BusMember again;
  // The id is looked for before a free slot is, so a full table does not keep a returning mod out.
  EXPECT_TRUE(join(again, "other-17"));
  EXPECT_EQ(again.slot(), 17u);
}

TEST_F(Bus, AReloadTakesTheOldSlotBackWithTheNextGeneration) {
  // The generation goes up by one with each join of the same id. At 0xFFFFFFFF it wraps to 1 and
  // skips 0.
  struct Case {
    u32 before;
    u32 after;
  } cases[] = {{1, 2}, {41, 42}, {0xFFFFFFFEu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TearDown();
    SetUp();
    // The other mod takes slot 0 first, so getting slot 1 back shows that the id was matched and
    // not simply the first slot used.
    BusMember other, first;
    ASSERT_TRUE(join(other, "zelkor-other"));
    ASSERT_TRUE(join(first, "zelkor-photo"));
    // Written straight into the slot, because the wrap cannot be reached by real reloads in a
    // test.
    memory_->region(0).slots[1].generation = c.before;
    first.leave();
    BusMember second;
    (void)take_log();
    ASSERT_TRUE(join(second, "zelkor-photo", 200000));
    EXPECT_EQ(second.slot(), 1u);
    EXPECT_EQ(second.generation(), c.after);
    EXPECT_EQ(memory_->region(0).slots[1].generation, c.after);
    // The old exports were freed at unload; the new ones replace nothing.
    u32 owned = 0;
    // An export's owner is the slot number plus one, so 2 means slot 1. Two remain, the default
    // number of join(), not the four of both copies together.
    for (const BusExport& e : memory_->region(0).exports) owned += e.owner == 2;
    EXPECT_EQ(owned, 2u);
  }
}

// [SECTION] Exports and listing --------------------------------------------------------

TEST_F(Bus, ExportsArePlacedInFreeEntriesAndCutToTheirFields) {
  memory_->create(0);
  // Entries 0 and 2 belong to a mod in slot 5.
  memory_->region(0).exports[0].owner = 6;
  memory_->region(0).exports[2].owner = 6;
  BusMember member;
  Vec<BusOffer> mine;
  mine.push(BusOffer{BusExportKind::Menu, String("menu"), String(std::string(200, 'w').c_str())});
  mine.push(BusOffer{BusExportKind::Pad, String("pad_host"), String("4")});
  ASSERT_TRUE(member.join(BusIdentity{"zelkor-photo", "0.2.10", entry_at(1)}, mine, 100000));
  const BusRegion& r = memory_->region(0);
  // The gaps are filled in order: entries 0 and 2 are taken, so the two exports land in 1 and 3.
  // The value of 200 bytes is cut to 119 and not refused.
  EXPECT_EQ(r.exports[1].owner, 1);
  EXPECT_EQ(r.exports[1].kind, BusExportKind::Menu);
  EXPECT_EQ(str(bus_text(r.exports[1].value, BUS_VALUE_WIDTH)), std::string(119, 'w'));
  EXPECT_EQ(r.exports[3].owner, 1);
  EXPECT_EQ(str(bus_text(r.exports[3].name, BUS_NAME_WIDTH)), "pad_host");
  EXPECT_EQ(str(bus_text(r.exports[3].value, BUS_VALUE_WIDTH)), "4");
}

TEST_F(Bus, ExportsThatFindNoFreeEntryAreCounted) {
  memory_->create(0);
  // Leaves one free entry for three exports.
  for (u32 i = 0; i < BUS_EXPORTS - 1; ++i) memory_->region(0).exports[i].owner = 9;
  BusMember member;
  ASSERT_TRUE(join(member, "zelkor-photo", 100000, 3));
  // The join succeeds all the same, and its line counts the exports that were placed, 1, not the 3
  // offered.
  EXPECT_EQ(take_log(), (std::vector<std::string>{
                            "bus: only 1 of 3 exports fit",
                            "bus: at " + address_text(0) +
                                ", mod slot 0 (generation 1), 1 export(s); 0 other mod(s) running"}));
}

TEST_F(Bus, TheListingShowsOwnersAliveAndIsReadAtMostOnceASecond) {
  BusMember a, b;
  ASSERT_TRUE(join(a, "zelkor-alpha", 100000, 1));
  ASSERT_TRUE(join(b, "zelkor-beta", 100000, 1));
  // A foreign owner number names no slot and is not listed.
  memory_->region(0).exports[100].owner = 65;
  ASSERT_NE(a.listing(104000), nullptr);
  // A reference to the vector that was handed out, not a copy; it is not read again after the
  // listing is refreshed at 105000.
  const Vec<BusListing>& first = *a.listing(104000);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(str(first[0].mod_id), "zelkor-alpha");
  EXPECT_EQ(str(first[1].mod_id), "zelkor-beta");
  EXPECT_EQ(str(first[1].name), "name0");
  EXPECT_EQ(first[1].kind, BusExportKind::Menu);
  // Last seen at 100000 and asked at 104000, so 4000 ms old and still under the limit.
  EXPECT_TRUE(first[1].alive);

  // The heartbeat keeps the mod fresh, so it drops out of the listing because its exports were
  // freed and not because of its age.
  b.heartbeat(100500);
  b.leave();
  // Within the second the old listing is kept; after it, b's exports are gone.
  EXPECT_EQ(a.listing(104999)->size(), 2u);
  ASSERT_NE(a.listing(105000), nullptr);
  const Vec<BusListing>& later = *a.listing(105000);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_FALSE(later[0].alive);  // a's own heartbeat is 5000 ms old
}

TEST_F(Bus, AliveMeansSeenLessThanFiveSecondsAgo) {
  BusMember a;
  ASSERT_TRUE(join(a, "zelkor-alpha", 100000));
  const BusRegion& r = *a.region();
  // The limit is exclusive: 4999 ms is alive and 5000 ms is not.
  EXPECT_TRUE(bus_slot_alive(r, 0, 104999));
  EXPECT_FALSE(bus_slot_alive(r, 0, 105000));
  // The time asked about lies before the last beat. The difference must not wrap to a huge age,
  // which would make the slot look dead.
  EXPECT_TRUE(bus_slot_alive(r, 0, 99000));  // a clock behind the owner's
  EXPECT_FALSE(bus_slot_alive(r, 1, 100000));  // free slot
  a.heartbeat(110000);
  EXPECT_TRUE(bus_slot_alive(r, 0, 114000));
}

// [SECTION] Events ----------------------------------------------------------------------

TEST_F(Bus, EventsPostedAfterJoiningAreReadOnceWithTheirSender) {
  BusMember poster, reader;
  ASSERT_TRUE(join(poster, "zelkor-poster"));
  BusRegion& r = memory_->region(0);
  // Posted before the reader joins. A reader starts at the head it finds when joining, so this
  // event must not turn up in its batch.
  fake_bus::post_event(r, 1, "before", "x", 1);
  ASSERT_TRUE(join(reader, "zelkor-reader"));
  fake_bus::post_event(r, 1, "speech", "hello", 5);
  // Sender 0 names no slot, so the event arrives with an empty id.
  fake_bus::post_event(r, 0, "anonymous", "", 0);
  std::string big(448, 'p');
  // Sender 2 is the reader's own slot, and its own event is delivered to it as well.
  fake_bus::post_event(r, 2, "long", big.data(), 448);
  // A length beyond the field is capped at 448 bytes.
  {
    // Region data is changed under the header's lock. The head already points past the last event,
    // so head - 1 names the entry to change.
    HostLockGuard guard(r.header.lock);
    r.events[(r.header.event_head - 1) % BUS_EVENTS].length = 60000;
  }
  (void)take_log();
  BusEventBatch batch = reader.take_events();
  EXPECT_EQ(batch.lost, 0u);
  ASSERT_EQ(batch.events.size(), 3u);
  EXPECT_EQ(str(batch.events[0].sender), "zelkor-poster");
  EXPECT_EQ(str(batch.events[0].name), "speech");
  EXPECT_EQ(str(batch.events[0].payload), "hello");
  EXPECT_EQ(str(batch.events[1].sender), "");
  EXPECT_EQ(str(batch.events[2].sender), "zelkor-reader");
  EXPECT_EQ(batch.events[2].payload.size(), 448u);
  // Taking events moves the reader's position to the head, so a second take has nothing left.
  EXPECT_TRUE(reader.take_events().events.empty());
  EXPECT_TRUE(take_log().empty());
}

TEST_F(Bus, AReaderThreeHundredEventsBehindReadsTheLast256) {
  BusMember reader;
  ASSERT_TRUE(join(reader, "zelkor-reader"));
  BusRegion& r = memory_->region(0);
  // Sequences 1 to 300 go into a ring of 256, so 45 to 300 remain. The payload is the sequence
  // minus one: the first one left is 44, and 44 are lost.
  for (int i = 0; i < 300; ++i) {
    std::string payload = std::to_string(i);
    fake_bus::post_event(r, 1, "n", payload.data(), u16(payload.size()));
  }
  // One entry in the window was overwritten by a later writer.
  r.events[(1 + 100) % BUS_EVENTS].sequence = 9999;
  (void)take_log();
  BusEventBatch batch = reader.take_events();
  EXPECT_EQ(batch.lost, 44u);
  // Sequence 101 no longer matches its entry and is skipped, which leaves 255. It is not added to
  // the lost count.
  ASSERT_EQ(batch.events.size(), 255u);
  EXPECT_EQ(str(batch.events[0].payload), "44");
  EXPECT_EQ(str(batch.events.back().payload), "299");
  EXPECT_EQ(take_log(), std::vector<std::string>{"events: 44 event(s) from other mods were "
                                                 "overwritten before this mod read them"});
}

TEST_F(Bus, AHeadThatWentBackwardsDeliversNothing) {
  BusMember reader;
  ASSERT_TRUE(join(reader, "zelkor-reader"));
  BusRegion& r = memory_->region(0);
  for (int i = 0; i < 3; ++i) fake_bus::post_event(r, 1, "n", "", 0);
  // Puts the head back to where the reader joined, so the three events are no longer announced.
  // The next post takes sequence 1 again and is the one event delivered.
  r.header.event_head = 1;
  EXPECT_TRUE(reader.take_events().events.empty());
  fake_bus::post_event(r, 1, "again", "", 0);
  ASSERT_EQ(reader.take_events().events.size(), 1u);
}

// [SECTION] Posting ---------------------------------------------------------------------

TEST_F(Bus, APostTakesTheHeadsSequenceAndReachesTheOtherMods) {
  BusMember poster, reader;
  ASSERT_TRUE(join(poster, "zelkor-poster"));
  ASSERT_TRUE(join(reader, "zelkor-reader"));
  BusRegion& r = memory_->region(0);
  u64 head = r.header.event_head;
  // The payload is binary and passed with its length. On the wire the name is the kind, a colon
  // and the name given here.
  EXPECT_EQ(poster.post_event(BUS_EVENT_GAME, "weapon_changed", Str("\x01\x02", 2)), BusPostResult::Posted);
  EXPECT_EQ(poster.post_event(BUS_EVENT_SPEECH, "line", "hi"), BusPostResult::Posted);
  EXPECT_EQ(r.header.event_head, head + 2);
  // An event's place in the ring is its sequence modulo the ring's size, and a reader relies on
  // the sequence stored there to know that the entry is still the one it wants.
  const BusEvent& entry = r.events[head % BUS_EVENTS];
  EXPECT_EQ(entry.sequence, head);
  EXPECT_EQ(entry.sender, poster.slot() + 1);
  EXPECT_EQ(entry.length, 2u);
  EXPECT_STREQ(entry.name, "game:weapon_changed");
  BusEventBatch batch = reader.take_events();
  ASSERT_EQ(batch.events.size(), 2u);
  EXPECT_EQ(str(batch.events[0].sender), "zelkor-poster");
  EXPECT_EQ(str(batch.events[0].name), "game:weapon_changed");
  EXPECT_EQ(str(batch.events[0].payload), std::string("\x01\x02", 2));
  EXPECT_EQ(str(batch.events[1].name), "speech:line");
  EXPECT_EQ(str(batch.events[1].payload), "hi");
}

TEST_F(Bus, NamesAndPayloadsThatDoNotFitAreRefusedNotCut) {
  BusMember poster;
  // Has not joined, so its post must return Alone and touch no region.
  BusMember alone;
  EXPECT_EQ(alone.post_event(BUS_EVENT_GAME, "x", ""), BusPostResult::Alone);
  ASSERT_TRUE(join(poster, "zelkor-poster"));
  BusRegion& r = memory_->region(0);
  std::string name42(42, 'n');  // "game:" and 42 bytes: 47, the widest name
  std::string payload448(448, 'p');
  struct Case {
    std::string kind, name, payload;
    BusPostResult want;
  } cases[] = {
      {"game", name42, "", BusPostResult::Posted},
      {"game", name42 + "n", "", BusPostResult::BadName},
      {"", "x", "", BusPostResult::BadName},
      {"game", "", "", BusPostResult::BadName},
      {"game", "x", payload448, BusPostResult::Posted},
      {"game", "x", payload448 + "p", BusPostResult::TooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + ":" + c.name + " with " + std::to_string(c.payload.size()) + " bytes");
    // Gives each case its own allowance, so the frame limit cannot replace the expected result,
    // however many cases are added.
    poster.new_frame();
    u64 head = r.header.event_head;
    BusPostResult got = poster.post_event(Str(c.kind.data(), c.kind.size()), Str(c.name.data(), c.name.size()),
                                          Str(c.payload.data(), c.payload.size()));
    EXPECT_EQ(got, c.want);
    // A refusal must leave the head where it was; otherwise readers would come to a sequence that
    // nobody wrote.
    EXPECT_EQ(r.header.event_head, head + (c.want == BusPostResult::Posted ? 1 : 0));
    if (got == BusPostResult::Posted) EXPECT_EQ(r.events[head % BUS_EVENTS].length, c.payload.size());
  }
  EXPECT_EQ(str(bus_post_result_text(BusPostResult::TooLong)), "the payload is longer than 448 bytes");
}

TEST_F(Bus, AModPostsAtMostEightEventsAFrame) {
  BusMember poster;
  ASSERT_TRUE(join(poster, "zelkor-poster"));
  BusRegion& r = memory_->region(0);
  u64 head = r.header.event_head;
  // Uses up the whole allowance. The ninth post must be refused without moving the head, and
  // new_frame() gives the allowance back.
  for (u32 i = 0; i < BUS_POSTS_PER_FRAME; ++i)
    EXPECT_EQ(poster.post_event(BUS_EVENT_GAME, "tick", ""), BusPostResult::Posted) << i;
  EXPECT_EQ(poster.post_event(BUS_EVENT_GAME, "tick", ""), BusPostResult::FrameLimit);
  EXPECT_EQ(r.header.event_head, head + BUS_POSTS_PER_FRAME);
  poster.new_frame();
  EXPECT_EQ(poster.post_event(BUS_EVENT_GAME, "tick", ""), BusPostResult::Posted);
  EXPECT_EQ(BUS_POSTS_PER_FRAME, 8u);
}

TEST_F(Bus, PostsOverManyFramesWrapTheRingAndAReaderBehindCountsWhatWasLost) {
  BusMember poster, reader;
  // The reader joins before any post, so its position is behind all 300 and the loss is counted
  // from the first.
  ASSERT_TRUE(join(reader, "zelkor-reader"));
  ASSERT_TRUE(join(poster, "zelkor-poster"));
  for (int i = 0; i < 300; ++i) {
    // Starts a frame before posts 0, 8, 16 and so on, so no post meets the limit of eight.
    if (i % BUS_POSTS_PER_FRAME == 0) poster.new_frame();
    std::string payload = std::to_string(i);
    ASSERT_EQ(poster.post_event(BUS_EVENT_GAME, "n", Str(payload.data(), payload.size())),
              BusPostResult::Posted);
  }
  (void)take_log();
  BusEventBatch batch = reader.take_events();
  EXPECT_EQ(batch.lost, 44u);
  // All 256 entries arrive here, since none was overwritten by hand as in the earlier test.
  ASSERT_EQ(batch.events.size(), 256u);
  EXPECT_EQ(str(batch.events[0].payload), "44");
  EXPECT_EQ(str(batch.events.back().payload), "299");
}

// [SECTION] Held keys ---------------------------------------------------------------------

KeySnapshot keys_down(std::initializer_list<u8> vks) {
  KeySnapshot keys{};
  // The high bit marks a key as down, as in the Windows keyboard state; the other keys stay 0 and
  // read as up.
  for (u8 vk : vks) keys.keys[vk] = 0x80;
  return keys;
}

TEST_F(Bus, HeldKeysAreClaimedSetAndDroppedWhenUp) {
  BusMember member;
  ASSERT_TRUE(join(member, "zelkor-photo"));
  BusRegion& r = *member.region();
  // Joining does not claim the held-key area; the first hold_keys call writes the magic.
  EXPECT_EQ(r.held.magic, 0u);
  // Ctrl+Shift+F12: F12 (0x7B), Ctrl and Shift with both their variants.
  constexpr u8 KEY_F12 = 82;
  member.hold_keys(binding_keys(Hotkey{1, 1, 0, KEY_F12}), 100016);
  BindingKeys keys = binding_keys(Hotkey{1, 1, 0, KEY_F12});
  // The binding names three keys, but seven bits are set from them: F12, and for Ctrl and Shift
  // the generic code with its left and right variants.
  ASSERT_EQ(keys.count, 3);
  ASSERT_EQ(keys.vk[0], 0x7B);
  EXPECT_EQ(std::memcmp(&r.held.magic, "ZLKRCHM1", 8), 0);
  const BusHeldKeys& record = r.held.records[0];
  u8 key = keys.vk[0];
  // Reads through a reference to the record in the region, so it shows the state at the moment of
  // each call.
  auto has = [&](u8 vk) { return (record.keys[vk / 64] >> (vk % 64)) & 1; };
  for (u8 vk : {key, u8(0x11), u8(0xA2), u8(0xA3), u8(0x10), u8(0xA0), u8(0xA1)})
    EXPECT_TRUE(has(vk)) << int(vk);
  EXPECT_FALSE(has(0x12));
  EXPECT_EQ(record.time_ms, 100016u);

  // The key and Shift are up; Ctrl is still held by its right variant alone.
  member.release_keys(keys_down({0xA3}), 100032);
  EXPECT_FALSE(has(key));
  EXPECT_FALSE(has(0x10));
  EXPECT_FALSE(has(0xA0));
  // The generic Ctrl and the left one stay held too: as long as one variant is down, the whole
  // group is kept.
  EXPECT_TRUE(has(0x11));
  EXPECT_TRUE(has(0xA2));
  EXPECT_EQ(record.time_ms, 100032u);
  member.release_keys(keys_down({}), 100048);
  EXPECT_EQ(record.keys[0] | record.keys[1] | record.keys[2] | record.keys[3], 0u);
  EXPECT_EQ(record.time_ms, 100048u);
  // Nothing set: the time is left alone.
  member.release_keys(keys_down({}), 100064);
  // The time marks a change or a key still held. An empty record is not written to again, so it
  // keeps 100048.
  EXPECT_EQ(record.time_ms, 100048u);
}

TEST_F(Bus, LeavingFreesThisModsButtonPromptsOnlyWhereTheAreaHoldsItsMagic) {
  // Runs the same layout with and without the magic, since an area without it may hold another
  // program's data and must not be written.
  for (bool magic : {true, false}) {
    SCOPED_TRACE(magic ? "the area's magic" : "no magic");
    TearDown();
    SetUp();
    BusMember other, me;
    ASSERT_TRUE(join(other, "zelkor-other"));
    ASSERT_TRUE(join(me, "zelkor-photo"));
    BusPromptArea& area = memory_->region(0).prompts;
    if (magic) mem_copy(area.magic, BUS_PROMPT_MAGIC, sizeof area.magic);
    // Entries of this mod are mixed with another mod's and a free one, so clearing a whole range
    // would be noticed.
    const u16 owners[] = {2, 1, 2, 0, 2};  // slot 1 is this mod's
    for (u32 i = 0; i < 5; ++i) {
      area.entries[i].owner = owners[i];
      // Fills every entry with its own value, so the test can tell a cleared entry from one that
      // was left or overwritten.
      mem_set(area.entries[i].rest, u8(0x40 + i), sizeof area.entries[i].rest);
    }
    me.leave();
    for (u32 i = 0; i < 5; ++i) {
      bool freed = magic && owners[i] == 2;
      EXPECT_EQ(area.entries[i].owner, freed ? 0 : owners[i]) << i;
      // A byte well inside the entry shows that the contents were cleared along with the owner.
      EXPECT_EQ(area.entries[i].rest[85], freed ? 0 : 0x40 + i) << i;
    }
  }
}

TEST_F(Bus, AHeldAreaWithForeignContentIsLeftAlone) {
  BusMember member;
  ASSERT_TRUE(join(member, "zelkor-photo"));
  BusRegion& r = *member.region();
  // The magic is neither zero nor the expected one, so the area belongs to somebody else:
  // hold_keys must neither claim it nor set a bit.
  std::memcpy(&r.held.magic, "SOMEONE!", 8);
  member.hold_keys(binding_keys(Hotkey{0, 0, 0, 10}), 100016);
  for (u64 word : r.held.records[0].keys) EXPECT_EQ(word, 0u);
  EXPECT_EQ(std::memcmp(&r.held.magic, "SOMEONE!", 8), 0);
}

TEST_F(Bus, JoiningAndLeavingClearThisModsHeldKeysOnly) {
  memory_->create(0);
  BusRegion& r = memory_->region(0);
  std::memcpy(&r.held.magic, "ZLKRCHM1", 8);
  r.held.records[0].keys[1] = 0xFF;  // left from this mod's previous copy
  r.held.records[1].keys[1] = 0xF0;  // another mod's record
  // Prepares slot 0 as an earlier copy of this mod would have left it, so the join takes it back
  // and raises the generation from 3 to 4.
  bus_put_text(r.slots[0].id, BUS_ID_WIDTH, "zelkor-photo");
  r.slots[0].generation = 3;
  BusMember member;
  ASSERT_TRUE(join(member, "zelkor-photo"));
  // Bits from the earlier copy have to go at the join, because no running code would release them
  // any more.
  EXPECT_EQ(r.held.records[0].keys[1], 0u);
  EXPECT_EQ(r.held.records[1].keys[1], 0xF0u);
  member.hold_keys(binding_keys(Hotkey{0, 0, 0, 10}), 100016);
  member.leave();
  for (u64 word : r.held.records[0].keys) EXPECT_EQ(word, 0u);
  EXPECT_EQ(r.held.records[1].keys[1], 0xF0u);
  EXPECT_EQ(r.slots[0].generation, 4u);  // the slot stays for the next copy
}

TEST_F(Bus, LeavingRemovesThisModsButtonPromptsOnly) {
  BusMember member;
  ASSERT_TRUE(join(member, "zelkor-photo"));
  BusRegion& r = *member.region();
  std::memcpy(r.prompts.magic, "ZLKRPRM1", 8);
  r.prompts.entries[0].owner = 1;  // this mod's (slot 0)
  r.prompts.entries[0].rest[0] = 'x';
  r.prompts.entries[3].owner = 2;  // another mod's
  r.prompts.entries[3].rest[0] = 'y';
  member.leave();
  EXPECT_EQ(r.prompts.entries[0].owner, 0);
  EXPECT_EQ(r.prompts.entries[0].rest[0], 0);
  EXPECT_EQ(r.prompts.entries[3].owner, 2);
  EXPECT_EQ(r.prompts.entries[3].rest[0], 'y');
  // Without the magic the area is left as it is.
  BusMember again;
  // The same id gets slot 0 back, so owner 1 below would match this mod and only the wrong magic
  // protects the entry.
  ASSERT_TRUE(join(again, "zelkor-photo"));
  std::memcpy(r.prompts.magic, "SOMEONE!", 8);
  r.prompts.entries[5].owner = 1;
  again.leave();
  EXPECT_EQ(r.prompts.entries[5].owner, 1);
}

// [SECTION] Finding without joining -------------------------------------------------------

TEST_F(Bus, FindingTheBusReservesNothingAndKeepsWhatItFound) {
  EXPECT_EQ(bus_find(), nullptr);  // four free regions: nothing there
  // The search has to pass a foreign region at 0 and a free one at 1 before it reaches the bus at
  // 2.
  memory_->reserve(0);
  std::memcpy(memory_->region(0).header.magic, "FOREIGN!", 8);
  memory_->create(2);
  EXPECT_EQ(bus_find(), &memory_->region(2));
  // Counts what the bus code reserved; the regions laid out by the test itself are not included.
  EXPECT_EQ(memory_->reservations(), 0u);
  // Kept: later changes do not move it.
  memory_->create(1);
  // A new search would stop at region 1, which comes first, so this answer must be the one that
  // was kept.
  EXPECT_EQ(bus_find(), &memory_->region(2));
}

TEST_F(Bus, FindingStopsAtAFailingQuery) {
  memory_->create(1);
  memory_->fail_queries(true);
  // Unlike a join, which moves on to the next address, the search ends at a failing query. The
  // null result is not kept, so the next call searches again and finds region 1.
  EXPECT_EQ(bus_find(), nullptr);
  memory_->fail_queries(false);
  EXPECT_EQ(bus_find(), &memory_->region(1));
}

// [SECTION] Seams ------------------------------------------------------------------------

TEST_F(Bus, AFreshLoadGivesTheBusItsRealAddressesBack) {
  // The fixture's fake address list is in place, so the first address is that of the fake region
  // 0.
  EXPECT_EQ(bus_seams().addresses(bus_seams().context)[0], memory_->address(0));
  fake_host::fresh_load();
  // Fetched again after the load, since the seam's function and its context have both been set
  // back.
  const u64* real = bus_seams().addresses(bus_seams().context);
  for (u32 i = 0; i < BUS_ADDRESS_COUNT; ++i) EXPECT_EQ(real[i], BUS_ADDRESSES[i]) << i;
  // Written out as a number because mods built separately meet at this address; a changed constant
  // would split them.
  EXPECT_EQ(real[0], 0x5A4C50000000u);
  memory_->install();
  memory_->create(3);
  EXPECT_EQ(bus_find(), &memory_->region(3));
}

}  // namespace
