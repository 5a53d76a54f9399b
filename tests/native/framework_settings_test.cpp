// The [zelkor] and [speech] keys with their types and inclusive ranges, and
// the check of section names.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "tests/native/runtime_test_support.h"
#include "zelkor-rt/config.h"
#include "zelkor/runtime/framework_settings.h"

using namespace zelkor;
using namespace runtime_test;

namespace {

// Feeds settings text through the parser and the settings reader, then compares the typed values
// and the exact list of problem messages. The settings tests go through one helper that starts
// from default settings on each call, so no state passes between cases. Table-driven tests write
// the rows of the key table back out as settings text, which ties the printed defaults and ranges
// to what the reader accepts. The number tests call the decimal parser directly, first for the
// accepted forms and then for exact rounding.
struct Read {
  FrameworkSettings settings;
  std::vector<std::string> problems;
};

// Parsing comes first, then the reader fills default-constructed settings and appends its
// messages. The messages are copied in order into standard strings, so a test can compare the
// whole list, order included.
Read read(const char* text) {
  Config config = parse_config(text);
  Read out;
  ProblemList problems;
  read_framework_settings(config, out.settings, problems);
  for (const String& p : problems) out.problems.push_back(str(p));
  return out;
}

// The defaults are spelled out as literals here. The later check of default texts compares against
// a default-constructed object, so a default changed in both the struct and the table would pass
// there but fail here.
TEST(FrameworkSettings, EmptyTextGivesTheDefaults) {
  Read r = read("");
  EXPECT_TRUE(r.problems.empty());
  const FrameworkSettings& s = r.settings;
  EXPECT_TRUE(s.enabled && s.log_file && s.update && s.pad_menu);
  EXPECT_FALSE(s.profile_actions);
  EXPECT_EQ(s.model_wait_ms, 5000u);
  EXPECT_EQ(s.profile_ms, 0u);
  EXPECT_EQ(s.pad_menu_hold_ms, 600u);
  EXPECT_EQ(s.pad_menu_chord, 0x22);
  EXPECT_FALSE(s.game_language.has());
  EXPECT_TRUE(s.speech.enabled && s.speech.ambient);
  EXPECT_EQ(s.speech.mode, SpeechMode::Auto);
  EXPECT_EQ(s.speech.size, 1.0);
  EXPECT_EQ(s.speech.secs, 0.0);
  EXPECT_EQ(s.speech.distance, 25.0);
}

// Limits are tried on both sides: 60000 is accepted for the wait and 60001 is reported. Integer
// settings also take digit separators and hex, as in 1_000 and 0x10, although parse_number refuses
// 0x10.
TEST(FrameworkSettings, RangesAreInclusive) {
  struct Case {
    const char* line;
    const char* problem;  // null: accepted
  } cases[] = {
      {"model_wait_ms = 60000", nullptr},
      {"model_wait_ms = 60001", "bad value for `zelkor.model_wait_ms`: 60001"},
      {"model_wait_ms = 0", nullptr},
      {"model_wait_ms = -1", "bad value for `zelkor.model_wait_ms`: -1"},
      {"model_wait_ms = 1_000", nullptr},
      {"pad_menu_hold_ms = 5000", nullptr},
      {"pad_menu_hold_ms = 5001", "bad value for `zelkor.pad_menu_hold_ms`: 5001"},
      {"profile_ms = 0x10", nullptr},
      {"profile_ms = soon", "bad value for `zelkor.profile_ms`: soon"},
      {"enabled = maybe", "bad value for `zelkor.enabled`: maybe"},
      {"log_file = off", nullptr},
      {"update = 2", "bad value for `zelkor.update`: 2"},
      {"pad_menu_chord = L3+R3", nullptr},
      {"pad_menu_chord = LT+RT",
       "bad value for `zelkor.pad_menu_chord`: LT+RT (triggers (LT / RT) can't be in a chord)"},
      {"language = ja", nullptr},
      {"runtime = anything at all", nullptr},
      {"game_language = auto", nullptr},
      {"colour = blue", "unknown setting `zelkor.colour`"},
      {"speech.size = 0.5", nullptr},
      {"speech.size = 2.0", nullptr},
      {"speech.size = 2.01", "bad value for `speech.size`: 2.01"},
      {"speech.size = 0.49", "bad value for `speech.size`: 0.49"},
      {"speech.secs = 30", nullptr},
      {"speech.secs = -0.5", "bad value for `speech.secs`: -0.5"},
      {"speech.distance = 1e2", nullptr},
      {"speech.distance = 1.9", "bad value for `speech.distance`: 1.9"},
      {"speech.distance = far", "bad value for `speech.distance`: far"},
      {"speech.mode = bubbles", nullptr},
      {"speech.mode = loud", "bad value for `speech.mode`: loud"},
      {"speech.ambient = nope", "bad value for `speech.ambient`: nope"},
      {"speech.volume = 3", "unknown setting `speech.volume`"},
  };
  for (const Case& c : cases) {
    // The lines carry no section header: a bare key is reported under `zelkor`, while a dotted one
    // such as `speech.size` reaches the speech section.
    Read r = read(c.line);
    std::vector<std::string> expected;
    if (c.problem) expected.push_back(c.problem);
    // Comparing whole lists means an accepted line must yield no message at all, and a rejected
    // one exactly its own.
    EXPECT_EQ(r.problems, expected) << c.line;
  }
}

// A bad value does not stop the reading: 5001 is over the limit, so the hold time stays at 600,
// yet the keys after it still take effect. The chord may have spaces around its plus signs, and
// its three buttons combine into one mask.
TEST(FrameworkSettings, AcceptedValuesTakeEffectAndRejectedOnesKeepTheDefault) {
  Read r = read(
      "[zelkor]\nmodel_wait_ms = 60000\npad_menu_hold_ms = 5001\nlog_file = no\n"
      "pad_menu_chord = LB + RB + A\ngame_language = de\nprofile_ms = 250\n"
      "[speech]\nmode = Subtitles\nsize = 1.5\ndistance = 2\n");
  const FrameworkSettings& s = r.settings;
  EXPECT_EQ(s.model_wait_ms, 60000u);
  EXPECT_EQ(s.pad_menu_hold_ms, 600u);
  EXPECT_FALSE(s.log_file);
  EXPECT_EQ(s.pad_menu_chord, 0x1300);
  // Must be an ASSERT, since the next line dereferences the optional.
  ASSERT_TRUE(s.game_language.has());
  EXPECT_EQ(str(*s.game_language), "de");
  EXPECT_EQ(s.profile_ms, 250u);
  EXPECT_EQ(s.speech.mode, SpeechMode::Subtitle);
  EXPECT_EQ(s.speech.size, 1.5);
  EXPECT_EQ(s.speech.distance, 2.0);
}

// 99999 is out of range but draws no message, because a later line replaces it before the value is
// judged.
TEST(FrameworkSettings, TheLastValueOfAKeyCounts) {
  Read r = read("model_wait_ms = 99999\nmodel_wait_ms = 10\n");
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.settings.model_wait_ms, 10u);
}

