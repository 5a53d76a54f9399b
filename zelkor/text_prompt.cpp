#include "zelkor/text_prompt.h"

#include "zelkor-rt/log.h"
#include "zelkor/i18n/translations.h"
#include "zelkor/shared.h"

namespace zelkor {

namespace {

void answer_handler(PromptHandler* handler, Shared& shared, u64 now_ms, const Opt<String>& answer) {
  if (!handler) return;
  HookContext context{shared, now_ms};
  Status status = handler->on_answer(context, answer);
  if (!status) log_line(cat("text prompt: the answer's handler failed: ", status.error().log_text()));
}

// The pending prompt, kept in the host that shows it.
class TextPrompt final : public MenuPrompt {
 public:
  ~TextPrompt() override { free_object(handler_); }

  // The prompt as it is shown; takes `handler`.
  void start(Str title, Str text, PromptHandler* handler) {
    title_ = String(title);
    text_ = String(text);
    handler_ = handler;
  }

  void on_event(MenuContext&, const MenuEvent& event, MenuStack& stack) override {
    if (known_) return;
    switch (event.kind) {
      case MenuEventKind::SearchChanged:
        text_ = event.search;
        refresh_top(stack, text_prompt_page(title_, text_));
        return;
      case MenuEventKind::Activated:
        if (event.row > 1) return;
        stack.clear();
        known_ = true;
        if (event.row == 0) answer_ = text_;
        return;
      case MenuEventKind::MenuClosed:
        known_ = true;
        return;
      default:
        return;
    }
  }

  void cancel(MenuContext&, MenuStack& stack) override {
    stack.clear();
    known_ = true;
    answer_.reset();
  }

  bool settle(MenuContext& context, MenuStack& stack) override {
    if (!known_ && !stack.empty()) return false;
    // Closed without an answer (the open binding, for example): nothing.
    PromptHandler* handler = handler_;
    handler_ = nullptr;
    answer_handler(handler, context.shared, context.now_ms, answer_);
    free_object(handler);
    return true;
  }

 private:
  String title_;
  String text_;
  PromptHandler* handler_ = nullptr;
  bool known_ = false;
  Opt<String> answer_;
};

}  // namespace

Str first_chars(Str text, usize limit) {
  usize chars = 0;
  for (usize i = 0; i < text.size(); ++i) {
    if ((u8(text.data()[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (chars == limit) return text.prefix(i);
    ++chars;
  }
  return text;
}

MenuPage text_prompt_page(Str title, Str text) {
  Vec<MenuRow> rows;
  rows.push(MenuRow::button(tr("prompt.ok")).set_value(text).set_description(tr("prompt.enter_accepts")));
  rows.push(MenuRow::button(tr("prompt.cancel")).set_description(tr("prompt.escape_cancels")));
  MenuPage page = MenuPage::make(PROMPT_PAGE_ID, title, static_cast<Vec<MenuRow>&&>(rows));
  page.with_search(text);
  return page;
}

void show_text_prompt(Menus& menus, PromptRequests& requests, Shared& shared, u64 now_ms) {
  if (requests.cancel_requested) {
    requests.cancel_requested = false;
    menus.cancel_prompt_request = true;
  }
  if (requests.empty() || menus.prompt_active) return;
  Opt<PromptRequest> request = requests.take();
  // The prompt lives in the first host; a mod without menus gets a bare one.
  if (menus.size() == 0) menus.add_host(nullptr, "");
  MenuHost& host = menus.host(0);
  // Refused: the handler hears at once.
  const char* reason = menus.any_open() ? "the mod's menu is open"
                       : host.cannot_be_shown ? "the menu can't be shown" : nullptr;
  if (reason) {
    log_line(cat("text prompt `", request->title, "`: not shown, ", reason));
    answer_handler(request->handler, shared, now_ms, none);
    free_object(request->handler);
    return;
  }
  // Shown as a menu opens; the host's frame blocks the game's controls.
  Str text = first_chars(request->initial_text, MENU_SEARCH_LIMIT);
  open_host_page(menus, host, text_prompt_page(request->title, text), now_ms);
  free_object(host.prompt);
  TextPrompt* prompt = alloc_object<TextPrompt>();
  prompt->start(request->title, text, request->handler);
  host.prompt = prompt;
  menus.prompt_active = true;
}

}  // namespace zelkor
