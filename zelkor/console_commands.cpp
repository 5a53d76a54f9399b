/*
 * Turns one typed line into a result text or an error. The line is split into words, the built-in
 * commands are tried first, and a name that matches none of them goes to the mod's CommandTable
 * with its arguments converted by their spelling. A built-in therefore wins over a registered
 * command of the same name. The words are views into the line, so its text must stay alive for the
 * whole run.
 */
#include "zelkor/console_commands.h"

#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/number.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor/shared.h"

namespace zelkor {
namespace {

constexpr Str BUILT_IN_HELP =
    "help, mods, run {mod} {action}, teleport {x} {y} {z}, invincible on|off, seat, weapon {name}, "
    "outfit {name}";

// Splits at spaces and tabs only, with no quoting, so an argument cannot contain a space: "weapon
// long sword" gives three words and is answered with the usage text.
Vec<Str> words_of(Str line) {
  Vec<Str> words;
  usize at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    usize start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    // Trailing blanks leave at equal to start at the end of the line; without this test they would
    // add an empty word.
    if (at > start) words.push(line.slice(start, at - start));
  }
  return words;
}

Error usage(Str form) { return Error::invalid_argument(cat("use ", form)); }

Opt<i64> parse_integer(Str word) {
  bool negative = word.starts_with("-");
  // A negative number may have a magnitude one larger than a positive one: -9223372036854775808 is
  // accepted, while the same digits without the sign are not an integer.
  Opt<u64> digits = parse_digits(negative ? word.slice(1) : word, negative ? u64(I64_MAX) + 1 : u64(I64_MAX));
  if (!digits) return none;
  // The negation is done in unsigned arithmetic, because the magnitude of the lowest i64 does not
  // fit a positive i64. For -5, 0 - 5 wraps and converts to -5.
  return negative ? i64(0 - *digits) : i64(*digits);
}

// The order decides the type: 5 goes as an integer because that is tried before the float, 5.5 as
// a number, and a word that fits nothing as text. An integer too large for i64 gets its chance as
// a number.
BusValue argument_of(Str word) {
  if (word == "true") return BusValue::of_bool(true);
  if (word == "false") return BusValue::of_bool(false);
  if (Opt<i64> integer = parse_integer(word)) return BusValue::of_int(*integer);
  if (Opt<f64> number = parse_f64(word)) return BusValue::of_number(*number);
  return BusValue::of_text(word);
}

void append_number(String& out, f32 value) {
  // A reply may hold any number (an echoed 1e300 is an infinite float):
  // only one within the integer's range is converted to it.
  constexpr f32 WHOLE_LIMIT = 9.2e18f;
  constexpr f32 LARGEST = 3.4028235e38f;
  // NaN is the one value unequal to itself. It is caught first because the comparisons below are
  // false for it and would let it through to append_fixed. Of the ordinary values, 3 prints as "3"
  // and 2.5 as "2.50".
  if (value != value) out.append("nan");
  else if (value > LARGEST || value < -LARGEST) out.append(value > 0 ? "inf" : "-inf");
  // Whole numbers without decimals, others with two.
  else if (value > -WHOLE_LIMIT && value < WHOLE_LIMIT && f32(i64(value)) == value) append_i64(out, i64(value));
  else append_fixed(out, value, 2);
}

Result<String> mods_text(ConsoleWorld& w) {
  if (!w.bus.joined()) return cat(w.mod_id, " (this mod; the bus is not available)");
  Opt<Vec<BusModInfo>> mods = w.bus.mods(w.now_ms);
  if (!mods) return Error(ErrorKind::Busy);
  String out;
  for (const BusModInfo& mod : *mods) {
    if (!out.empty()) out.append(", ");
    out.append(mod.id);
    if (!mod.version.empty()) out.append(cat(" ", mod.version));
    out.append(mod.alive ? " (alive)" : " (gone)");
  }
  return out;
}

Result<String> run_action(ConsoleWorld& w, Str mod, Str action) {
  // The line may hold any bytes; a name is text, here as at the bus entry.
  if (!utf8_valid(action)) return Error::invalid_argument("the action name is not UTF-8 text");
  // This mod's own actions go straight into the local queue, with or without a bus. Without one,
  // another mod's name cannot be resolved and is refused. Success means only that the action was
  // queued, not that it has run.
  if (mod == w.mod_id || !w.bus.joined()) {
    if (mod != w.mod_id) return Error(ErrorKind::NoSuchExport);
    if (queue_push(action) != QueuePush::Queued) return Error(ErrorKind::Busy);
    return cat("queued `", action, "` in ", mod);
  }
  BusEntryFn entry = w.bus.entry_of(mod, w.now_ms);
  if (!entry) return Error(ErrorKind::NoSuchExport);
  // The entry function is given a reply buffer, but the outcome is taken from its return value
  // alone.
  u8 reply[16];
  u64 length = 0;
  BusEntryResult queued =
      entry(BusEntryKind::QueueAction, action.data(), action.size(), nullptr, 0, reply, sizeof reply, &length);
  if (queued == BusEntryResult::Busy) return Error(ErrorKind::Busy);
  // Every outcome other than Done and Busy is reported as a missing export.
  if (queued != BusEntryResult::Done) return Error(ErrorKind::NoSuchExport);
  return cat("queued `", action, "` in ", mod);
}

Result<f32> coordinate(Str word) {
  Opt<f32> value = parse_f32(word);
  if (!value) return usage("teleport {x} {y} {z}");
  return *value;
}

// Each built-in command: the result text, or why it failed.
Result<String> run_built_in(Str name, const Vec<Str>& args, ConsoleWorld& w, bool& found) {
  // Set before any name is compared and cleared only at the end, so a built-in that returns early
  // with an error still counts as found. Otherwise run_console_line would go on to look for a
  // registered command of that name.
  found = true;
  PlayerUtilities& player = w.shared.player;
  if (name == "help") return console_help(w.commands);
  if (name == "mods") {
    if (!args.empty()) return usage("mods");
    return mods_text(w);
  }
  if (name == "run") {
    if (args.size() != 2) return usage("run {mod} {action}");
    return run_action(w, args[0], args[1]);
  }
  if (name == "teleport") {
    if (args.size() != 3) return usage("teleport {x} {y} {z}");
    WorldPosition to;
    Result<f32> x = coordinate(args[0]), y = coordinate(args[1]), z = coordinate(args[2]);
    // The player is moved only after all three words have parsed; the first bad one in x, y, z
    // order ends the command.
    if (!x) return x.error();
    if (!y) return y.error();
    if (!z) return z.error();
    to = WorldPosition{*x, *y, *z};
    if (Status done = player.teleport(to, w.now_ms); !done) return done.error();
    // teleport can succeed with the move still pending, and the reply then says what it is waiting
    // for.
    return player.teleport_pending() ? cat("waiting for the ground below ", position_text(to))
                                      : String("done");
  }
  if (name == "invincible") {
    // The count is tested first, so args[0] is not read when the command has no argument.
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return usage("invincible on|off");
    if (Status done = player.set_invincible(args[0] == "on"); !done) return done.error();
    return String(args[0]);
  }
  if (name == "seat") {
    if (!args.empty()) return usage("seat");
    if (Status done = player.seat_in_nearest_vehicle(); !done) return done.error();
    return String("done");
  }
  if (name == "weapon") {
    if (args.size() != 1) return usage("weapon {name}");
    if (Status done = player.draw_weapon(args[0]); !done) return done.error();
    return String("done");
  }
  if (name == "outfit") {
    if (args.size() != 1) return usage("outfit {name}");
    if (Status done = player.request_outfit(args[0], w.now_ms); !done) return done.error();
    // As with teleport, success may mean the change is still under way, so the reply tells the two
    // cases apart.
    return player.outfit_pending() ? String("requested") : String("done");
  }
  found = false;
  return String();
}

}  // namespace