// `[mod.extra]` passes because its first part is known. `[overlay]`, `[overlay.sub]` and
// `[Overlay]` share one message, so the first part is compared without case. `[speech.more]`
// passes the section check, but its key is then reported as an unknown setting.
TEST(FrameworkSettings, SectionsAreCheckedByTheirFirstPartAndReportedOnce) {
  Read r = read(
      "[mod.extra]\na = 1\n[overlay]\nb = 1\n[keys]\nc = F1\n[overlay.sub]\nd = 1\n"
      "[hud]\ne = 1\n[Overlay]\nf = 1\n[speech.more]\ng = 1\n");
  EXPECT_EQ(r.problems,
            (std::vector<std::string>{
                "unknown section `[overlay]` (known: [zelkor], [keys], [mod], [speech])",
                "unknown section `[hud]` (known: [zelkor], [keys], [mod], [speech])",
                "unknown setting `speech.more.g`",
            }));
}

// The order of messages is fixed by the reader and not by the text, which here lists the sections
// in another order.
TEST(FrameworkSettings, ProblemsComeZelkorThenSectionsThenSpeech) {
  Read r = read("[speech]\nsize = 9\n[odd]\nx = 1\n[zelkor]\nbogus = 1\n");
  EXPECT_EQ(r.problems, (std::vector<std::string>{
                            "unknown setting `zelkor.bogus`",
                            "unknown section `[odd]` (known: [zelkor], [keys], [mod], [speech])",
                            "bad value for `speech.size`: 9",
                        }));
}

