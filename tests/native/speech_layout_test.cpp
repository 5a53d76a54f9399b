// The speech lines' pure parts: the projection through the rendered camera
// (in front, behind, at the screen's edges, at the distance limit), the
// choice between a bubble and a subtitle, the placement of bubbles that
// would cover each other, subtitles stacked from the bottom, the duration
// rule and the lines' bus payload.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zelkor-rt/base/math.h"
#include "zelkor/speech/board.h"
#include "zelkor/speech/layout.h"
#include "zelkor/speech/render.h"

using namespace zelkor;

namespace {

// At the origin looking along +y, level: the vertical field of view is 90
// degrees, so a point at depth d is at the top edge d units up.
CameraPose level_camera(f32 yaw = 0, f32 pitch = 0, f32 fov = 90) {
  // Rotation holds pitch in x and yaw in z, in degrees. The position is left at its default, the
  // origin.
  CameraPose c;
  c.rotation = {pitch, 0, yaw};
  c.fov = fov;
  return c;
}

// Gives failures a readable word in place of an enum number. TooFar falls to the default, as would
// a value added later.
std::string sight_name(Sight s) {
  switch (s) {
    case Sight::OnScreen: return "on screen";
    case Sight::OffScreen: return "off screen";
    case Sight::Behind: return "behind";
    default: return "too far";
  }
}

}  // namespace

// [SECTION] Projection
TEST(SpeechProjection, PointsInFrontBehindAtTheEdgesAndAtTheDistanceLimit) {
  // With a 90 degree view the right edge at depth 10 lies 10 * 16 / 9, about 17.78 units, to the
  // side.
  constexpr f32 ASPECT = 1920.0f / 1080.0f;
  struct Case {
    const char* what;
    CameraPose camera;
    // Stage y grows downward, so a point 5 up at depth 10 lands at 540 - 270 = 270. With yaw 90,
    // {-1, 10, 0} has depth 1 and lies 10 to the right: 960 + 960 * 10 / 1.7778 = 6360.
    Vec3 point;
    // The limit itself still counts as near enough: 25 is shown and 25.01 is not. Distance is
    // judged before direction, so a point 40 behind is too far and not behind.
    f32 limit;
    Sight sight;
    f32 x, y;  // checked for points in front
  };
  const Case cases[] = {
      {"straight ahead is the stage's centre", level_camera(), {0, 10, 0}, 25, Sight::OnScreen, 960, 540},
      {"up by the depth is the top edge", level_camera(), {0, 10, 10}, 25, Sight::OnScreen, 960, 0},
      {"down by the depth is the bottom edge", level_camera(), {0, 10, -10}, 25, Sight::OnScreen, 960, 1080},
      {"right by depth x aspect is the right edge", level_camera(), {10 * ASPECT, 10, 0}, 25, Sight::OnScreen, 1920,
       540},
      {"left by depth x aspect is the left edge", level_camera(), {-10 * ASPECT, 10, 0}, 25, Sight::OnScreen, 0,
       540},
      {"a little past the right edge", level_camera(), {10 * ASPECT + 0.1f, 10, 0}, 25, Sight::OffScreen, 1925.4f,
       540},
      {"half way up and right", level_camera(), {5 * ASPECT, 10, 5}, 25, Sight::OnScreen, 1440, 270},
      {"behind the camera", level_camera(), {0, -10, 0}, 25, Sight::Behind, 0, 0},
      {"beside the camera (depth 0)", level_camera(), {3, 0, 0}, 25, Sight::Behind, 0, 0},
      {"exactly at the distance limit", level_camera(), {0, 25, 0}, 25, Sight::OnScreen, 960, 540},
      {"past the distance limit", level_camera(), {0, 25.01f, 0}, 25, Sight::TooFar, 0, 0},
      {"far behind is too far first", level_camera(), {0, -40, 0}, 25, Sight::TooFar, 0, 0},
      // Yaw 90 turns the view from +y to -x; pitch 30 looks up.
      {"yaw 90 looks along -x", level_camera(90), {-10, 0, 0}, 25, Sight::OnScreen, 960, 540},
      {"yaw 90: +y is to the right, off screen", level_camera(90), {-1, 10, 0}, 25, Sight::OffScreen, 6360,
       540},
      {"pitched up 30 sees a raised point at the centre", level_camera(0, 30),
       {0, 10 * 0.8660254f, 10 * 0.5f}, 25, Sight::OnScreen, 960, 540},
      {"a narrower view spreads the picture", level_camera(0, 0, 45), {0, 10, 2}, 25, Sight::OnScreen, 960,
       279.3f},
      {"an unreadable field of view is taken as 50", level_camera(0, 0, 0), {0, 10, 0}, 25, Sight::OnScreen, 960,
       540},
  };
  for (const Case& c : cases) {
    Projected p = project(c.camera, c.point, c.limit);
    EXPECT_EQ(sight_name(p.sight), sight_name(c.sight)) << c.what;
    // An off-screen point still gets real coordinates, such as x = 1925.4. For the other two
    // results the zeros in the table are fillers and are not compared.
    if (c.sight == Sight::OnScreen || c.sight == Sight::OffScreen) {
      // Half a pixel of tolerance takes in f32 rounding and expected values written to one
      // decimal, such as 279.3.
      EXPECT_NEAR(p.x, c.x, 0.5) << c.what;
      EXPECT_NEAR(p.y, c.y, 0.5) << c.what;
    }
  }
}

