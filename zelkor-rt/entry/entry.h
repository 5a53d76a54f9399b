// The exported entry points and the library-wide state they share: the busy
// flag, the lifecycle state with the runtime pointer and the action queue (the
// accepted game table is the system layer's, sys/game_table.h). The host calls
// the exports; the C++ step behind the assembly input hook is declared here
// too, so native tests can drive every entry exactly as the hook does.
#pragma once

#include "zelkor-rt/base/str.h"
#include "zelkor-rt/bus/layout.h"
#include "zelkor-rt/entry/lifecycle.h"
#include "zelkor-rt/sys/game_table.h"
#include "zelkor-rt/sys/link.h"

// [SECTION] Exports -----------------------------------------------------------
namespace zelkor {

// What zelkor_queue_action answers, an i32 (a caller that reads only the low
// byte sees 0, 255, 254, 253, 252, 251). A new code takes the next negative
// number; a caller treats a code it does not know as a refusal.
enum class QueueActionResult : i32 {
  Queued = 0,         // it runs on a later tick on the home thread (or, queued while the
                      // runtime was busy, is logged as unknown then)
  NoSuchAction = -1,  // the runtime is running and has no action of that name
  Stopped = -2,       // the runtime is stopped (disabled by settings, or unloaded)
  NotStarted = -3,    // the link is absent, or the runtime has not started yet
  NotUtf8 = -4,       // the name is not valid UTF-8 (or null with a length)
  QueueFull = -5,     // the queue is full: ACTION_QUEUE_LIMIT names wait for the next tick
};
ZK_CHECK_SIZE(QueueActionResult, 4);

// The names the action queue holds at most between two ticks.
constexpr u32 ACTION_QUEUE_LIMIT = 1024;

}  // namespace zelkor

extern "C" {
// zelkor_input_hook itself is assembly (entry/input_hook.S, DLL only): it saves
// the argument registers, calls this step, restores them and jumps on to the
// game's handler. The step refreshes the game table and, when it gets the
// busy flag, runs the start-up (first call) or one frame tick. It is called
// from the assembly with the Windows convention (also in native builds, where
// tests run the assembly hook too).
ZK_WINAPI void zelkor_input_hook_step();
// The hook's real shape is whatever the game's handler takes and returns.
ZK_WINAPI void zelkor_input_hook();
void zelkor_early_init();
// 0 queued, -1 no such action, -2 stopped, -3 link absent or not started,
// -4 not UTF-8, -5 the queue is full (QueueActionResult). A null `name` with
// a non-zero length counts as not UTF-8.
zelkor::i32 zelkor_queue_action(const char* name, zelkor::u64 length);
// 0 stopped now, 1 nothing was running, -1 stayed busy and was left running.
zelkor::i32 zelkor_unload();
// The entry function other mods call through this mod's bus slot (its
// address is published there, not exported): BusEntryKind::QueueAction
// queues the action `name` (NotRunning once the runtime is stopped, Busy
// while the queue is full); any other kind runs the command `name` with the
// bus values in `args`. Its kinds, results and signature are the bus's
// (bus/layout.h).
zelkor::BusEntryFunction zelkor_bus_entry;
}

namespace zelkor {

// [SECTION] Lifecycle ---------------------------------------------------------
enum class Lifecycle : u8 { NotStarted = 0, Running = 1, Stopped = 2 };
Lifecycle lifecycle_state();

// Busy flag: one byte, taken with an atomic exchange of 1, released with a
// plain (release) store of 0. Whoever holds it is alone inside the runtime.
bool busy_try_take();
void busy_release();

// [SECTION] Action queue ----------------------------------------------------------
enum class QueuePush : u8 {
  Queued,  // appended, and the queued flag set
  Full,    // the queue holds ACTION_QUEUE_LIMIT names already
  Closed,  // the queue was closed (nothing would ever take the name)
};
// Appends an owned copy under the queue lock, then sets the queued flag.
QueuePush queue_push(Str name);
// When the runtime stops for good (unload, or a start-up that declined):
// the queued names and the queue's memory go back to the host's allocator,
// which outlives the mapping, and nothing is queued from then on.
void queue_close();

// [SECTION] Runtime seams ----------------------------------------------------------
// What the entry points ask of the runtime above them. The defaults are the
// functions of entry/lifecycle.h; native tests put a small scripted runtime in
// their place through entry_seams() (a fresh load restores the defaults).
struct EntrySeams {
  Runtime* (*start)(StartMode mode, u32 thread_id);
  void (*tick)(Runtime* runtime, u64 now_ms);
  bool (*has_action)(Runtime* runtime, Str name);
  void (*shutdown)(Runtime* runtime, u64 now_ms);
  // Null: runtime_call_command.
  CommandReply (*command)(Runtime* runtime, Str name, const Vec<BusValue>& args);
  // Null: the runtime stays after the shutdown (a test frees its own).
  void (*release)(Runtime* runtime);
};
EntrySeams default_entry_seams();
EntrySeams& entry_seams();

}  // namespace zelkor
