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
// -4 not UTF-8. A null `name` with a non-zero length counts as not UTF-8.
zelkor::i32 zelkor_queue_action(const char* name, zelkor::u64 length);
// 0 stopped now, 1 nothing was running, -1 stayed busy and was left running.
zelkor::i32 zelkor_unload();
// The entry function other mods call through this mod's bus slot (its
// address is published there, not exported): BusEntryKind::QueueAction
// queues the action `name`; any other kind runs the command `name` with the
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
// Appends an owned copy under the queue lock, then sets the queued flag.
void queue_push(Str name);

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
