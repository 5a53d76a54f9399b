// What a mod offers the bus beyond its exports: the commands other mods call
// through its entry function, and the handlers of the events they post. A
// command is taken out of its entry for the duration of its call, so a
// nested call of the same command finds it missing and is answered Busy.
#pragma once

#include "zelkor-rt/entry/lifecycle.h"
#include "zelkor/mod.h"

namespace zelkor {

class CommandTable {
 public:
  CommandTable() = default;
  ~CommandTable();
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  // False (and the command freed) when the name is taken or empty.
  bool add(Str name, BusCommand* command);
  usize size() const { return entries_.size(); }
  Str name(usize index) const { return entries_[index].name; }
  // Finds the command by exact name and runs it.
  CommandReply call(Str name, ActionContext& context, const Vec<BusValue>& args);

 private:
  struct Entry {
    String name;
    BusCommand* command;  // owned; null while it runs
  };
  Vec<Entry> entries_;
};

// The mod's event handlers, owned, in registration order.
class EventHandlers {
 public:
  EventHandlers() = default;
  ~EventHandlers();
  EventHandlers(const EventHandlers&) = delete;
  EventHandlers& operator=(const EventHandlers&) = delete;

  void add(BusEventHandler* handler) { handlers_.push(handler); }
  bool empty() const { return handlers_.empty(); }
  // Every handler for one event; a failure is logged as
  // "event `{name}` handler failed: {error}".
  void deliver(HookContext& context, const BusEventView& event);

 private:
  Vec<BusEventHandler*> handlers_;
};

}  // namespace zelkor
