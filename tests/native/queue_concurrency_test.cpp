// zelkor_queue_action from four threads while the game's thread keeps
// calling the hook: every accepted known name runs no later than the first
// tick that starts after its call returned, runs never outnumber accepted
// calls, and every accepted unknown name is reported once (by name, or in
// the count of a tick's line for the names past its twentieth). Each caller
// lets a tick take its names after every 200 calls, so the queue never
// holds its 1,024 and no call is refused for that.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_mod.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

constexpr int KNOWN = 8;
constexpr int UNKNOWN = 4;
constexpr int CALLERS = 4;
constexpr int CALLS_PER_THREAD = 10000;
constexpr int CALLS_BETWEEN_TAKES = 200;  // CALLERS of these stay below ACTION_QUEUE_LIMIT
static_assert(CALLERS * CALLS_BETWEEN_TAKES < int(ACTION_QUEUE_LIMIT), "never a full queue");

std::atomic<u64> g_ticks{0};     // ticks started (incremented inside the busy flag)
std::vector<u64> g_runs[KNOWN];  // tick number of every run, per action
Runtime* g_runtime = nullptr;

void no_keys(const KeySet&, bool, KeySnapshot& keys) { keys = KeySnapshot{}; }

void declare(Registrar& r) {
  for (int i = 0; i < KNOWN; ++i) {
    r.register_action(("k" + std::to_string(i)).c_str(), Vec<Hotkey>(),
                      make<FnAction>([i](ActionContext&) {
                        g_runs[i].push_back(g_ticks.load());
                        return Status::ok();
                      }));
  }
}
const ModDefinition STRESS_MOD = {{"zelkor-stress", "1", "Zelkor Community", "stress"}, 0, declare};

Runtime* start(StartMode mode, u32 thread) {
  g_runtime = start_runtime(STRESS_MOD, mode, thread);
  if (g_runtime) g_runtime->seams.input.read_keys = no_keys;
  return g_runtime;
}
void tick(Runtime* runtime, u64 now) {
  g_ticks.fetch_add(1);
  runtime_tick(runtime, now);
}
const EntrySeams CALLS = {start, tick, runtime_has_action, runtime_shutdown};

struct Call {
  int name;     // 0..KNOWN-1 known, KNOWN.. unknown
  u64 before;   // ticks started before the call
  u64 after;    // ticks started when it returned
  i32 result;
};

TEST(QueueConcurrency, FourThreadsQueueWhileTheHookTicks) {
  std::string pattern = testing::TempDir() + "zk-queue-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  char old_cwd[4096];
  ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
  ASSERT_EQ(chdir(pattern.c_str()), 0);
  fake_host::use_real_clock();
  // Thousands of log lines: the debugger copy is enough.
  const char settings[] = "log_file = false\n";
  mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
  mem_copy(ZELKOR_LINK.embedded_config, settings, sizeof settings - 1);
  fake_host::fresh_load();
  entry_seams() = CALLS;
  g_ticks = 0;
  for (auto& runs : g_runs) runs.clear();

  zelkor_input_hook_step();  // the start-up, on this ("the game's") thread
  ASSERT_NE(g_runtime, nullptr);
  take_log();

  std::atomic<int> callers_left{CALLERS};
  std::vector<Call> calls[CALLERS];
  std::vector<std::thread> threads;
  for (int t = 0; t < CALLERS; ++t) {
    threads.emplace_back([t, &calls, &callers_left] {
      unsigned seed = 12345u + unsigned(t);
      calls[t].reserve(CALLS_PER_THREAD);
      for (int i = 0; i < CALLS_PER_THREAD; ++i) {
        seed = seed * 1103515245u + 12345u;
        int name = int((seed >> 16) % (KNOWN + UNKNOWN));
        std::string text = name < KNOWN ? "k" + std::to_string(name) : "u" + std::to_string(name);
        Call c{name, g_ticks.load(), 0, 0};
        c.result = zelkor_queue_action(text.data(), text.size());
        c.after = g_ticks.load();
        calls[t].push_back(c);
        if (i % 100 == 99) usleep(1000);  // spread the calls over many ticks
        if (i % CALLS_BETWEEN_TAKES == CALLS_BETWEEN_TAKES - 1) {
          // A tick that starts after this call took every name queued so far.
          u64 started = g_ticks.load();
          while (g_ticks.load() < started + 2) std::this_thread::yield();
        }
      }
      callers_left.fetch_sub(1);
    });
  }
  while (callers_left.load() > 0) zelkor_input_hook_step();
  for (std::thread& th : threads) th.join();
  // The first tick that starts after the last call returned.
  for (int i = 0; i < 2; ++i) zelkor_input_hook_step();

  u64 accepted[KNOWN] = {};
  u64 accepted_unknown = 0, refused_unknown = 0;
  for (auto& list : calls) {
    for (const Call& c : list) {
      if (c.name >= KNOWN) {
        ASSERT_TRUE(c.result == 0 || c.result == -1) << c.result;
        (c.result == 0 ? accepted_unknown : refused_unknown)++;
        continue;
      }
      ASSERT_EQ(c.result, 0);
      ++accepted[c.name];
      const std::vector<u64>& runs = g_runs[c.name];
      auto it = std::lower_bound(runs.begin(), runs.end(), c.before);
      ASSERT_TRUE(it != runs.end() && *it <= c.after + 1)
          << "k" << c.name << " called during ticks " << c.before << ".." << c.after;
    }
  }
  for (int i = 0; i < KNOWN; ++i) {
    EXPECT_LE(g_runs[i].size(), accepted[i]);
    EXPECT_GT(g_runs[i].size(), 0u);
  }
  u64 reported = 0;
  const std::string more = "\u2026 and ", more_end = " more unknown action name(s)";
  for (const std::string& line : take_log()) {
    if (line.rfind("no action `u", 0) == 0) ++reported;
    if (line.rfind(more, 0) == 0 && line.size() > more.size() + more_end.size() &&
        line.compare(line.size() - more_end.size(), more_end.size(), more_end) == 0)
      reported += std::stoull(line.substr(more.size()));
  }
  EXPECT_EQ(reported, accepted_unknown);
  EXPECT_EQ(accepted_unknown + refused_unknown + accepted[0] + accepted[1] + accepted[2] +
                accepted[3] + accepted[4] + accepted[5] + accepted[6] + accepted[7],
            u64(CALLERS * CALLS_PER_THREAD));

  EXPECT_EQ(zelkor_unload(), 0);
  fake_host::fresh_load();  // the real runtime's seams again
  free_object(g_runtime);
  g_runtime = nullptr;
  log_open(nullptr);
  mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
  ASSERT_EQ(chdir(old_cwd), 0);
  std::string cmd = "rm -rf '" + pattern + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
}

}  // namespace
