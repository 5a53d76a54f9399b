// Text prompt requests: a mod asks the player for a line of text, and the
// answer (or nothing, when cancelled or refused) comes back to its handler
// exactly once. Requests are queued here and shown by the menus' next frame
// step (zelkor/text_prompt.h).
#pragma once

#include "zelkor/mod.h"

namespace zelkor {

class PromptHandler {
 public:
  virtual ~PromptHandler() = default;
  // The answer, or nothing. A failure is logged by the framework.
  virtual Status on_answer(HookContext& context, const Opt<String>& answer) = 0;
};

// The plain form (zelkor/mod.h), and the class that holds it.
using PromptFn = Callback<Status(HookContext&, const Opt<String>& answer)>;

class PromptOfFn final : public PromptHandler {
 public:
  explicit PromptOfFn(PromptFn fn) : fn_(fn) {}
  Status on_answer(HookContext& context, const Opt<String>& answer) override {
    return fn_(context, answer);
  }

 private:
  PromptFn fn_;
};

// How a prompt asks. The defaults are the plain text prompt: a line of 40
// characters in a prompt of its own, refused while a menu is open.
struct PromptOptions {
  enum class Kind : u8 {
    Text,    // a line of text
    Hotkey,  // the next key or combination pressed, answered as its binding text ("Ctrl+F5")
  };
  Kind kind = Kind::Text;
  usize limit = 40;        // characters the line holds (the initial text is cut to it)
  bool path_keys = false;  // the keyboard also types \ : and % (folders, file names)
  bool over_menu = false;  // shown over the open menu, whose page is back (built again) after it
};

struct PromptRequest {
  String title;
  String initial_text;
  PromptHandler* handler;  // owned
  PromptOptions options;
};

class PromptRequests {
 public:
  PromptRequests() = default;
  ~PromptRequests();
  PromptRequests(const PromptRequests&) = delete;
  PromptRequests& operator=(const PromptRequests&) = delete;

  // Takes the handler.
  void request(Str title, Str initial_text, PromptHandler* handler,
               const PromptOptions& options = PromptOptions());
  // The oldest request, taken out of the queue.
  Opt<PromptRequest> take();
  bool empty() const { return queue_.empty(); }

  bool cancel_requested = false;  // the mod asked to cancel the pending prompt

 private:
  Vec<PromptRequest> queue_;
};

}  // namespace zelkor
