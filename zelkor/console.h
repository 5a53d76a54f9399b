// The console: a menu page of the framework's own, opened by the action
// named by the translation "console.command" ("console" in English; no
// default key, `keys.console` binds one) and from the controller picker.
// Its first row opens the command line (the text prompt); below it the last
// results, newest first, then the lines typed before, each of which opens
// the command line with that line to run again or change. After a line
// runs, the page opens again with its result; the result is also logged
// ("console: {name}: {result}" or "console: {name} failed: {error}") and
// the notice box says "Console: done" or "Console: failed".
#pragma once

#include "zelkor/console_commands.h"
#include "zelkor/menu/menus.h"

namespace zelkor {

constexpr u32 CONSOLE_PAGE_ID = 0x434F4E53;  // "CONS"
constexpr usize CONSOLE_RESULTS_SHOWN = 5;   // last results on the page
constexpr usize CONSOLE_HISTORY = 10;        // lines typed before, newest first
constexpr Str CONSOLE_PROMPT_ROW = "> ";     // the command line's row

class Console {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Adds the console's host after the mod's menus and registers its opening
  // action (the translated "console.command" when it is an action name,
  // else "console"). The runtime's parts outlive the console.
  void install(Menus& menus, Registry& registry, ProblemList& problems, CommandTable& commands,
               BusMember& bus, Str mod_id);
  Str action() const { return action_; }
  u32 host_index() const { return host_; }
  bool installed() const { return installed_; }

  // The tick's step before the menus' frame: the page opens again after a
  // line ran (or the command line was cancelled).
  void frame(Menus& menus, Shared& shared, u64 now_ms);

  // Runs one line as the command line does: result kept, logged, told.
  void run_line(Str line, Shared& shared, u64 now_ms);

  // The page as it is shown now.
  MenuPage page() const;
  const Vec<String>& history() const { return history_; }

  // The command line asked for (from the page's rows).
  void ask_for_line(Shared& shared, Str initial);

 private:
  struct Shown {
    String name;
    bool ok;
    String text;  // the result, or the error's player-facing text
  };

  static Status on_answer(Console* console, HookContext& context, const Opt<String>& answer);

  bool installed_ = false;
  String action_;
  u32 host_ = 0;
  CommandTable* commands_ = nullptr;
  BusMember* bus_ = nullptr;
  String mod_id_;
  Vec<Shown> results_;   // newest first
  Vec<String> history_;  // newest first, no repeats
  bool reopen_ = false;
};

// "{name}: {result}" / "{name} failed: {error}" filled in.
String console_result_text(Str pattern, Str name, Str result_or_error);

}  // namespace zelkor
