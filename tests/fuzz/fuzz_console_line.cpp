// Any bytes as a line typed into the console, run against a faked player and
// a mod with one registered command that echoes its arguments: no crash or
// undefined behaviour whatever the words (numbers past what a float holds
// included); the result is named by the line's first word; a line of UTF-8
// text gives a result or error of UTF-8 text; a line that fails queues no
// action, and `run` queues only a name of UTF-8 text; a teleport places the
// player only at a finite position.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/fake_host.h"
#include "tests/support/fake_player_game.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/entry/lifecycle.h"
#include "zelkor/console_commands.h"
#include "zelkor/shared.h"

using namespace zelkor;
using namespace fake_player;

namespace {

constexpr Str OWN_ID = "zelkor-fuzz-console";

struct Echo final : BusCommand {
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>& args) override {
    Vec<BusValue> out;
    for (const BusValue& a : args) out.push(a);
    return out;
  }
};

FakePlayerGame* g_game;
Shared* g_shared;
CommandTable* g_commands;
BusMember* g_bus;  // never joined: the mod runs alone

Str first_word(Str line) {
  usize at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  usize end = at;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
  return line.slice(at, end - at);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  g_game = new FakePlayerGame();
  g = g_game;
  g_shared = new Shared();
  g_shared->player.seams = fake_seams();
  g_commands = new CommandTable();
  g_commands->add("echo", alloc_object<Echo>());
  g_bus = new BusMember();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str line(reinterpret_cast<const char*>(data), size);
  *g_game = FakePlayerGame();
  (void)take_queued_actions();
  ConsoleWorld world{*g_shared, *g_commands, *g_bus, OWN_ID, 1000};
  ConsoleResult result = run_console_line(line, world);
  if (result.name != first_word(line)) abort();
  bool ok = result.status.is_ok();
  String text = ok ? static_cast<String&&>(result.result) : String(result.status.error().log_text());
  if (utf8_valid(line) && !utf8_valid(text)) abort();
  Vec<String> queued = take_queued_actions();
  if (!ok && !queued.empty()) abort();
  if (queued.size() > 1) abort();
  for (const String& name : queued)
    if (!utf8_valid(name) || result.name != Str("run")) abort();
  if (!std::isfinite(g_game->at.x) || !std::isfinite(g_game->at.y) || !std::isfinite(g_game->at.z)) abort();
  (void)fake_host::take_debug_lines();
  return 0;
}