TEST(SpeechProjection, SinAndCosAgreeWithTheCLibrary) {
  // The range covers more than three full turns each way, so bringing large and negative angles
  // into range is tested too.
  for (f64 x = -20.0; x <= 20.0; x += 0.0173) {
    SinCos sc = sin_cos(x);
    EXPECT_NEAR(sc.sin, std::sin(x), 1e-14) << x;
    EXPECT_NEAR(sc.cos, std::cos(x), 1e-14) << x;
  }
  // 2.25 and 1.5 are exact in binary, so this root can be compared without a tolerance.
  EXPECT_EQ(sqrt_f64(2.25), 1.5);
}

// [SECTION] Bubble or subtitle
TEST(SpeechPlacementChoice, ModeAndSightDecide) {
  struct Case {
    SpeechMode mode;
    SpeakerKind kind;
    // none stands for a speaker without a head point: an ambient line or a ped that is gone. Such
    // a line becomes a subtitle in auto mode, and an ambient one does so even in bubble mode.
    Opt<Sight> sight;
    // The result of the line-of-sight test, which decides between bubble and subtitle in auto mode
    // once the head is on screen. Rows with any other sight leave it false.
    bool in_sight;
    Placement expected;
    const char* what;
  };
  const Case cases[] = {
      {SpeechMode::Auto, SpeakerKind::Ped, Sight::OnScreen, true, Placement::Bubble, "auto, seen"},
      {SpeechMode::Auto, SpeakerKind::Ped, Sight::OnScreen, false, Placement::Subtitle, "auto, behind a wall"},
      {SpeechMode::Auto, SpeakerKind::Player, Sight::OffScreen, false, Placement::Subtitle, "auto, off screen"},
      {SpeechMode::Auto, SpeakerKind::Ped, Sight::Behind, false, Placement::Subtitle, "auto, behind the camera"},
      {SpeechMode::Auto, SpeakerKind::Ped, Sight::TooFar, false, Placement::Hidden, "auto, too far"},
      {SpeechMode::Auto, SpeakerKind::Ped, none, false, Placement::Subtitle, "auto, ped gone"},
      {SpeechMode::Auto, SpeakerKind::Ambient, none, false, Placement::Subtitle, "auto, ambient"},
      {SpeechMode::Bubble, SpeakerKind::Ped, Sight::OnScreen, true, Placement::Bubble, "bubble, seen"},
      {SpeechMode::Bubble, SpeakerKind::Ped, Sight::OnScreen, false, Placement::Hidden, "bubble, behind a wall"},
      {SpeechMode::Bubble, SpeakerKind::Ped, Sight::OffScreen, false, Placement::Hidden, "bubble, off screen"},
      {SpeechMode::Bubble, SpeakerKind::Ambient, none, false, Placement::Subtitle, "bubble, ambient"},
      {SpeechMode::Subtitle, SpeakerKind::Ped, Sight::OnScreen, true, Placement::Subtitle, "subtitle, seen"},
      {SpeechMode::Subtitle, SpeakerKind::Ped, Sight::TooFar, false, Placement::Hidden, "subtitle, too far"},
  };
  // The enums are compared as int so that a failure prints plain numbers.
  for (const Case& c : cases)
    EXPECT_EQ(int(choose_placement(c.mode, c.kind, c.sight, c.in_sight)), int(c.expected)) << c.what;
}

