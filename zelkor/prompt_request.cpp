/*
 * Holds prompt requests first in, first out; the queue owns their handlers and its destructor
 * frees those still waiting, while take passes that ownership to the caller.
 */
#include "zelkor/prompt_request.h"

namespace zelkor {

PromptRequests::~PromptRequests() {
  for (PromptRequest& r : queue_) free_object(r.handler);
}

void PromptRequests::request(Str title, Str initial_text, PromptHandler* handler,
                             const PromptOptions& options) {
  queue_.push(PromptRequest{String(title), String(initial_text), handler, options});
}

Opt<PromptRequest> PromptRequests::take() {
  if (queue_.empty()) return none;
  PromptRequest first = static_cast<PromptRequest&&>(queue_[0]);
  queue_.remove_front(1);
  return first;
}

}  // namespace zelkor
