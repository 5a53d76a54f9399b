// The exported entry points and the entry discipline: one byte of busy flag
// lets one entry at a time into the runtime, and the lifecycle state (Not
// started, Running, Stopped) decides what an entry does there. Nothing here
// ever blocks on the flag except zelkor_unload, which retries with Sleep(1).
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/host.h"

namespace zelkor {

namespace {

constexpr u32 UNLOAD_RETRIES = 250;  // after the first try: 251 tries in all

ZK_PER_LOAD u8 g_busy;           // 1 while an entry point is inside the runtime
ZK_PER_LOAD u8 g_state;          // Lifecycle; changed only while holding the busy flag
ZK_PER_LOAD Runtime* g_runtime;  // owned; valid only while Running, freed by the unload

ZK_PER_LOAD PerLoadSeams<EntrySeams> g_seams;

Lifecycle state_now() { return Lifecycle(__atomic_load_n(&g_state, __ATOMIC_ACQUIRE)); }
void set_state(Lifecycle state) { __atomic_store_n(&g_state, u8(state), __ATOMIC_RELEASE); }

// Runs the start-up with the busy flag held and the state Not started. A
// start-up that declines stops for good: nothing would take a queued name.
void start_up(StartMode mode, u32 thread_id) {
  Runtime* runtime = entry_seams().start(mode, thread_id);
  g_runtime = runtime;
  set_state(runtime ? Lifecycle::Running : Lifecycle::Stopped);
  if (!runtime) queue_close();
}

// zelkor_queue_action's answer, as the named result.
QueueActionResult queue_action(const char* name, u64 length) {
  // A null pointer with a length would be read as bytes that are not there.
  if (name == nullptr && length != 0) return QueueActionResult::NotUtf8;
  Str text(name ? name : "", usize(length));
  if (!utf8_valid(text)) return QueueActionResult::NotUtf8;
  if (!host_link_present()) return QueueActionResult::NotStarted;
  // There is no way back from Stopped, so it is read without the flag: a
  // call while another entry holds the flag appends nothing after the unload.
  if (state_now() == Lifecycle::Stopped) return QueueActionResult::Stopped;
  if (busy_try_take()) {
    Lifecycle state = state_now();
    if (state != Lifecycle::Running) {
      busy_release();
      return state == Lifecycle::NotStarted ? QueueActionResult::NotStarted
                                            : QueueActionResult::Stopped;
    }
    bool known = entry_seams().has_action(g_runtime, text);
    busy_release();
    if (!known) return QueueActionResult::NoSuchAction;
  }
  // Either known now, or the runtime is busy (a tick is running): the tick
  // that takes the queue resolves the name again.
  switch (queue_push(text)) {
    case QueuePush::Queued: return QueueActionResult::Queued;
    case QueuePush::Full: return QueueActionResult::QueueFull;
    case QueuePush::Closed: return QueueActionResult::Stopped;
  }
  return QueueActionResult::Stopped;
}

// The command step of the bus entry function, with the busy flag held and
// the runtime Running: decode, run, encode. The reply is copied by the caller
// after the flag is released.
BusEntryResult run_bus_command(Str name, Str args, String& reply, bool& cut_to_fit) {
  Opt<Vec<BusValue>> values = decode_bus_values(args);
  if (!values) return BusEntryResult::BadArguments;
  if (!utf8_valid(name)) return BusEntryResult::NoSuchName;
  auto command = entry_seams().command ? entry_seams().command : runtime_call_command;
  CommandReply answer = command(g_runtime, name, *values);
  switch (answer.outcome) {
    case CommandOutcome::Done:
      encode_bus_values(answer.values, reply);
      return BusEntryResult::Done;
    case CommandOutcome::NoSuchCommand:
      return BusEntryResult::NoSuchName;
    case CommandOutcome::Busy:
      return BusEntryResult::Busy;
    case CommandOutcome::Failed:
      reply = static_cast<String&&>(answer.failure);
      cut_to_fit = true;
      return BusEntryResult::Failed;
  }
  return BusEntryResult::NoSuchName;
}

}  // namespace

Lifecycle lifecycle_state() { return state_now(); }

bool busy_try_take() { return __atomic_exchange_n(&g_busy, u8(1), __ATOMIC_ACQUIRE) == 0; }

void busy_release() { __atomic_store_n(&g_busy, u8(0), __ATOMIC_RELEASE); }

EntrySeams default_entry_seams() {
  return {runtime_start,    runtime_tick,         runtime_has_action,
          runtime_shutdown, runtime_call_command, runtime_release};
}

EntrySeams& entry_seams() { return g_seams.get(default_entry_seams); }

}  // namespace zelkor

