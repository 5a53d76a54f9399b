/*
 * Drives the console page and its command line as a loop. Choosing a row clears the menus and
 * requests a text prompt, the answer runs through run_console_line, and a flag makes a later frame
 * open the page again with the result. Console holds the results and the history, while
 * ConsoleCallbacks only turns row ids into requests to it. install must come first, because
 * running a line dereferences the command table and bus pointers stored there.
 */
#include "zelkor/console.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/log.h"
#include "zelkor/error.h"
#include "zelkor/i18n/translations.h"
#include "zelkor/shared.h"

namespace zelkor {
namespace {

constexpr Str FALLBACK_ACTION = "console";

class ConsoleCallbacks final : public MenuCallbacks {
 public:
  explicit ConsoleCallbacks(Console& console) : console_(console) {
    // The page builder keeps the console's address, so the console must stay in place and outlive
    // these callbacks.
    pages.add(CONSOLE_PAGE_ID, MenuPageBuilder::bind(build, &console_));
  }

  Status on_event(MenuContext& context, const MenuEvent& event, MenuStack& stack) override {
    if (event.kind != MenuEventKind::Activated) return Status::ok();
    const MenuRow* row = chosen_row(stack, event);
    if (!row) return Status::ok();
    // The command line, empty or with a line typed before; the page closes
    // for it (a text prompt is shown only while no menu is open).
    Str initial;
    // History ids count up from HISTORY_ROW, so id 0x102 is history_[2]. The size test keeps an id
    // beyond the list from being used as an index.
    if (row->id >= HISTORY_ROW && row->id - HISTORY_ROW < console_.history().size())
      initial = console_.history()[row->id - HISTORY_ROW];
    else if (row->id != LINE_ROW)
      return Status::ok();
    stack.clear();
    console_.ask_for_line(context.shared, initial);
    return Status::ok();
  }

  static constexpr u32 LINE_ROW = 1;
  static constexpr u32 HISTORY_ROW = 0x100;

 private:
  static MenuPage build(Console* console, MenuBuild&) { return console->page(); }
  Console& console_;
};

}  // namespace

// The one text is offered for both placeholders, as a pattern uses either {result} or {error}.
// "{name}: {result}" with seat and done becomes "seat: done".
String console_result_text(Str pattern, Str name, Str result_or_error) {
  String named = fill_placeholder(pattern, "{name}", name);
  return fill_placeholder(fill_placeholder(named, "{result}", result_or_error), "{error}", result_or_error);
}

void Console::install(Menus& menus, Registry& registry, ProblemList& problems, CommandTable& commands,
                      BusMember& bus, Str mod_id) {
  Str translated = tr("console.command");
  action_ = String(valid_action_name(translated) ? translated : FALLBACK_ACTION);
  // Read before add_host appends the console's host: with three menus present the index is 3, and
  // reading it afterwards would give 4.
  host_ = u32(menus.size());
  commands_ = &commands;
  bus_ = &bus;
  mod_id_ = String(mod_id);
  menus.add_host(alloc_object<ConsoleCallbacks>(*this), action_);
  registry.register_menu_action(action_, host_, problems);
  installed_ = true;
}

MenuPage Console::page() const {
  Vec<MenuRow> rows;
  rows.push(MenuRow::button(CONSOLE_PROMPT_ROW).with_id(ConsoleCallbacks::LINE_ROW));
  for (const Shown& shown : results_) {
    // The pattern is translated on each page build, but shown.text was fixed when the line ran.
    String text = console_result_text(tr(shown.ok ? "console.result" : "console.result_failed"), shown.name,
                                      shown.text);
    rows.push(MenuRow::button(text));
  }
  for (usize i = 0; i < history_.size(); ++i)
    rows.push(MenuRow::button(cat(CONSOLE_PROMPT_ROW, history_[i])).with_id(ConsoleCallbacks::HISTORY_ROW + u32(i)));
  return MenuPage::make(CONSOLE_PAGE_ID, tr("console.title"), static_cast<Vec<MenuRow>&&>(rows));
}

void Console::ask_for_line(Shared& shared, Str initial) {
  shared.request_text_prompt(
      tr("console.title"), initial,
      PromptFn::bind(on_answer, this));
}

Status Console::on_answer(Console* console, HookContext& context, const Opt<String>& answer) {
  // A cancelled prompt or a blank answer runs nothing and leaves results and history as they were.
  if (answer && !answer->view().trim().empty())
    console->run_line(answer->view().trim(), context.shared, context.now_ms);
  // Back to the page, with the result on it (also after Escape).
  console->reopen_ = true;
  return Status::ok();
}

void Console::run_line(Str line, Shared& shared, u64 now_ms) {
  ConsoleWorld world{shared, *commands_, *bus_, mod_id_, now_ms};
  ConsoleResult result = run_console_line(line, world);
  bool ok = result.status.is_ok();
  // The page keeps the localized error text; the log line below uses the error's log text instead.
  Shown shown{result.name, ok, ok ? result.result : localized_text(result.status.error())};
  log_line(ok ? cat("console: ", console_result_text("{name}: {result}", result.name, result.result))
              : cat("console: ", console_result_text("{name} failed: {error}", result.name,
                                                     result.status.error().log_text())));
  results_.insert(0, static_cast<Shown&&>(shown));
  if (results_.size() > CONSOLE_RESULTS_SHOWN) results_.pop();
  // Dropping the earlier copy first moves a repeated line to the front: c, b, a followed by a
  // becomes a, c, b. The line must not be a view of a history entry, whose text would go away
  // before the copy is made.
  history_.remove_if([line](const String& earlier) { return earlier == line; });
  history_.insert(0, String(line));
  if (history_.size() > CONSOLE_HISTORY) history_.pop();
  notice_show(tr(ok ? "console.done" : "console.failed"));
}

void Console::frame(Menus& menus, Shared& shared, u64 now_ms) {
  // While a prompt or menu is open the flag stays set, so the reopening is postponed to a later
  // frame and not lost.
  if (!reopen_ || menus.prompt_active || menus.any_open()) return;
  reopen_ = false;
  open_menu(menus, host_, shared, now_ms);
}

}  // namespace zelkor
