// Other mods and the player as adversaries of the periphery: a mod flooding
// or repeating speech lines, lines with garbage ped handles or bytes, a
// "speech:clear" aimed at another mod's lines; game event names at and past
// the name field's width or with bytes that would arrive as another name;
// console lines that run an action of a mod that is gone, or name an action
// in bytes that are not UTF-8, or echo numbers no integer holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_bus.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/entry/lifecycle.h"
#include "zelkor/console_commands.h"
#include "zelkor/game_events.h"
#include "zelkor/shared.h"
#include "zelkor/speech/speech.h"

using namespace zelkor;
using runtime_test::str;
using runtime_test::take_log;

namespace {

// [SECTION] Speech lines of other mods ---------------------------------------------------
u64 g_timer = 100000;
// The clock stands still at g_timer, so no line's time runs out between two calls of a test.
u64 timer() { return g_timer; }

// Each test gets a Speech of its own whose clock is timer() above. Lines come in through
// on_event(), as they would from the bus, and the results are read back from the board.
struct HostileSpeech : testing::Test {
  Speech speech;
  void SetUp() override {
    fake_host::install();
    speech.game_seams().timer_ms = &timer;
  }
  // rest holds the fields after the id, parted by tabs: kind, ped handle, milliseconds, text. With
  // id 7 and rest "a\t0\t9000\tfirst" the payload is "7\ta\t0\t9000\tfirst".
  void line(const char* sender, u64 id, const std::string& rest) {
    std::string payload = std::to_string(id) + "\t" + rest;
    speech.on_event(sender, "speech:line", Str(payload.data(), payload.size()));
  }
  // "sender#id:text" for each line on the board, oldest first.
  std::vector<std::string> board() const {
    std::vector<std::string> out;
    for (const SpeechLine& l : speech.board().lines())
      out.push_back(str(l.sender) + "#" + std::to_string(l.id) + ":" + str(l.text));
    return out;
  }
};

TEST_F(HostileSpeech, AFloodKeepsTheSixteenNewestLinesOfEveryMod) {
  // The quiet mod's line goes in first, so it is the oldest of 41. The limit counts the lines of
  // all senders together: the sixteen newest are the loud mod's 25 to 40, and the quiet line goes
  // with the rest.
  line("zelkor-quiet", 1, "a\t0\t9000\tquiet");
  for (u64 id = 1; id <= 40; ++id) line("zelkor-loud", id, "a\t0\t9000\tloud");
  std::vector<std::string> wanted;
  for (u64 id = 25; id <= 40; ++id) wanted.push_back("zelkor-loud#" + std::to_string(id) + ":loud");
  EXPECT_EQ(board(), wanted);
}

TEST_F(HostileSpeech, ARepeatedIdReplacesOnlyTheSendersOwnLineAndBadPayloadsChangeNothing) {
  // A line is known by sender and id together. Both mods use id 7, and the third call replaces
  // zelkor-a's text in its old place, ahead of zelkor-b's line.
  line("zelkor-a", 7, "a\t0\t9000\tfirst");
  line("zelkor-b", 7, "a\t0\t9000\tother mod");
  line("zelkor-a", 7, "y\t0\t9000\tsecond");
  const std::vector<std::string> kept{"zelkor-a#7:second", "zelkor-b#7:other mod"};
  ASSERT_EQ(board(), kept);
  struct Case {
    const char* what;
    const char* rest;  // after the id
  } refused[] = {
      {"a ped handle past 31 bits", "p\t4294967295\t9000\tx"},
      {"a negative ped handle", "p\t-5\t9000\tx"},
      {"a ped handle that is no number", "p\tped\t9000\tx"},
      {"an empty ped handle", "p\t\t9000\tx"},
      {"a kind of two letters", "pp\t1\t9000\tx"},
      {"an unknown kind", "q\t1\t9000\tx"},
      {"no time", "a\t0\t0\tx"},
      {"a time past 60 s", "a\t0\t60001\tx"},
      {"a field short", "a\t0\t9000"},
  };
  for (const Case& c : refused) {
    // The refused payloads reuse the id of a line on the board. One taken by mistake would
    // overwrite "second", and a refusal that dropped the old line would show as well.
    line("zelkor-a", 7, c.rest);
    EXPECT_EQ(board(), kept) << c.what;
  }
  // A ped handle the game has no ped for is the game's to answer: the line
  // is kept, and the drawing finds no head to put a bubble over.
  line("zelkor-a", 8, "p\t2147483647\t9000\tnobody");
  EXPECT_EQ(board().back(), "zelkor-a#8:nobody");
  // 2147483647 is the largest value of 31 bits, the accepted neighbour of the handles refused
  // above.
  EXPECT_EQ(speech.board().lines().back().ped, 0x7FFFFFFF);
}

TEST_F(HostileSpeech, AClearTakesOffTheSendersOwnLinesWhateverItsPayloadNames) {
  line("zelkor-a", 1, "a\t0\t9000\ta one");
  line("zelkor-b", 1, "a\t0\t9000\tb one");
  line("zelkor-a", 2, "a\t0\t9000\ta two");
  // The payload names zelkor-a but the sender is zelkor-b, and the sender decides whose lines go.
  speech.on_event("zelkor-b", "speech:clear", "zelkor-a");
  EXPECT_EQ(board(), (std::vector<std::string>{"zelkor-a#1:a one", "zelkor-a#2:a two"}));
  // A sender without lines clears nothing, and an empty payload doesn't mean everybody's lines.
  speech.on_event("zelkor-c", "speech:clear", "");
  EXPECT_EQ(board().size(), 2u);
  speech.on_event("zelkor-a", "speech:clear", "");
  EXPECT_TRUE(board().empty());
}

TEST_F(HostileSpeech, BytesThatAreNotUtf8StayWithinTheTextLimitOnceReplaced) {
  // A replacement can be longer than the byte it stands for (U+FFFD takes three bytes in UTF-8),
  // so the limit has to hold for the text after replacing. The cut must not split a character
  // either. In the second case E2 82 is the start of a three-byte sequence whose last byte is
  // absent.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"400 bad bytes", std::string(400, '\xFF')},
      {"a cut sequence at the end", std::string(399, 'a') + "\xE2\x82"},
      {"bad bytes among text", std::string(150, 'a') + std::string(150, '\x80') + std::string(100, 'b')},
  };
  for (const Case& c : cases) {
    // Using the same sender and id each time makes a case replace the one before it, so the board
    // holds one line and lines()[0] is the current case's.
    line("zelkor-a", 1, "a\t0\t9000\t" + c.text);
    ASSERT_EQ(speech.board().lines().size(), 1u) << c.what;
    const String& text = speech.board().lines()[0].text;
    EXPECT_LE(text.size(), SPEECH_MAX_TEXT) << c.what;
    EXPECT_TRUE(utf8_valid(text)) << c.what;
  }
}