// [SECTION] Placement
TEST(SpeechPlacement, ABubbleSitsCentredOverItsHeadPoint) {
  SpeechPlacer placer{1.0};
  SpeechScene scene;
  // clear() comes before any add: it readies the scene and sets its font, 22 at size 1.0.
  placer.clear(scene);
  EXPECT_EQ(scene.font, 22);
  ASSERT_TRUE(placer.add_bubble(scene, BubbleWish{"Hello there", 800, 600, 10, 0}));
  const SpeechItem& b = scene.items[0];
  EXPECT_EQ(b.anchor_x, 800);
  EXPECT_EQ(b.anchor_y, 600);
  // Boxes are in whole pixels, so an odd width puts the middle half a pixel off.
  EXPECT_NEAR(b.box.x + b.box.w / 2.0, 800, 1);
  // The tail takes 22 / 2 = 11 pixels, so the box's bottom edge is at 589 for a head at 600.
  EXPECT_EQ(b.box.y + b.box.h + 11, 600) << "the tail is half a font high";
}

TEST(SpeechPlacement, OverlappingBubblesAreStackedSoNoneCoversAnother) {
  SpeechPlacer placer{1.0};
  SpeechScene scene;
  placer.clear(scene);
  // Three speakers side by side, nearest in the middle; their bubbles would
  // all take the same place.
  Vec<BubbleWish> wishes;
  wishes.push(BubbleWish{"the far one on the left", 900, 600, 20, 0});
  wishes.push(BubbleWish{"the nearest", 960, 610, 5, 1});
  wishes.push(BubbleWish{"the middle one", 1010, 605, 12, 2});
  // Bubbles placed earlier keep their place and later ones give way, so the wishes must be sorted
  // nearest first: distances 5, 12, 20.
  sort_bubble_wishes(wishes);
  EXPECT_EQ(std::string(wishes[0].text.data(), wishes[0].text.size()), "the nearest");
  for (const BubbleWish& w : wishes) ASSERT_TRUE(placer.add_bubble(scene, w));
  // ASSERT, because the checks below index three items.
  ASSERT_EQ(scene.items.size(), 3u);
  for (usize i = 0; i < 3; ++i)
    for (usize j = i + 1; j < 3; ++j) EXPECT_FALSE(scene.items[i].box.overlaps(scene.items[j].box)) << i << j;
  // The nearest keeps its place; the others go above it, nearer lower.
  EXPECT_EQ(scene.items[0].box.y + scene.items[0].box.h + 11, 610);
  // A smaller y is higher on the stage. Items follow the order of adding, so item 1 is the speaker
  // at distance 12 and item 2 the one at 20.
  EXPECT_LT(scene.items[1].box.y, scene.items[0].box.y);
  EXPECT_LT(scene.items[2].box.y, scene.items[1].box.y);
  // Each still points at its own speaker.
  EXPECT_EQ(scene.items[2].anchor_x, 900);
}

TEST(SpeechPlacement, BubblesApartStayWhereTheyAreAndEdgesClamp) {
  SpeechPlacer placer{1.0};
  SpeechScene scene;
  placer.clear(scene);
  ASSERT_TRUE(placer.add_bubble(scene, BubbleWish{"left", 300, 500, 5, 0}));
  ASSERT_TRUE(placer.add_bubble(scene, BubbleWish{"right", 1500, 500, 6, 1}));
  // Both heads are at y 500 and both texts are short, so equal tops mean that neither bubble was
  // pushed up.
  EXPECT_EQ(scene.items[0].box.y, scene.items[1].box.y);
  // A speaker at the stage's right edge: the bubble stays on the stage.
  ASSERT_TRUE(placer.add_bubble(scene, BubbleWish{"at the edge, a longer line", 1920, 900, 7, 2}));
  // The box stops 16 pixels short of the edge, at 1904, although the head is at 1920.
  EXPECT_EQ(scene.items[2].box.x + scene.items[2].box.w, 1920 - 16);
}

TEST(SpeechPlacement, ABubbleWithNoRoomLeftAboveDoesNotFit) {
  SpeechPlacer placer{2.0};
  SpeechScene scene;
  placer.clear(scene);
  u32 placed = 0;
  // All sixteen wishes share one head point only 200 pixels below the top, so each bubble has to
  // go above those before it until the room runs out.
  for (u32 i = 0; i < 16; ++i)
    if (placer.add_bubble(scene, BubbleWish{"a line long enough to wrap over two lines of a bubble", 960, 200,
                                            f32(i), i}))
      ++placed;
  // Just the bounds are checked, so the test doesn't depend on how many bubbles of this size fit.
  EXPECT_GT(placed, 0u);
  EXPECT_LT(placed, 16u);
  // A refused bubble must leave nothing behind in the scene.
  EXPECT_EQ(scene.items.size(), placed);
}

