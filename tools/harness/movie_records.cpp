// The fake movie store's steps by name, and its records as text and JSON.
#include <cstdio>

#include "tools/harness/fake_game.h"

namespace zk_harness {

// Each row holds a step, its name, the answers it takes and what a failure of it means. The last
// text is empty for the steps that have no "fail" answer. The table is built once, on the first
// call, and callers share it by reference.
const std::vector<MovieStepInfo>& movie_steps() {
  static const std::vector<MovieStepInfo> steps = {
      {MovieStep::Store, "store", "ok|fail", "the store's type marker is wrong"},
      {MovieStep::Ui, "ui", "ok|fail", "the store has no UI object"},
      {MovieStep::Slots, "slots", "ok|fail", "every movie slot is taken"},
      {MovieStep::Loader, "loader", "ok|fail", "the store has no movie loader"},
      {MovieStep::Load, "load", "ok|fail", "the loader refuses the bytes"},
      {MovieStep::Slot, "slot", "ok|fail", "taking a slot finds none"},
      {MovieStep::Instance, "instance", "ok|fail", "no instance is made (out of memory)"},
      {MovieStep::Scene, "scene", "ok|fail|no-memory", "the scene is refused"},
      {MovieStep::Ready, "ready", "ok|not-ready", ""},
      {MovieStep::Attach, "attach", "ok|not-ready|no-memory", ""},
      {MovieStep::Call, "call", "ok|not-ready|fail", "root calls are refused"},
  };
  return steps;
}

namespace {
// These words must stay the same as those in the answers column of movie_steps(), since
// movie_step_takes() compares the two as text and parse_movie_answer() reads the same words back.
const char* answer_name(MovieAnswer a) {
  switch (a) {
    case MovieAnswer::Ok: return "ok";
    case MovieAnswer::NotReady: return "not-ready";
    case MovieAnswer::Fail: return "fail";
    case MovieAnswer::NoMemory: return "no-memory";
  }
  // Reached only by a value outside the enum. The empty name matches no list in the table and so
  // is refused.
  return "";
}

// Escapes only the quote character the caller encloses the text in, so a double quote stays bare
// in movie_call_text() and a single quote stays bare in the JSON. Bytes from 0x80 up pass through
// unchanged, which keeps UTF-8 text whole.
void escape_into(std::string& out, const std::string& text, char quote) {
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fall
  // into the control character branch below.
  for (unsigned char c : text) {
    if (c == '\\' || c == quote) {
      out.push_back('\\');
      out.push_back(char(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\u%04x", c);
      out += hex;
    } else {
      out.push_back(char(c));
    }
  }
}

// Seventeen significant digits are enough to read back exactly the same double; the price is that
// 0.1 prints as 0.10000000000000001.
std::string number_text(double d) {
  char text[40];
  std::snprintf(text, sizeof(text), "%.17g", d);
  return text;
}
}  // namespace

bool movie_step_takes(MovieStep step, MovieAnswer answer) {
  for (const MovieStepInfo& info : movie_steps()) {
    if (info.step != step) continue;
    // Bars on both ends make the search match whole words only: "ok|fail" becomes "|ok|fail|", in
    // which "|fail|" is found and "|not-ready|" is not.
    std::string allowed = std::string("|") + info.answers + "|";
    return allowed.find(std::string("|") + answer_name(answer) + "|") != std::string::npos;
  }
  return false;
}

// On an unknown word, out keeps its former value.
bool parse_movie_answer(const std::string& word, MovieAnswer& out) {
  for (MovieAnswer a : {MovieAnswer::Ok, MovieAnswer::NotReady, MovieAnswer::Fail, MovieAnswer::NoMemory})
    if (word == answer_name(a)) return out = a, true;
  return false;
}

// Writes a call the way it might be typed, with suffixes that keep the number kinds apart: an I32
// of 3 is 3, a U32 is 3u and a double is 3d, so a mod passing the wrong kind shows up in a text
// comparison.
std::string movie_call_text(const MovieRootCall& call) {
  std::string out = call.function + "(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    const MovieValue& v = call.args[i];
    if (i) out += ", ";
    switch (v.kind) {
      case zelkor::game::MOVIE_VALUE_NULL: out += "null"; break;
      case zelkor::game::MOVIE_VALUE_BOOL: out += v.integer ? "true" : "false"; break;
      case zelkor::game::MOVIE_VALUE_I32: out += std::to_string(v.integer); break;
      case zelkor::game::MOVIE_VALUE_U32: out += std::to_string(v.integer) + "u"; break;
      case zelkor::game::MOVIE_VALUE_DOUBLE: out += number_text(v.number) + "d"; break;
      case zelkor::game::MOVIE_VALUE_STRING:
        out += "'";
        escape_into(out, v.text, '\'');
        out += "'";
        break;
      default: out += "kind" + std::to_string(v.kind) + "?";
    }
  }
  return out + ")";
}

// One object per line, in the order the calls were made. With no calls the result is still a valid
// empty array.
std::string movie_calls_json(const std::vector<MovieRootCall>& calls) {
  std::string out = "[";
  for (size_t n = 0; n < calls.size(); ++n) {
    const MovieRootCall& c = calls[n];
    out += n ? ",\n " : "\n ";
    out += "{\"movie\": \"";
    escape_into(out, c.movie, '"');
    out += "\", \"scene_id\": " + std::to_string(c.scene_id) + ", \"function\": \"";
    escape_into(out, c.function, '"');
    // The outcome goes in without escaping because invoke() sets it to one of three fixed phrases
    // that need none.
    out += "\", \"outcome\": \"" + c.outcome + "\", \"clock_ms\": " + std::to_string(c.clock_ms) + ", \"args\": [";
    for (size_t i = 0; i < c.args.size(); ++i) {
      const MovieValue& v = c.args[i];
      if (i) out += ", ";
      switch (v.kind) {
        case zelkor::game::MOVIE_VALUE_BOOL: out += std::string("{\"type\": \"bool\", \"value\": ") + (v.integer ? "true" : "false") + "}"; break;
        case zelkor::game::MOVIE_VALUE_I32: out += "{\"type\": \"i32\", \"value\": " + std::to_string(v.integer) + "}"; break;
        case zelkor::game::MOVIE_VALUE_U32: out += "{\"type\": \"u32\", \"value\": " + std::to_string(v.integer) + "}"; break;
        case zelkor::game::MOVIE_VALUE_DOUBLE: out += "{\"type\": \"double\", \"value\": " + number_text(v.number) + "}"; break;
        case zelkor::game::MOVIE_VALUE_STRING:
          out += "{\"type\": \"string\", \"value\": \"";
          escape_into(out, v.text, '"');
          out += "\"}";
          break;
        // Kinds without a case of their own also end up as null here, whereas movie_call_text()
        // prints their number.
        default: out += "{\"type\": \"null\", \"value\": null}";
      }
    }
    out += "]}";
  }
  return out + "\n]\n";
}

}  // namespace zk_harness
