// Scenario lines of the cross-mod bus, read and written as another mod
// would (tools/harness/bus.h).
#include "tools/harness/scenario/section.h"

#include <cstdio>
#include <cstring>

namespace zk_harness {

// These rows let a scenario act as another mod on the shared bus, and check what a real mod put
// there. Each row parses its words before it touches the bus. A word that does not parse returns
// false, a bus that cannot take the request goes through s.fail, and both end the run; a wrong
// answer from a mod goes through s.expect, which counts it and lets the run go on. The rows hold
// no state of their own, so one row passes its effect to the next through the bus memory.
std::vector<ScenarioCommand> bus_commands() {
  return {
    {"bus-create", "N", "reserves bus address N (0 to 3) and writes a bus header there, as a creating mod would",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       // The range is checked on the full u64, before the cast to u32. Otherwise 4294967296 would
       // wrap to 0 and pass as the first bus address.
       if (!parse_u64(a[0], n) || n >= zelkor::BUS_ADDRESS_COUNT) return false;
       if (bus_create_region(u32(n))) return true;
       return s.fail("cannot reserve the bus address " + a[0]);
     }},
    {"bus-foreign", "N MAGIC", "reserves bus address N with eight other magic bytes at its start",
     [](Scenario& s, const Words& a) {
       u64 n = 0;
       if (!parse_u64(a[0], n) || n >= zelkor::BUS_ADDRESS_COUNT) return false;
       if (bus_foreign_region(u32(n), a[1])) return true;
       return s.fail("cannot reserve the bus address " + a[0]);
     }},
    {"bus-slot", "ID GENERATION [SEEN]", "a slot for a mod that is not loaded, last seen at SEEN ms (default now)",
     [](Scenario& s, const Words& a) {
       // Without SEEN, the slot carries the host's present time, so it looks just seen. A smaller
       // SEEN makes a slot that has been silent for a while.
       u64 generation = 0, seen = s.harness().host().time_ms();
       if (!parse_u64(a[1], generation) || (a.size() == 3 && !parse_u64(a[2], seen))) return false;
       if (bus_write_slot(a[0], u32(generation), seen)) return true;
       return s.fail("no bus slot for " + a[0]);
     }},
    {"bus-fill-slots", "", "every free slot taken by a made-up mod",
     [](Scenario& s, const Words&) {
       std::printf("harness:   %u slot(s) filled\n", bus_fill_slots(s.harness().host().time_ms()));
       return true;
     }},
    {"bus-post", "SENDER NAME PAYLOAD [COUNT]",
     "posts COUNT events (default 1) as another mod would; SENDER is a mod id on the bus or #N",
     [](Scenario& s, const Words& a) {
       u64 sender = 0, count = 1;
       // "#7" posts as sender 7 whether or not a slot stands behind that number. The limit is
       // 0xFFFF because the sender is cast to u16 below.
       if (a[0][0] == '#') {
         if (!parse_u64(a[0].substr(1), sender) || sender > 0xFFFF) return false;
       } else {
         int slot = bus_slot_of(a[0]);
         if (slot < 0) return s.fail("no bus slot for " + a[0]);
         // Sender numbers are the slot index plus one, so the mod in slot 0 posts as 1.
         // expect-bus-export compares owners by the same rule.
         sender = u64(slot) + 1;
       }
       if (a.size() == 4 && !parse_u64(a[3], count)) return false;
       if (bus_post(u16(sender), a[1], a[2], u32(count))) return true;
       return s.fail("no bus");
     }},
    {"bus-lock", "garbage|clear",
     "writes the bus lock word without the lock: all bits set, as a mod that crashed or is buggy leaves "
     "it (the other bus lines wait 2 s for it, then do nothing), or 0",
     [](Scenario& s, const Words& a) {
       // Both words are checked here because the choice below would treat any word but "garbage"
       // as "clear".
       if (a[0] != "garbage" && a[0] != "clear") return false;
       if (bus_set_lock_word(a[0] == "garbage" ? ~u64(0) : 0)) return true;
       return s.fail("no bus");
     }},
    {"bus-call", "ID KIND NAME [VALUES] [CODE] [REPLY] [CAPACITY]",
     "calls a mod's entry function through its slot with VALUES (\"int:5 num:1.5 bool:1 text:T "
     "vec:X,Y,Z raw:HEX\", - for none); with CODE and REPLY, expects them",
     [](Scenario& s, const Words& a) {
       long long kind = 0, code = 0;
       u64 capacity = 4096;
       if (!parse_i64(a[1], kind)) return false;
       if (a.size() >= 5 && !parse_i64(a[4], code)) return false;
       if (a.size() == 7 && !parse_u64(a[6], capacity)) return false;
       Words values;
       std::string why;
       // VALUES arrives as one word and is split a second time into its items: "int:5 bool:1"
       // gives two. With "-" or no VALUES, the list stays empty and the call goes out without
       // values.
       if (a.size() >= 4 && a[3] != "-" && !Scenario::split(a[3], values, why)) return false;
       std::string args, reply;
       if (!bus_encode_words(values, args))
         return s.fail("bad bus value (int:N num:X bool:0|1 text:T vec:X,Y,Z raw:HEX)");
       i32 got = bus_call(a[0], i32(kind), a[2], args, reply, capacity);
       // For the result -3 the reply is shown as it came; for other results it is turned into
       // readable values first. REPLY is compared with this same text, so it must be written as
       // the line below prints it.
       std::string shown = got == -3 ? reply : bus_describe_values(reply);
       std::printf("harness:   %s entry(%lld, %s) = %d, reply \"%s\"\n", a[0].c_str(), kind, a[2].c_str(),
                   got, shown.c_str());
       // The optional words go by position: to give CAPACITY, a line must also give CODE and
       // REPLY. A REPLY of "-" skips the check of the reply, but CODE is compared whenever it is
       // there.
       if (a.size() >= 5) s.expect(got == code, "bus call " + a[2] + " of " + a[0] + " returns " + a[4]);
       if (a.size() >= 6 && a[5] != "-") s.expect(shown == a[5], "reply is \"" + a[5] + "\"");
       return true;
     }},
    {"expect-bus-slot", "ID GENERATION", "the mod's bus slot has that generation",
     [](Scenario& s, const Words& a) {
       u64 want = 0;
       if (!parse_u64(a[1], want)) return false;
       int slot = bus_slot_of(a[0]);
       // The 0 for a mod without a slot is only there for the message. The test of slot below
       // keeps "expect-bus-slot ID 0" from passing for such a mod.
       u32 generation = slot < 0 ? 0 : bus_region()->slots[slot].generation;
       s.expect(slot >= 0 && generation == want,
                "bus slot of " + a[0] + " has generation " + a[1] + " (" + std::to_string(generation) + ")");
       return true;
     }},
    {"expect-bus-export", "ID NAME VALUE", "the mod publishes NAME on the bus with that value",
     [](Scenario& s, const Words& a) {
       int slot = bus_slot_of(a[0]);
       zelkor::BusRegion* r = bus_region();
       std::string found = "(none)";
       // With no bus or no slot the loop body does not run, and found stays "(none)".
       for (u32 i = 0; r && slot >= 0 && i < zelkor::BUS_EXPORTS; ++i) {
         const zelkor::BusExport& e = r->exports[i];
         // The lengths are bounded by the arrays, so a name or value that fills its array without
         // a closing zero is still read correctly.
         if (e.owner != slot + 1 || std::string(e.name, strnlen(e.name, sizeof e.name)) != a[1]) continue;
         found = std::string(e.value, strnlen(e.value, sizeof e.value));
       }
       s.expect(found == a[2], "bus export " + a[1] + " of " + a[0] + " is \"" + a[2] + "\" (\"" + found +
                                   "\", " + std::to_string(found.size()) + " bytes)");
       return true;
     }},
  };
}

}  // namespace zk_harness
