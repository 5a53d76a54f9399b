// The texts of every error kind: the English log text, the translation key of
// the player-facing text, and the kind's name for the debug form.
#include "zelkor-rt/base/error.h"

#include "zelkor-rt/base/fmt.h"

namespace zelkor {

namespace {

struct KindTexts {
  const char* name;      // debug form
  const char* log_text;  // English, {what} for the detail
  const char* key;       // translation key of the localized text
};

// In ErrorKind order.
constexpr KindTexts KINDS[ERROR_KIND_COUNT] = {
    {"NotInGame", "not in game (no player yet)", "error.not_in_game"},
    {"EntityGone", "the entity no longer exists", "error.entity_gone"},
    {"UnknownModel", "the game has no such model", "error.unknown_model"},
    {"WrongModelKind", "wrong kind of model", "error.wrong_model_kind"},
    {"ModelStreaming", "the model is still streaming in", "error.model_streaming"},
    {"ModelNotLoaded", "the model did not stream in in time", "error.model_not_loaded"},
    {"UnknownWeapon", "the game has no such weapon", "error.unknown_weapon"},
    {"NoInventory", "the ped has no inventory", "error.no_inventory"},
    {"NotFound", "nothing found", "error.not_found"},
    {"InvalidArgument", "invalid argument: {what}", "error.invalid_argument"},
    {"Refused", "the game refused: {what}", "error.refused"},
    {"Unsupported", "not supported in this build yet: {what}", "error.unsupported"},
    {"Io", "file error: {what}", "error.io"},
    {"NoSuchExport", "no such mod or export (or the mod isn't running)", "error.no_such_export"},
    {"Busy", "the other mod is busy; try again", "error.busy"},
    {"Failed", "failed: {what}", "error.failed"},
    {"NotReady", "not ready yet", "error.not_ready"},
};
static_assert(u32(ErrorKind::NotReady) + 1 == ERROR_KIND_COUNT, "one row per kind");

const KindTexts& texts_of(ErrorKind kind) {
  u32 index = u32(kind);
  ZK_CHECK(index < ERROR_KIND_COUNT, "error kind out of range");
  return KINDS[index];
}

}  // namespace

String fill_what(Str pattern, Str what) { return fill_placeholder(pattern, "{what}", what); }

namespace {

// A double-quoted string with the escapes a reader of a debug dump expects.
void append_quoted(String& out, Str text) {
  out.push('"');
  for (char c : text) {
    u8 b = u8(c);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      case '\0': out.append("\\0"); break;
      default:
        if (b < 0x20 || b == 0x7f) {
          out.append("\\u{");
          append_hex(out, b);
          out.push('}');
        } else {
          out.push(c);
        }
    }
  }
  out.push('"');
}

}  // namespace

bool Error::has_detail() const { return error_kind_has_detail(kind_); }

Str Error::kind_name(ErrorKind kind) { return texts_of(kind).name; }

Str Error::translation_key(ErrorKind kind) { return texts_of(kind).key; }

String Error::log_text() const { return fill_what(texts_of(kind_).log_text, what_); }

String Error::debug_text() const {
  String out(kind_name(kind_));
  if (has_detail()) {
    out.push('(');
    append_quoted(out, what_);
    out.push(')');
  }
  return out;
}

}  // namespace zelkor
