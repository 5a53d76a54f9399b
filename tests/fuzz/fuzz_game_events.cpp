// Any bytes as a game event another mod posted ("game:{name}" and its
// payload) and as one this mod posts. Delivered: a game event from another
// mod reaches the handlers of its name after the colon and of "*", each
// once, with the sender and the payload's values (none when it is not bus
// values); this mod's own posts and events that are not game events reach
// no handler. Posted: a post that the writer takes reaches the other mods
// under exactly "game:{name}" with exactly its payload; a post it refuses
// leaves the bus as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor/game_events.h"
#include "zelkor/shared.h"

using namespace zelkor;

namespace {

constexpr Str OWN_ID = "zelkor-fuzz-self";
const char* const SENDERS[] = {"zelkor-other", "zelkor-fuzz-self", ""};
const char* const PREFIXES[] = {"game:", "", "speech:", "game"};

struct Seen {
  std::string handler, name, sender;
  Vec<BusValue> values;
};
std::vector<Seen> g_seen;

class Recorder final : public GameEventHandler {
 public:
  explicit Recorder(const char* tag) : tag_(tag) {}
  Status on_game_event(HookContext&, const GameEvent& event) override {
    Seen seen{tag_, std::string(event.name.data(), event.name.size()),
              std::string(event.sender.data(), event.sender.size()), Vec<BusValue>()};
    for (const BusValue& v : event.values) seen.values.push(v);
    g_seen.push_back(static_cast<Seen&&>(seen));
    return Status::ok();
  }

 private:
  const char* tag_;
};

Shared* g_shared;
GameEvents* g_events;
fake_bus::World* g_world;
BusMember* g_poster;
BusMember* g_reader;

void deliver(Str sender, Str name, Str payload) {
  g_seen.clear();
  HookContext context{*g_shared, 1000};
  g_events->deliver_posted(context, BusEventView{sender, name, payload}, OWN_ID);
  bool game = name.starts_with("game:") && sender != OWN_ID;
  if (!game) {
    if (!g_seen.empty()) abort();
    return;
  }
  std::string after(name.data() + 5, name.size() - 5);
  Opt<Vec<BusValue>> values = decode_bus_values(payload);
  usize wanted = after == "waved" ? 2 : 1;
  if (g_seen.size() != wanted) abort();
  for (const Seen& s : g_seen) {
    if (s.name != after || s.sender != std::string(sender.data(), sender.size())) abort();
    if (values ? !(s.values == *values) : !s.values.empty()) abort();
  }
}

void post(Str name, Str payload) {
  Opt<Vec<BusValue>> values = decode_bus_values(payload);
  if (!values) return;
  BusRegion& region = g_world->memory().region(0);
  u64 head = region.header.event_head;
  g_poster->new_frame();
  Status posted = post_game_event(*g_poster, name, *values);
  BusEventBatch batch = g_reader->take_events();
  if (!posted) {
    if (region.header.event_head != head || !batch.events.empty()) abort();
    return;
  }
  if (batch.events.size() != 1) abort();
  const BusEventInfo& e = batch.events[0];
  String full = cat("game:", name);
  String again;
  encode_bus_values(*values, again);
  if (e.name != full || e.payload != again || e.sender != Str("zelkor-fuzz-poster")) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  g_shared = new Shared();
  g_events = new GameEvents();
  g_events->add("waved", alloc_object<Recorder>("waved"));
  g_events->add(GAME_EVENT_ANY, alloc_object<Recorder>("any"));
  g_world = new fake_bus::World(100000);
  g_poster = new BusMember();
  g_reader = new BusMember();
  if (!g_poster->join(BusIdentity{"zelkor-fuzz-poster", "1", reinterpret_cast<BusEntryFn>(0x1234)},
                      Vec<BusOffer>(), 100000) ||
      !g_reader->join(BusIdentity{"zelkor-fuzz-reader", "1", reinterpret_cast<BusEntryFn>(0x1234)},
                      Vec<BusOffer>(), 100000))
    abort();
  return 0;
}

// The first byte chooses the sender and the name's prefix; the rest is the
// name up to the first NUL, then the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Str rest(reinterpret_cast<const char*>(data + 1), size - 1);
  usize nul = rest.find('\0');
  Str name = nul == NPOS ? rest : rest.prefix(nul);
  Str payload = nul == NPOS ? Str() : rest.slice(nul + 1);
  if (payload.size() > BUS_PAYLOAD_WIDTH) payload = payload.prefix(BUS_PAYLOAD_WIDTH);
  String full = cat(PREFIXES[(data[0] >> 2) % 4], name);
  deliver(SENDERS[data[0] % 3], full, payload);
  post(name, payload);
  return 0;
}