using namespace zelkor;

extern "C" ZK_WINAPI void zelkor_input_hook_step() {
  refresh_game_table();
  if (!busy_try_take()) return;  // someone else is inside: pass straight through
  switch (state_now()) {
    case Lifecycle::NotStarted:
      host_store_link(&ZELKOR_LINK);
      start_up(StartMode::FirstCall, host_thread_id());
      break;
    case Lifecycle::Running:
      entry_seams().tick(g_runtime, clock_ms());
      break;
    case Lifecycle::Stopped:
      break;
  }
  busy_release();
}

extern "C" void zelkor_early_init() {
  refresh_game_table();
  if (!busy_try_take()) return;
  if (state_now() == Lifecycle::NotStarted) {
    host_store_link(&ZELKOR_LINK);
    start_up(StartMode::Early, 0);
  }
  busy_release();
}

extern "C" i32 zelkor_queue_action(const char* name, u64 length) {
  return i32(queue_action(name, length));
}

extern "C" i32 zelkor_unload() {
  if (!host_link_present()) return 1;
  bool taken = busy_try_take();
  for (u32 retry = 0; !taken && retry < UNLOAD_RETRIES; ++retry) {
    host_sleep1();
    taken = busy_try_take();
  }
  if (!taken) return -1;
  Lifecycle old = state_now();
  set_state(Lifecycle::Stopped);
  if (old != Lifecycle::Running) {
    queue_close();
    busy_release();
    return 1;
  }
  // Nothing enters the runtime once the state is Stopped, so its memory goes
  // back to the host's allocator, which outlives this mapping of the library;
  // so does the action queue's, which nothing takes from any more.
  entry_seams().shutdown(g_runtime, clock_ms());
  if (entry_seams().release) entry_seams().release(g_runtime);
  g_runtime = nullptr;
  queue_close();
  busy_release();
  return 0;
}

extern "C" ZK_WINAPI BusEntryResult zelkor_bus_entry(BusEntryKind kind, const char* name,
                                                     u64 name_length, const u8* args,
                                                     u64 args_length, u8* reply,
                                                     u64 reply_capacity, u64* reply_length) {
  if (reply_length) *reply_length = 0;
  if (reply == nullptr) reply_capacity = 0;
  if (name == nullptr && name_length != 0) return BusEntryResult::NoSuchName;
  Str name_text(name ? name : "", usize(name_length));
  if (kind == BusEntryKind::QueueAction) {
    // Queued as zelkor_queue_action does, but without the registry check and
    // without the busy flag: the next tick resolves the name. A stopped
    // runtime has no next tick.
    if (!utf8_valid(name_text)) return BusEntryResult::NoSuchName;
    if (state_now() == Lifecycle::Stopped) return BusEntryResult::NotRunning;
    switch (queue_push(name_text)) {
      case QueuePush::Queued: return BusEntryResult::Done;
      case QueuePush::Full: return BusEntryResult::Busy;
      case QueuePush::Closed: return BusEntryResult::NotRunning;
    }
    return BusEntryResult::NotRunning;
  }
  if (args == nullptr && args_length != 0) return BusEntryResult::BadArguments;
  Str args_bytes(reinterpret_cast<const char*>(args ? args : reinterpret_cast<const u8*>("")),
                 usize(args_length));
  if (!busy_try_take()) return BusEntryResult::Busy;
  if (state_now() != Lifecycle::Running) {
    busy_release();
    return BusEntryResult::NotRunning;
  }
  String answer;
  bool cut_to_fit = false;
  BusEntryResult code = run_bus_command(name_text, args_bytes, answer, cut_to_fit);
  busy_release();
  Str bytes = answer;
  if (bytes.size() > reply_capacity) {
    if (!cut_to_fit) return BusEntryResult::ReplyTooSmall;
    bytes = cut_at_char(bytes, usize(reply_capacity));
  }
  if (bytes.size() > 0) mem_copy(reply, bytes.data(), bytes.size());
  if (reply_length) *reply_length = bytes.size();
  return code;
}
