/*
 * Runs a mod's registered commands by name and hands bus events to its handlers, timing each run
 * in the profiler. Both containers own the raw pointers they hold and free them when destroyed. A
 * failed command is carried back to the caller in the reply, while a failed handler is logged and
 * the next one still gets the event.
 */
#include "zelkor/commands.h"

#include "zelkor-rt/log.h"
#include "zelkor/shared.h"

namespace zelkor {

CommandTable::~CommandTable() {
  for (Entry& entry : entries_) free_object(entry.command);
}

bool CommandTable::add(Str name, BusCommand* command) {
  bool taken = name.empty() || entries_.any([name](const Entry& e) { return e.name == name; });
  if (taken) {
    // Ownership passes in on both outcomes, so the caller must not touch the pointer after a false
    // return.
    free_object(command);
    return false;
  }
  entries_.push(Entry{String(name), command});
  return true;
}

CommandReply CommandTable::call(Str name, ActionContext& context, const Vec<BusValue>& args) {
  CommandReply reply;
  // add refuses a taken name, so the first match is the only one.
  for (usize i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name != name) continue;
    BusCommand* command = entries_[i].command;
    if (command == nullptr) {
      reply.outcome = CommandOutcome::Busy;
      return reply;
    }
    entries_[i].command = nullptr;
    Profiler& profile = context.shared.profile;
    ProfileMark mark = profile.start();
    Result<Vec<BusValue>> result = command->run(context, args);
    profile.stop(mark, "command:", name);
    // The table may have grown during the call; the index still names the entry.
    entries_[i].command = command;
    if (result) {
      reply.outcome = CommandOutcome::Done;
      reply.values = static_cast<Vec<BusValue>&&>(result.value());
    } else {
      reply.outcome = CommandOutcome::Failed;
      // The reply carries the failure both as log text and as the error itself; the console takes
      // the error, to build its localized message.
      reply.failure = result.error().log_text();
      reply.error = result.error();
    }
    return reply;
  }
  reply.outcome = CommandOutcome::NoSuchCommand;
  return reply;
}

EventHandlers::~EventHandlers() {
  for (BusEventHandler* handler : handlers_) free_object(handler);
}

void EventHandlers::deliver(HookContext& context, const BusEventView& event) {
  Profiler& profile = context.shared.profile;
  for (BusEventHandler* handler : handlers_) {
    ProfileMark mark = profile.start();
    Status status = handler->on_event(context, event);
    profile.stop(mark, "event:", event.name);
    if (!status)
      log_line(cat("event `", event.name, "` handler failed: ", status.error().log_text()));
  }
}

}  // namespace zelkor