// [SECTION] Game event names ---------------------------------------------------------------
// Two mods of the family on a bus in ordinary memory.
struct TwoMods : testing::Test {
  fake_bus::World world{100000};
  BusMember first, second;
  // The entry address is no real function, so nothing in these tests may call through it. The
  // member offers no exports.
  bool join(BusMember& member, const char* id) {
    return member.join(BusIdentity{id, "1", reinterpret_cast<BusEntryFn>(0x1234)}, Vec<BusOffer>(), 100000);
  }
};
using HostileGameEvents = TwoMods;
using HostileConsole = TwoMods;

TEST_F(HostileGameEvents, NamesUpToTheFieldArePostedWholeAndOthersRefusedWithNothingPosted) {
  BusMember& poster = first;
  BusMember& reader = second;
  ASSERT_TRUE(join(poster, "zelkor-poster"));
  ASSERT_TRUE(join(reader, "zelkor-reader"));
  struct Case {
    const char* what;
    // The name as the caller gives it, without "game:". The prefix takes five bytes of the 47
    // allowed: 42 + 5 = 47 still fits, 43 + 5 = 48 is refused.
    std::string name;
    bool posted;
  } cases[] = {
      {"47 bytes with game:", std::string(42, 'n'), true},
      {"48 bytes with game:", std::string(43, 'n'), false},
      {"a name of 47 bytes", std::string(47, 'n'), false},
      {"a name of 48 bytes", std::string(48, 'n'), false},
      {"a NUL inside", std::string("wave\0d", 6), false},
      {"bytes that are not UTF-8", "wav\xE9", false},
      {"UTF-8 text", "wav\xC3\xA9", true},
  };
  Vec<BusValue> values;
  values.push(BusValue::of_int(3));
  for (const Case& c : cases) {
    poster.new_frame();
    // The size is passed along with the pointer so that the case with a NUL arrives as six bytes;
    // read as a C string it would end at "wave" and be a good name.
    Status status = post_game_event(poster, Str(c.name.data(), c.name.size()), values);
    // Taking the events after each post empties the reader's queue, so a batch holds what this
    // case posted and nothing older.
    BusEventBatch batch = reader.take_events();
    EXPECT_EQ(status.is_ok(), c.posted) << c.what;
    if (c.posted) {
      ASSERT_EQ(batch.events.size(), 1u) << c.what;
      EXPECT_EQ(str(batch.events[0].name), "game:" + c.name) << c.what;
    } else if (!status) {
      // This branch needs a failed status because it reads error(). A name accepted by mistake has
      // already been reported by the is_ok() check above.
      EXPECT_TRUE(batch.events.empty()) << c.what;
      EXPECT_EQ(str(status.error().log_text()),
                "invalid argument: the event name is empty, longer than 47 bytes, or holds a NUL or bytes "
                "that are not UTF-8")
          << c.what;
    }
  }
}