String console_help(const CommandTable& commands) {
  String out(BUILT_IN_HELP);
  // The built-in list is never empty, so each registered name can take a leading comma. The names
  // follow in the order they were added.
  for (usize i = 0; i < commands.size(); ++i) out.append(cat(", ", commands.name(i)));
  return out;
}

String console_reply_text(const Vec<BusValue>& values) {
  // A command that returns no values still gets a visible answer.
  if (values.empty()) return String("done");
  String out;
  for (const BusValue& value : values) {
    if (!out.empty()) out.append(", ");
    switch (value.tag) {
      case BusValueTag::Int: append_i64(out, value.integer); break;
      // Numbers are narrowed to f32 before printing, so they show no more than that precision.
      case BusValueTag::Number: append_number(out, f32(value.number())); break;
      case BusValueTag::Bool: out.append(value.boolean ? "true" : "false"); break;
      case BusValueTag::Text: out.append(value.text); break;
      case BusValueTag::Vector:
        out.append(position_text(WorldPosition{value.vector[0], value.vector[1], value.vector[2]}));
        break;
    }
  }
  return out;
}

ConsoleResult run_console_line(Str line, ConsoleWorld& w) {
  ConsoleResult out;
  Vec<Str> words = words_of(line);
  if (words.empty()) {
    out.status = Error::invalid_argument("an empty line; try help");
    return out;
  }
  out.name = String(words[0]);
  Vec<Str> args;
  for (usize i = 1; i < words.size(); ++i) args.push(words[i]);

  bool found = false;
  Result<String> built_in = run_built_in(words[0], args, w, found);
  if (found) {
    if (built_in) out.result = static_cast<String&&>(built_in.value());
    else out.status = built_in.error();
    return out;
  }
  // Only registered commands get converted arguments. The built-ins work on the raw words, so
  // "weapon 5" passes the text "5".
  Vec<BusValue> values;
  for (Str arg : args) values.push(argument_of(arg));
  ActionContext context{w.shared, w.now_ms, w.now_ms};
  CommandReply reply = w.commands.call(words[0], context, values);
  switch (reply.outcome) {
    case CommandOutcome::Done: out.result = console_reply_text(reply.values); break;
    // call fills reply.error only for Failed, so it must not be dereferenced in the other cases.
    case CommandOutcome::Failed: out.status = *reply.error; break;
    // The command is already running further up the call stack, and its entry is empty until that
    // run ends.
    case CommandOutcome::Busy: out.status = Error(ErrorKind::Busy); break;
    default: out.status = Error::invalid_argument("no such command; try help"); break;
  }
  return out;
}

}  // namespace zelkor
