// What the tick benchmarks' mods share: the four bound actions that do
// nothing, and a timer pending but never due, of the idle tick.
#pragma once

#include "zelkor/mod.h"
#include "zelkor/shared.h"

namespace bench_idle {

class Nothing final : public zelkor::Action {
 public:
  zelkor::Status run(zelkor::ActionContext&) override { return zelkor::Status::ok(); }
};

class Later final : public zelkor::Timer {
 public:
  zelkor::TimerNext fire(zelkor::HookContext&, zelkor::u64 now_ms) override {
    return zelkor::TimerNext::at(now_ms + 200);
  }
};

// The mod's four actions on Pause, F7, F8 and F9.
inline void register_idle_actions(zelkor::Registrar& r) {
  const zelkor::u8 keys[] = {6, 77, 78, 79};
  const char* names[] = {"take_screenshot", "snap_photo", "record_reel", "clean_frame"};
  for (int i = 0; i < 4; ++i) {
    zelkor::Vec<zelkor::Hotkey> hotkeys;
    hotkeys.push(zelkor::Hotkey{0, 0, 0, keys[i]});
    r.register_action(names[i], hotkeys, zelkor::alloc_object<Nothing>());
  }
}

// The pending timer, due in half of all time.
inline void schedule_never(zelkor::Shared& shared) {
  shared.schedule(~zelkor::u64(0) / 2, zelkor::alloc_object<Later>());
}

}  // namespace bench_idle
