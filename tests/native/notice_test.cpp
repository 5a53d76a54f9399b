// The on-screen notice: what the game's notice box receives, and nothing
// while the box does not exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_game.h"
#include "zelkor-rt/engine/notice.h"

using namespace zelkor;

namespace {

// All three fakes write this one record. A field its function doesn't receive stays 0 or empty, so
// seconds means something for "show_for" and what for "clear".
struct NoticeCall {
  std::string kind;
  void* notice;
  std::string text;
  float seconds;
  u32 what;
};
std::vector<NoticeCall> g_calls;

void ZK_WINAPI fake_show(void* notice, const char* text) {
  // The text is copied up to its first NUL, so a test can still compare it once the caller's
  // buffer is gone.
  g_calls.push_back({"show", notice, text, 0, 0});
}
void ZK_WINAPI fake_show_for(void* notice, f32 seconds, const char* text) {
  g_calls.push_back({"show_for", notice, text, seconds, 0});
}
void ZK_WINAPI fake_clear(void* notice, u32 what) { g_calls.push_back({"clear", notice, "", 0, what}); }

struct NoticeBox : testing::Test {
  fake_game::Image image;
  u64 box[4] = {};  // the game's notice object (opaque)
  void SetUp() override {
    // The record list is global and would otherwise carry the calls of the previous test into this
    // one.
    g_calls.clear();
    image.place_function(game::NOTICE_SHOW, reinterpret_cast<void*>(fake_show));
    image.place_function(game::NOTICE_SHOW_FOR, reinterpret_cast<void*>(fake_show_for));
    image.place_function(game::NOTICE_CLEAR, reinterpret_cast<void*>(fake_clear));
  }
  // Puts the address of box into the game's cell. Tests that need a game without a box leave this
  // call out.
  void create_box() { image.put<u64>(game::NOTICE_OBJECT, u64(box)); }
};

}  // namespace

TEST_F(NoticeBox, ShowHandsTheTextToTheGamesBox) {
  create_box();
  EXPECT_TRUE(notice_show("Screenshot saved: GTA6_20250314_213045_001.png (1920x1080)"));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].kind, "show");
  EXPECT_EQ(g_calls[0].notice, box);
  EXPECT_EQ(g_calls[0].text, "Screenshot saved: GTA6_20250314_213045_001.png (1920x1080)");
}

TEST_F(NoticeBox, TextIsCutAt250BytesAndNulsAreDropped) {
  create_box();
  std::string long_text(300, 'a');
  // Running letters show a wrong start as well as a wrong length: the last byte kept is index 249,
  // and 249 % 26 = 15 gives 'p'.
  for (int i = 0; i < 300; ++i) long_text[i] = char('a' + i % 26);
  notice_show(Str(long_text.data(), long_text.size()));
  // NULs do not count towards the 250 bytes.
  std::string with_nuls = std::string("ab\0\0cd", 6) + std::string(260, 'x');
  notice_show(Str(with_nuls.data(), with_nuls.size()));
  // A cut in the middle of a character stays a cut at 250 bytes.
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "\xC3\xA9";
  notice_show(Str(accents.data(), accents.size()));
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[0].text, long_text.substr(0, 250));
  // The first six bytes lose their two NULs and give "abcd", which leaves room for 246 of the 260
  // x's.
  EXPECT_EQ(g_calls[1].text, "abcd" + std::string(246, 'x'));
  EXPECT_EQ(g_calls[2].text, accents.substr(0, 250));
}

TEST_F(NoticeBox, ShowForPassesSecondsAndClearPassesFour) {
  create_box();
  EXPECT_TRUE(notice_show_for("REC 3s", 1200));
  notice_clear();
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].kind, "show_for");
  // The caller gives milliseconds and the game takes seconds: 1200 becomes 1.2.
  EXPECT_FLOAT_EQ(g_calls[0].seconds, 1.2f);
  EXPECT_EQ(g_calls[0].text, "REC 3s");
  EXPECT_EQ(g_calls[1].kind, "clear");
  EXPECT_EQ(g_calls[1].notice, box);
  EXPECT_EQ(g_calls[1].what, 4u);
}

TEST_F(NoticeBox, NothingWhileTheGameHasNoBox) {
  EXPECT_FALSE(notice_show("early"));
  EXPECT_FALSE(notice_show_for("early", 1200));
  notice_clear();
  EXPECT_TRUE(g_calls.empty());
}

// A plain TEST without the fixture, so no image is set up here. Showing must report false and
// clearing must simply return.
TEST(Notice, WithoutAGameImage) {
  EXPECT_FALSE(notice_show("no game"));
  notice_clear();
}