TEST(SpeechPlacement, SubtitlesStackUpFromTheBottomNewestLowest) {
  SpeechPlacer placer{1.0};
  SpeechScene scene;
  placer.clear(scene);
  // Texts go in oldest first and the items keep that order, so the last item is the lowest on the
  // stage.
  Vec<Str> texts;
  texts.push("older");
  texts.push("newer");
  placer.add_subtitles(scene, texts);
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(scene.items[1].text, Str("newer"));
  // The lowest box ends 64 pixels above the stage's bottom, at 1016, and the next one up leaves a
  // gap of 6.
  EXPECT_EQ(scene.items[1].box.y + scene.items[1].box.h, 1080 - 64);
  EXPECT_EQ(scene.items[0].box.y + scene.items[0].box.h + 6, scene.items[1].box.y);
  EXPECT_NEAR(scene.items[0].box.x + scene.items[0].box.w / 2.0, 960, 1);
}

TEST(SpeechPlacement, SizeScalesTheFontAndTheBoxes) {
  // Font and greatest width double together, so both texts wrap alike and only the scale differs.
  // The last argument is the most lines allowed.
  SpeechBox small = text_box(wrap_for_box("twelve chars", 22, 380, 6), 22);
  SpeechBox large = text_box(wrap_for_box("twelve chars", 44, 760, 6), 44);
  // The small tolerances allow for each box being rounded to whole pixels on its own.
  EXPECT_NEAR(large.w, 2 * small.w, 3);
  EXPECT_NEAR(large.h, 2 * small.h, 2);
  std::string words;
  // Forty words are more than six lines of 380 pixels can hold, so the text reaches the line
  // limit.
  for (int i = 0; i < 40; ++i) words += "word ";
  WrappedText lines = wrap_for_box(words.c_str(), 22, 380, 6);
  SpeechBox wrapped = text_box(lines, 22);
  EXPECT_LE(wrapped.w, 380);
  EXPECT_EQ(lines.count, 6u);
  // 6 * 22 * 1.3 = 171.6 rounds to 172, and the margins add 22, one font size in all: 194.
  EXPECT_EQ(wrapped.h, i32(6 * 22 * 1.3 + 0.5) + 22) << "six lines, each 1.3 font sizes, and the margins";
}

TEST(SpeechRender, TheItemsTextOfAScene) {
  SpeechScene scene;
  SpeechItem bubble;
  bubble.placement = Placement::Bubble;
  bubble.box = {10, 20, 30, 40};
  bubble.anchor_x = 25;
  bubble.anchor_y = 70;
  bubble.text = "Hi\tyou\nthere, this is cut";
  bubble.wrapped.count = 2;
  // A line is its begin, its end (not included) and whether it was cut. 0 to 6 is "Hi, tab, you";
  // 7 skips the newline, and 7 to 18 is "there, this", which gets an ellipsis for the cut.
  bubble.wrapped.lines[0] = {0, 6, false};
  bubble.wrapped.lines[1] = {7, 18, true};
  SpeechItem subtitle;
  // Placement is left at its default, which comes out as a subtitle.
  subtitle.box = {1, 2, 3, 4};
  subtitle.text = "Ambient";
  subtitle.wrapped.count = 1;
  subtitle.wrapped.lines[0] = {0, 7, false};
  scene.items.push(bubble);
  scene.items.push(subtitle);
  String text = speech_items_text(scene);
  // Tabs part the fields and newlines the items, so the tab inside the bubble's text has to become
  // a space. A subtitle has no anchor fields.
  EXPECT_EQ(std::string(text.data(), text.size()), "b\t10\t20\t30\t40\t25\t70\tHi you\tthere, this\u2026\ns\t1\t2\t3\t4\tAmbient");
  EXPECT_EQ(std::string(speech_movie_name(3 * 65536 + 1).data()), "zelkor_speech_196609");
  // The request id is the slot number plus 512, here 196609 + 512 = 197121.
  EXPECT_EQ(speech_request_id(3 * 65536 + 1), 3u * 65536 + 1 + 512);
}

