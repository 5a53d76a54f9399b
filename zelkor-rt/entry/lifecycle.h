// The seam between the entry points (sys/) and the runtime above them
// (zelkor/runtime). The entry points own the busy flag, the lifecycle state
// and the action queue; the runtime owns start-up, the tick and shutdown.
// These functions are implemented by the upper layer.
#pragma once

#include "zelkor-rt/base/error.h"
#include "zelkor-rt/base/str.h"
#include "zelkor-rt/bus/value.h"

namespace zelkor {

struct Runtime;  // defined by zelkor/runtime

enum class StartMode : u8 { Early, FirstCall };

// Start-up; returns the runtime (Running) or null (Stopped). thread_id is 0
// in early mode.
Runtime* runtime_start(StartMode mode, u32 thread_id);
// One frame tick with the current time (called only while Running).
void runtime_tick(Runtime* runtime, u64 now_ms);
// Whether the runtime's registry has an action of exactly this name.
bool runtime_has_action(Runtime* runtime, Str name);
// The shutdown run by zelkor_unload while the state was Running.
void runtime_shutdown(Runtime* runtime, u64 now_ms);
// Frees the runtime after its shutdown. The host's allocator outlives the
// mapping of the library, so a runtime left behind would be lost memory at
// every hot reload.
void runtime_release(Runtime* runtime);

// A command another mod called through the bus entry function, run by the
// runtime inside the busy flag.
enum class CommandOutcome : u8 {
  Done,           // `values` hold the reply
  NoSuchCommand,  // this mod offers no command of that name
  Busy,           // the command is already running, or the shared state is in use
  Failed,         // `failure` holds the error's log text
};
struct CommandReply {
  CommandOutcome outcome = CommandOutcome::NoSuchCommand;
  Vec<BusValue> values;
  String failure;       // Failed: the error's log text (what the bus reply carries)
  Opt<Error> error;     // Failed: the error itself (for callers inside the mod)
};
CommandReply runtime_call_command(Runtime* runtime, Str name, const Vec<BusValue>& args);

// The action queue filled by zelkor_queue_action: the tick takes every name
// queued since the last take (in order), clearing the queued flag first.
Vec<String> take_queued_actions();

}  // namespace zelkor
