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

struct PromptRequest {
  String title;
  String initial_text;
  PromptHandler* handler;  // owned
};

class PromptRequests {
 public:
  PromptRequests() = default;
  ~PromptRequests();
  PromptRequests(const PromptRequests&) = delete;
  PromptRequests& operator=(const PromptRequests&) = delete;

  // Takes the handler.
  void request(Str title, Str initial_text, PromptHandler* handler);
  // The oldest request, taken out of the queue.
  Opt<PromptRequest> take();
  bool empty() const { return queue_.empty(); }

  bool cancel_requested = false;  // the mod asked to cancel the pending prompt

 private:
  Vec<PromptRequest> queue_;
};

}  // namespace zelkor
