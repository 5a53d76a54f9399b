// The console's commands: one typed line is split into words, its first word
// names the command, and the command runs with the rest. A line that does not
// parse, or names no command, fails with the reason and changes nothing.
//
//   help                     the commands there are
//   mods                     the mods on the bus, alive or not
//   run {mod} {action}       any mod's action, queued through the bus
//   teleport {x} {y} {z}     the player utilities (zelkor/player_utilities.h)
//   invincible on|off
//   seat                     the nearest vehicle's first free seat
//   weapon {name}
//   outfit {name}
//   {command} {args...}      a command the mod registered (Registrar::register_command);
//                            numbers go as numbers, true and false as booleans
#pragma once

#include "zelkor-rt/bus/bus.h"
#include "zelkor/commands.h"

namespace zelkor {

// What the commands reach.
struct ConsoleWorld {
  Shared& shared;
  CommandTable& commands;  // the mod's registered commands
  BusMember& bus;          // not joined: the mod runs alone
  Str mod_id;              // this mod
  u64 now_ms;
};

struct ConsoleResult {
  String name;    // the command's word ("" for an empty line)
  Status status;  // failed: why
  String result;  // what it did, when it did not fail
};

ConsoleResult run_console_line(Str line, ConsoleWorld& world);

// "help, mods, run {mod} {action}, ..." with the mod's registered commands last.
String console_help(const CommandTable& commands);

// A command's reply as the console shows it: values joined with ", ".
String console_reply_text(const Vec<BusValue>& values);

}  // namespace zelkor
