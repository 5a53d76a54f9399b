// Helpers shared by the runtime's native tests: callbacks built from lambdas
// on the host's allocator (the framework frees what it owns with it), and
// the log lines the runtime wrote since the last look.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_host.h"
#include "zelkor/menu/menus.h"
#include "zelkor/mod.h"
#include "zelkor/shared.h"

namespace runtime_test {

template <typename T, typename... Args>
T* make(Args&&... args) {
  return new (zelkor::mem_alloc(sizeof(T))) T(std::forward<Args>(args)...);
}

struct FnAction final : zelkor::Action {
  explicit FnAction(std::function<zelkor::Status(zelkor::ActionContext&)> f) : fn(std::move(f)) {}
  zelkor::Status run(zelkor::ActionContext& c) override { return fn(c); }
  std::function<zelkor::Status(zelkor::ActionContext&)> fn;
};

struct FnHook final : zelkor::Hook {
  explicit FnHook(std::function<zelkor::Status(zelkor::HookContext&)> f) : fn(std::move(f)) {}
  zelkor::Status run(zelkor::HookContext& c) override { return fn(c); }
  std::function<zelkor::Status(zelkor::HookContext&)> fn;
};

struct FnTimer final : zelkor::Timer {
  explicit FnTimer(std::function<zelkor::TimerNext(zelkor::HookContext&, zelkor::u64)> f)
      : fn(std::move(f)) {}
  zelkor::TimerNext fire(zelkor::HookContext& c, zelkor::u64 now) override { return fn(c, now); }
  std::function<zelkor::TimerNext(zelkor::HookContext&, zelkor::u64)> fn;
};

// An action that records each run's (first, now) and answers from a script;
// past the end of the script it succeeds.
struct Recorder {
  std::vector<std::pair<zelkor::u64, zelkor::u64>> runs;
};

inline zelkor::Action* recording_action(Recorder& rec, std::vector<zelkor::Status> script = {}) {
  auto index = std::make_shared<size_t>(0);
  return make<FnAction>([&rec, script, index](zelkor::ActionContext& c) -> zelkor::Status {
    rec.runs.emplace_back(c.first_ms, c.now_ms);
    size_t i = (*index)++;
    return i < script.size() ? script[i] : zelkor::Status::ok();
  });
}

// Log lines since the last call, without the debugger copy's "zelkor: ".
inline std::vector<std::string> take_log() {
  std::vector<std::string> out;
  for (std::string& line : fake_host::take_debug_lines()) {
    const std::string prefix = "zelkor: ";
    out.push_back(line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line);
  }
  return out;
}

inline std::string str(zelkor::Str s) { return std::string(s.data(), s.size()); }

// Menus that read nothing held at an opening, block nothing and show no
// notice: what the menu tests drive by hand.
inline void quiet_menus(zelkor::Menus& menus) {
  using namespace zelkor;
  static const InputSeams nothing_held = {
      [] { return true; }, [](const KeySet&, bool, KeySnapshot& keys) { keys = KeySnapshot{}; },
      [](const KeySnapshot*, bool, u64, PadSnapshot& pad) { pad = PadSnapshot{}; }};
  menus.input = &nothing_held;
  menus.seams.block_game_controls = [] {};
  menus.seams.show_notice = [](Str) { return false; };
}

}  // namespace runtime_test