TEST(ParseNumber, DecimalForms) {
  struct Case {
    const char* text;
    bool has;
    double value;
  } cases[] = {
      {"1", true, 1},     {"1.5", true, 1.5},  {" 0.25 ", true, 0.25}, {"-2", true, -2},
      {"+3.", true, 3},   {".5", true, 0.5},   {"2e1", true, 20},      {"25E-1", true, 2.5},
      {"", false, 0},     {".", false, 0},     {"1e", false, 0},       {"1.2.3", false, 0},
      {"0x10", false, 0}, {"inf", false, 0},   {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    Opt<f64> v = parse_number(c.text);
    EXPECT_EQ(v.has(), c.has) << c.text;
    // The check above does not end the test on failure, so the value is tested again before it is
    // dereferenced.
    if (c.has && v) EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
  }
}

// The player's guide prints each row's default text: written into a settings
// file, every one of them reads back as the setting's built-in default, and
// every range the guide prints is the one the reader applies.
bool same_settings(const FrameworkSettings& a, const FrameworkSettings& b) {
  // Game language is compared by presence only, which is enough while its default is absent. A new
  // setting has to be added to this list, or its printed default goes unchecked.
  return a.enabled == b.enabled && a.log_file == b.log_file && a.model_wait_ms == b.model_wait_ms &&
         a.update == b.update && a.profile_ms == b.profile_ms && a.profile_actions == b.profile_actions &&
         a.pad_menu == b.pad_menu && a.pad_menu_hold_ms == b.pad_menu_hold_ms &&
         a.pad_menu_chord == b.pad_menu_chord && a.game_language.has() == b.game_language.has() &&
         a.speech.enabled == b.speech.enabled && a.speech.ambient == b.speech.ambient &&
         a.speech.mode == b.speech.mode && a.speech.size == b.speech.size && a.speech.secs == b.speech.secs &&
         a.speech.distance == b.speech.distance;
}

TEST(FrameworkKeys, EachDefaultTextReadsBackAsTheBuiltInDefault) {
  const FrameworkSettings defaults;
  for (usize i = 0; i < FRAMEWORK_KEY_COUNT; ++i) {
    const FrameworkKey& key = FRAMEWORK_KEYS[i];
    SCOPED_TRACE(std::string(key.section) + "." + key.name);
    if (!*key.default_text) continue;  // none: the key is absent by default
    Read r = read(("[" + std::string(key.section) + "]\n" + key.name + " = " + key.default_text + "\n").c_str());
    EXPECT_TRUE(r.problems.empty()) << (r.problems.empty() ? "" : r.problems[0]);
    EXPECT_TRUE(same_settings(r.settings, defaults));
  }
}

TEST(FrameworkKeys, RangesOfTheTableAreTheOnesApplied) {
  for (usize i = 0; i < FRAMEWORK_KEY_COUNT; ++i) {
    const FrameworkKey& key = FRAMEWORK_KEYS[i];
    if (key.kind != SettingKind::Integer && key.kind != SettingKind::Number) continue;
    SCOPED_TRACE(std::string(key.section) + "." + key.name);
    auto problems_for = [&](double value) {
      char text[64];
      // Integers are printed without an exponent; %g would turn 1000000 into 1e+06.
      std::snprintf(text, sizeof text, key.kind == SettingKind::Integer ? "%.0f" : "%g", value);
      return read(("[" + std::string(key.section) + "]\n" + key.name + " = " + text + "\n").c_str()).problems.size();
    };
    EXPECT_EQ(problems_for(key.low), 0u);
    // A negative upper limit marks a row with no maximum to probe.
    if (key.high >= 0) {
      EXPECT_EQ(problems_for(key.high), 0u);
      // One step past the limit must give exactly one problem: 60001 for an integer limit of
      // 60000, 2.5 for a number limit of 2.
      EXPECT_EQ(problems_for(key.kind == SettingKind::Integer ? key.high + 1 : key.high + 0.5), 1u);
    }
    // A lower limit of zero is skipped here; negative values are covered by the inclusive range
    // cases.
    if (key.low > 0) EXPECT_EQ(problems_for(key.kind == SettingKind::Integer ? key.low - 1 : key.low - 0.25), 1u);
  }
}

TEST(FrameworkKeys, EachKeyHasOneRowAndChoicesAreComparedLowerCased) {
  std::set<std::string> seen;
  // Insertion reports false for a duplicate. The section is part of the name, so two sections may
  // share a key name.
  for (usize i = 0; i < FRAMEWORK_KEY_COUNT; ++i)
    EXPECT_TRUE(seen.insert(std::string(FRAMEWORK_KEYS[i].section) + "." + FRAMEWORK_KEYS[i].name).second);
  EXPECT_EQ(read("[speech]\nmode = Bubbles\n").settings.speech.mode, SpeechMode::Bubble);
  EXPECT_EQ(read("[speech]\nmode = loud\n").problems, std::vector<std::string>{"bad value for `speech.mode`: loud"});
}

}  // namespace

namespace {

// Read to the nearest double: a value written just inside a range limit is
// judged by that double, as a player reading the file would expect.
TEST(ParseNumber, NearestDouble) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"0.3", 0.3},
      {"0.7", 0.7},
      {"0.49999999999999999", 0.5},   // nearest double is the limit 0.5 itself
      {"1.9999999999999999", 2.0},
      {"29.999999999999999", 30.0},
      {"99.99999999999999", 99.99999999999999},
      {"-.5", -0.5},
  };
  for (const Case& c : cases) {
    Opt<f64> v = parse_number(c.text);
    ASSERT_TRUE(v.has()) << c.text;
    // Compared exactly, since EXPECT_DOUBLE_EQ would let a neighbouring double pass. Doubles just
    // below 2 are about 2.2e-16 apart, so 1.9999999999999999, only 1e-16 away, rounds to 2.
    EXPECT_EQ(*v, c.value) << c.text;
  }
}

}  // namespace
