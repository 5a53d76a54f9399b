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

// The pending prompt, kept in the host that shows it. Its page sits on the
// host's stack above `depth` pages (none for a prompt of its own, the open
// menu's pages for one shown over them); it ends by taking the stack back
// to them.
class TextPrompt : public MenuPrompt {
 public:
  ~TextPrompt() override { free_object(handler_); }

  // The prompt as it is shown; takes `handler`.
  void start(Str title, Str text, PromptHandler* handler, const PromptOptions& options,
             usize depth) {
    title_ = String(title);
    text_ = String(text);
    handler_ = handler;
    options_ = options;
    depth_ = depth;
  }

  void on_event(MenuContext&, const MenuEvent& event, MenuStack& stack) override {
    if (known_) return;
    switch (event.kind) {
      case MenuEventKind::SearchChanged:
        text_ = event.search;
        refresh_top(stack, text_prompt_page(title_, text_, options_));
        return;
      case MenuEventKind::Activated:
        if (event.row > 1) return;
        end(stack);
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
    end(stack);
    answer_.reset();
  }

  bool settle(MenuContext& context, MenuStack& stack) override {
    // Its page is still up (Back or Erase over a menu leaves the menu's).
    if (!known_ && stack.size() > depth_) return false;
    // Closed without an answer (the open binding, for example): nothing.
    PromptHandler* handler = handler_;
    handler_ = nullptr;
    answer_handler(handler, context.shared, context.now_ms, answer_);
    free_object(handler);
    return true;
  }

  bool path_keys() const override { return options_.path_keys; }

 protected:
  void end(MenuStack& stack) {
    while (stack.size() > depth_) stack.pop();
    known_ = true;
  }

  String title_;
  String text_;
  PromptHandler* handler_ = nullptr;
  PromptOptions options_;
  usize depth_ = 0;
  bool known_ = false;
  Opt<String> answer_;
};

// A prompt for a hotkey: the first key pressed with the modifiers held, as
// its binding text; Escape alone cancels.
class HotkeyPrompt final : public TextPrompt {
 public:
  bool reads_hotkeys() const override { return true; }
  void on_hotkey(MenuContext&, Hotkey hotkey, MenuStack& stack) override {
    if (known_) return;
    end(stack);
    if (hotkey == Hotkey{0, 0, 0, KEY_ESCAPE}) return;
    answer_ = format_key_binding(hotkey);
  }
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

MenuPage text_prompt_page(Str title, Str text, const PromptOptions& options) {
  Vec<MenuRow> rows;
  if (options.kind == PromptOptions::Kind::Hotkey) {
    rows.push(MenuRow::button(tr("prompt.press_hotkey")).set_value(text).set_description(
        tr("prompt.escape_cancels")));
    return MenuPage::make(HOTKEY_PROMPT_PAGE_ID, title, static_cast<Vec<MenuRow>&&>(rows));
  }
  rows.push(MenuRow::button(tr("prompt.ok")).set_value(text).set_description(tr("prompt.enter_accepts")));
  rows.push(MenuRow::button(tr("prompt.cancel")).set_description(tr("prompt.escape_cancels")));
  MenuPage page = MenuPage::make(PROMPT_PAGE_ID, title, static_cast<Vec<MenuRow>&&>(rows));
  page.with_search(text);
  page.search_limit = options.limit;
  page.path_keys = options.path_keys;
  return page;
}

void show_text_prompt(Menus& menus, PromptRequests& requests, Shared& shared, u64 now_ms) {
  if (requests.cancel_requested) {
    requests.cancel_requested = false;
    menus.cancel_prompt_request = true;
  }
  if (requests.empty() || menus.prompt_active) return;
  Opt<PromptRequest> request = requests.take();
  const PromptOptions& options = request->options;
  // The prompt lives in the first host, or over the open menu when it asks
  // to; a mod without menus gets a bare host.
  if (menus.size() == 0) menus.add_host(nullptr, "");
  MenuHost* open = menus.open_host();
  bool over = options.over_menu && open;
  MenuHost& host = over ? *open : menus.host(0);
  // Refused: the handler hears at once.
  const char* reason = !over && open         ? "the mod's menu is open"
                       : host.cannot_be_shown ? "the menu can't be shown"
                                              : nullptr;
  if (reason) {
    log_line(cat("text prompt `", request->title, "`: not shown, ", reason));
    answer_handler(request->handler, shared, now_ms, none);
    free_object(request->handler);
    return;
  }
  Str text = first_chars(request->initial_text, options.limit);
  MenuPage page = text_prompt_page(request->title, text, options);
  usize depth = 0;
  if (over) {
    // The menu's pages stay below; what is held now was read by the menu.
    depth = host.stack.size();
    push_page(host.stack, static_cast<MenuPage&&>(page));
    host.key_queue.clear();
  } else {
    // Shown as a menu opens; the host's frame blocks the game's controls.
    open_host_page(menus, host, static_cast<MenuPage&&>(page), now_ms);
  }
  free_object(host.prompt);
  TextPrompt* prompt = options.kind == PromptOptions::Kind::Hotkey ? alloc_object<HotkeyPrompt>()
                                                                   : alloc_object<TextPrompt>();
  prompt->start(request->title, text, request->handler, options, depth);
  host.prompt = prompt;
  host.pressed_hotkey.reset();
  menus.prompt_active = true;
}

}  // namespace zelkor