// [SECTION] Durations and the board
TEST(SpeechDuration, TheSettingTheModsDurationOrTheRule) {
  struct Case {
    // Zero means not set. A setting above zero wins over the duration a mod asked for, and that
    // wins over the rule of 2000 ms plus 50 for each character: "Hello" gives 2250.
    f64 secs;
    u64 asked;
    const char* text;
    // The ten-second limit belongs to the rule and the one-minute limit to a mod's request. The
    // setting may pass ten seconds, as 30 gives 30000.
    u64 expected;
  };
  const Case cases[] = {
      {0, 0, "", 2000},
      {0, 0, "Hello", 2250},
      {0, 0, "\xc3\xa9\xc3\xa9", 2100},  // characters, not bytes
      {0, 0, "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
             "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789",
       10000},  // 200 characters: 12 s by the rule, at most 10
      {0, 0, "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
             "0123456789012345678901234567890123456789012345678901234567890123456789",
       10000},  // 160 characters: exactly 10 s
      {0, 3500, "Hello", 3500},
      {0, 90000, "Hello", 60000},  // a mod's own duration: at most a minute
      {1.5, 3500, "Hello", 1500},
      {30, 0, "Hello", 30000},
  };
  for (const Case& c : cases) EXPECT_EQ(speech_duration_ms(c.secs, c.asked, c.text), c.expected) << c.text;
}

TEST(SpeechBoard, AtMostSixteenLinesTheOldestGoingFirst) {
  SpeechBoard board;
  // Line i ends at 1000 + i, which the expiry checks below rely on. Two lines over the limit push
  // out ids 1 and 2.
  for (u64 i = 1; i <= 18; ++i) board.put(SpeechLine{"", i, SpeakerKind::Ambient, 0, "x", 1000 + i});
  ASSERT_EQ(board.lines().size(), 16u);
  EXPECT_EQ(board.lines()[0].id, 3u);
  // The same sender's line again replaces it in place.
  board.put(SpeechLine{"", 5, SpeakerKind::Ambient, 0, "again", 5000});
  EXPECT_EQ(board.lines().size(), 16u);
  // The board now starts at id 3, so id 5 is at index 2. Its end has moved from 1005 to 5000.
  EXPECT_EQ(board.lines()[2].text.view(), Str("again"));
  // Another sender's line of the same number is another line.
  board.put(SpeechLine{"zelkor-b", 5, SpeakerKind::Ambient, 0, "b", 5000});
  // The added line is a seventeenth, so the oldest, id 3, goes.
  EXPECT_EQ(board.lines()[0].id, 4u);
  // A line ends when its time is reached, so 1010 takes id 10 too. Six lines go, ids 4 and 6 to
  // 10, since the replaced id 5 lasts until 5000: 16 - 6 = 10.
  EXPECT_TRUE(board.expire(1010));
  EXPECT_EQ(board.lines().size(), 10u) << "ids 4 to 10 ran out at 1010";
  // The result tells whether a line was removed; a second call at the same time finds none.
  EXPECT_FALSE(board.expire(1010));
  EXPECT_TRUE(board.drop_sender("zelkor-b"));
  EXPECT_EQ(board.lines().size(), 9u);
}

TEST(SpeechEvent, APayloadReadsBackAndBadOnesAreRefused) {
  String payload = encode_speech_event(7, SpeakerKind::Ped, 0x220002, 4500, "Over here!");
  // The fields are id, kind letter, ped handle in decimal, duration and text. 0x220002 is 2228226.
  EXPECT_EQ(payload.view(), Str("7\tp\t2228226\t4500\tOver here!"));
  Opt<SpeechLine> line = decode_speech_event(payload, 1000);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->id, 7u);
  EXPECT_EQ(int(line->kind), int(SpeakerKind::Ped));
  EXPECT_EQ(line->ped, 0x220002);
  // The payload carries a duration, and the reader adds its own current time: 1000 + 4500 = 5500.
  EXPECT_EQ(line->until_ms, 5500u);
  EXPECT_EQ(line->text.view(), Str("Over here!"));

  // A text too long for the event is cut at a character boundary.
  std::string long_text;
  // 300 characters of two bytes make 600 bytes, well over the 448 a payload may have.
  for (int i = 0; i < 300; ++i) long_text += "\xc3\xa9";
  String cut = encode_speech_event(1, SpeakerKind::Ambient, 0, 100, long_text.c_str());
  EXPECT_LE(cut.size(), 448u);
  EXPECT_EQ(cut.size() % 2, 0u) << "'1\\ta\\t0\\t100\\t' is 10 bytes, then whole two-byte characters";

  // In order: nothing at all, no text field, an id that is no number, an unknown kind, a negative
  // ped, a duration of 0, a kind of two letters, and a duration just over a minute.
  const char* bad[] = {"", "7\tp\t1\t100", "x\tp\t1\t100\thi", "7\tq\t1\t100\thi", "7\tp\t-1\t100\thi",
                       "7\ta\t0\t0\thi", "7\tpp\t1\t100\thi", "7\ta\t0\t60001\thi"};
  for (const char* b : bad) EXPECT_FALSE(decode_speech_event(b, 0)) << b;
}