// [SECTION] Console lines --------------------------------------------------------------------
struct Echo final : BusCommand {
  // The arguments come back unchanged, so what the echo cases show is the console's own reading
  // and writing of numbers.
  Result<Vec<BusValue>> run(ActionContext&, const Vec<BusValue>& args) override {
    Vec<BusValue> out;
    for (const BusValue& a : args) out.push(a);
    return out;
  }
};

TEST_F(HostileConsole, RunOfAModThatIsGoneOrAnActionThatIsNotTextAndEchoedNumbersPastIntegers) {
  BusMember& self = first;
  BusMember& other = second;
  ASSERT_TRUE(join(self, "zelkor-console"));
  ASSERT_TRUE(join(other, "zelkor-gone"));
  // The mod joins and then leaves, so its name was once on the bus. It must be answered just like
  // a name that never was.
  other.leave();
  Shared shared;
  CommandTable commands;
  commands.add("echo", alloc_object<Echo>());
  (void)take_queued_actions();
  // The echoed numbers pass through single precision. 1e300 is past its range and becomes inf.
  // 2e21 is past 64-bit integers and is written with decimals. -9e18 still fits an integer and is
  // written as one, but as the nearest float, -9000000202358128640. For the run lines, the
  // action's bytes are checked before the mod is looked up: a bad action on a mod that is gone
  // gives the UTF-8 error.
  struct Case {
    const char* line;
    const char* result;
  } cases[] = {
      {"run zelkor-gone ping", "run failed: no such mod or export (or the mod isn't running)"},
      {"run zelkor-never-there ping", "run failed: no such mod or export (or the mod isn't running)"},
      {"run zelkor-console p\xFFng", "run failed: invalid argument: the action name is not UTF-8 text"},
      {"run zelkor-gone p\xFFng", "run failed: invalid argument: the action name is not UTF-8 text"},
      {"echo 1e300 -1e300", "echo: inf, -inf"},
      {"echo 2e21 -9e18 12", "echo: 2000000040081754685440.00, -9000000202358128640, 12"},
  };
  for (const Case& c : cases) {
    ConsoleWorld w{shared, commands, self, "zelkor-console", 100000};
    ConsoleResult r = run_console_line(c.line, w);
    std::string got = r.status ? str(r.name) + ": " + str(r.result)
                               : str(r.name) + " failed: " + str(r.status.error().log_text());
    EXPECT_EQ(got, c.result) << c.line;
  }
  // The queue was emptied before the cases, so finding it empty here means that neither the
  // refused runs nor the echoes left an action behind.
  EXPECT_TRUE(take_queued_actions().empty());
  (void)take_log();
}

}  // namespace
