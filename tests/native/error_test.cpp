// The renderings of every error kind (log and debug texts exactly, the
// player-facing text by its properties), and the translation lookup.
#include <gtest/gtest.h>

#include <string>

#include "zelkor/error.h"
#include "zelkor/i18n/translations.h"

using namespace zelkor;

namespace {

// The two overloads cover owned and borrowed text. Both copy by length, so a zero byte inside a
// text survives into the comparison.
std::string s(const String& text) { return std::string(text.data(), text.size()); }
std::string s(Str text) { return std::string(text.data(), text.size()); }

struct KindCase {
  ErrorKind kind;
  // Also the start of the debug text, which adds the quoted detail in parentheses for the kinds
  // that carry one.
  const char* name;
  const char* log;        // with the detail "x" where the kind has one
  const char* key;
};

// A log text ending in ": x" marks a kind that carries a detail; TextsOfEveryKind derives its
// expectation from that ending, so a row has no separate flag for it.
const KindCase KINDS[] = {
    {ErrorKind::NotInGame, "NotInGame", "not in game (no player yet)",
     "error.not_in_game"},
    {ErrorKind::EntityGone, "EntityGone", "the entity no longer exists",
     "error.entity_gone"},
    {ErrorKind::UnknownModel, "UnknownModel", "the game has no such model",
     "error.unknown_model"},
    {ErrorKind::WrongModelKind, "WrongModelKind", "wrong kind of model",
     "error.wrong_model_kind"},
    {ErrorKind::ModelStreaming, "ModelStreaming", "the model is still streaming in",
     "error.model_streaming"},
    {ErrorKind::ModelNotLoaded, "ModelNotLoaded", "the model did not stream in in time",
     "error.model_not_loaded"},
    {ErrorKind::UnknownWeapon, "UnknownWeapon", "the game has no such weapon",
     "error.unknown_weapon"},
    {ErrorKind::NoInventory, "NoInventory", "the ped has no inventory",
     "error.no_inventory"},
    {ErrorKind::NotFound, "NotFound", "nothing found",
     "error.not_found"},
    {ErrorKind::InvalidArgument, "InvalidArgument", "invalid argument: x",
     "error.invalid_argument"},
    {ErrorKind::Refused, "Refused", "the game refused: x",
     "error.refused"},
    {ErrorKind::Unsupported, "Unsupported", "not supported in this build yet: x",
     "error.unsupported"},
    {ErrorKind::Io, "Io", "file error: x",
     "error.io"},
    {ErrorKind::NoSuchExport, "NoSuchExport", "no such mod or export (or the mod isn't running)",
     "error.no_such_export"},
    {ErrorKind::Busy, "Busy", "the other mod is busy; try again",
     "error.busy"},
    {ErrorKind::Failed, "Failed", "failed: x",
     "error.failed"},
    {ErrorKind::NotReady, "NotReady", "not ready yet",
     "error.not_ready"},
};
// Stops the build when a kind is added without a row. Only the counts are compared, so each row
// has to name a different kind.
static_assert(sizeof(KINDS) / sizeof(KINDS[0]) == ERROR_KIND_COUNT, "a row for every kind");

TEST(Error, TextsOfEveryKind) {
  for (const KindCase& c : KINDS) {
    SCOPED_TRACE(c.name);
    // Every kind is given a detail here, including those that have no use for one; has_detail must
    // then say false and the texts must not show it.
    Error e(c.kind, "x");
    bool detail = std::string(c.log).find(": x") != std::string::npos &&
                  std::string(c.log).back() == 'x';
    EXPECT_EQ(e.has_detail(), detail);
    EXPECT_EQ(s(Error::kind_name(c.kind)), c.name);
    EXPECT_EQ(s(Error::translation_key(c.kind)), c.key);
    EXPECT_EQ(s(e.log_text()), c.log);
    // For example Failed gives Failed("x"), and NotReady gives just NotReady.
    EXPECT_EQ(s(e.debug_text()), detail ? std::string(c.name) + "(\"x\")" : std::string(c.name));
  }
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Moves on by one character after each match, so overlapping matches count separately: "aa"
  // occurs twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The player-facing texts are the translations' business; what holds for
// every kind is that its key has an English text, with one {what} exactly
// when the kind carries a detail, and that the detail fills it once.
TEST(Error, EveryKindHasAnEnglishTextWithItsDetailFilledOnce) {
  for (const KindCase& c : KINDS) {
    SCOPED_TRACE(c.name);
    std::string text = s(tr(c.key));
    // tr returns the key itself when it has no text for it, so equality with the key means a
    // missing translation.
    EXPECT_NE(text, c.key) << "no English text for the key";
    EXPECT_FALSE(text.empty());
    Error e(c.kind, "<detail>");
    EXPECT_EQ(count_of(text, "{what}"), e.has_detail() ? 1u : 0u);
    std::string localized = s(localized_text(e));
    EXPECT_EQ(count_of(localized, "{what}"), 0u);
    EXPECT_EQ(count_of(localized, "<detail>"), e.has_detail() ? 1u : 0u);
    if (e.has_detail()) {
      std::string filled = text;
      // 6 is the length of "{what}"; the rest of the translation has to come through unchanged.
      filled.replace(filled.find("{what}"), 6, "<detail>");
      EXPECT_EQ(localized, filled);
    } else {
      EXPECT_EQ(localized, text);
    }
    // An empty detail leaves the rest of the text as it is.
    std::string empty = s(localized_text(Error(c.kind, "")));
    // Only the placeholder's 6 characters disappear: "Failed: {what}" has 14 and renders as the 8
    // of "Failed: ".
    EXPECT_EQ(empty.size(), text.size() - (e.has_detail() ? 6 : 0));
  }
}

TEST(Error, DetailIsCopiedAndEmptyDetailRendersEmpty) {
  std::string detail = "disk full";
  Error e = Error::io(Str(detail.data(), detail.size()));
  // Changes the buffer the error was built from; the text below still begins with "disk", so the
  // error does not refer back to it.
  detail[0] = 'X';
  EXPECT_EQ(s(e.log_text()), "file error: disk full");
  EXPECT_EQ(s(Error::failed("").log_text()), "failed: ");
  // An empty detail still counts as a detail: the debug form keeps the parentheses and the quotes.
  EXPECT_EQ(s(Error::failed("").debug_text()), "Failed(\"\")");
  // A detail that looks like the placeholder is not expanded again.
  EXPECT_EQ(s(Error::failed("{what}").log_text()), "failed: {what}");
}

TEST(Error, DebugFormEscapesTheDetail) {
  struct Case {
    // A std::string rather than a C string, because one row has a zero byte inside; its explicit
    // length of 7 counts that byte.
    std::string detail;
    const char* debug;
  } cases[] = {
      {"say \"hi\"", "Refused(\"say \\\"hi\\\"\")"},
      {"C:\\mods", "Refused(\"C:\\\\mods\")"},
      {"a\nb\rc\td", "Refused(\"a\\nb\\rc\\td\")"},
      {std::string("nul\0end", 7), "Refused(\"nul\\0end\")"},
      {"\x01\x1f\x7f", "Refused(\"\\u{1}\\u{1f}\\u{7f}\")"},
      {"Espa\xC3\xB1ol", "Refused(\"Espa\xC3\xB1ol\")"},
  };
  for (const Case& c : cases) {
    Error e = Error::refused(Str(c.detail.data(), c.detail.size()));
    EXPECT_EQ(s(e.debug_text()), c.debug);
  }
}

TEST(Error, EqualityFollowsKindAndDetail) {
  EXPECT_EQ(Error::failed("a"), Error::failed("a"));
  EXPECT_NE(Error::failed("a"), Error::failed("b"));
  // The same detail under another kind is a different error.
  EXPECT_NE(Error::failed("a"), Error::io("a"));
  // Kinds without a detail ignore one given to them.
  Error gone_with_text(ErrorKind::NoSuchExport, "other_mod.some_export");
  EXPECT_EQ(gone_with_text, Error(ErrorKind::NoSuchExport));
  EXPECT_EQ(s(gone_with_text.log_text()), "no such mod or export (or the mod isn't running)");
  EXPECT_EQ(s(gone_with_text.debug_text()), "NoSuchExport");
}

TEST(Translation, LookupFallsBackToTheKey) {
  EXPECT_EQ(s(tr("error.failed")), "Failed: {what}");  // placeholders come back as written
  EXPECT_EQ(s(tr("error.not_ready")), "Not ready yet");
  EXPECT_EQ(s(tr("menu.no_such_key")), "menu.no_such_key");
  // The fallback applied to an empty key: the result is the key, and so empty.
  EXPECT_EQ(s(tr("")), "");
  // The whole key must match; having the existing key "error.failed" as its beginning is not
  // enough.
  EXPECT_EQ(s(tr("error.failed.")), "error.failed.");
}

}  // namespace
