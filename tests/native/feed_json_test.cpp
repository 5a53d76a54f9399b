// feed.json: the writer's exact layout, the reader's rules and tolerances, and
// every file the writer makes read back by Python's json module.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/feed/feed.h"
#include "tests/support/sample_posts.h"
#include "src/feed/feed_files.h"
#include "src/feed/feed_json.h"
#include "zelkor-rt/base/fmt.h"

using namespace zelkor;

namespace {

// Copies by length, so zero bytes inside the text survive into the comparison.
std::string str(Str s) { return std::string(s.data(), s.size()); }

// A file holding one post object, given as text.
std::string one_post(const std::string& post) {
  // Everything around the post is valid, so whether the file is accepted depends on the post
  // alone.
  return "{\"version\": 1, \"next_id\": 1, \"posts\": [" + post + "]}";
}

Opt<FeedFile> parse(const std::string& text) { return parse_feed_json(Str(text.data(), text.size())); }

}  // namespace

// [SECTION] Writer

TEST(FeedJsonWriter, EmptyFeedIsFiveLines) {
  Feed feed;
  // A new feed starts at next_id 1, and an empty list stays on one line as [] instead of opening a
  // block.
  EXPECT_EQ(str(feed_json_text(feed)), "{\n  \"version\": 1,\n  \"next_id\": 1,\n  \"posts\": []\n}\n");
}

TEST(FeedJsonWriter, FullPostBlocksByteForByte) {
  Feed feed;
  Post a = sample::post(7, Profile::Lucia, PostKind::Reel);
  a.media_files.push(String("media/reel_7_00.bmp"));
  a.media_files.push(String("media/reel_7_01.bmp"));
  a.caption = String("say \"hi\" \\ now\nnext \x01 caf\xC3\xA9 /");
  a.clock = String("21:05");
  a.x = -1234.567f;
  a.y = 0.0f;
  a.z = 12.5f;
  a.heading = 0.0f;
  // The largest u32, which would come out as -1 if the writer treated likes as signed.
  a.likes = 4294967295u;
  a.reactions.push(Reaction{String("Lucia"), String("<3")});
  a.reactions.push(Reaction{String("Cal Hampton"), String("<3")});
  Post b = sample::post(8, Profile::Leonida, PostKind::Photo);
  // Coordinates get two decimals: 3.14159 becomes 3.14, -0.001 keeps its sign as -0.00, and 99.999
  // carries over to 100.00. The heading gets one decimal, so -3.14159 becomes -3.1.
  b.x = 3.14159f;
  b.y = -0.001f;
  b.z = 99.999f;
  b.heading = -3.14159f;
  feed.posts.push(a);
  feed.posts.push(b);
  feed.next_id = 9;
  // Member order, indentation and line breaks are all part of the comparison. Media files and
  // reactions stay on one line however many there are.
  const char* expected =
      "{\n"
      "  \"version\": 1,\n"
      "  \"next_id\": 9,\n"
      "  \"posts\": [\n"
      "    {\n"
      "      \"id\": 7,\n"
      "      \"profile\": \"lucia\",\n"
      "      \"kind\": \"reel\",\n"
      "      \"media_files\": [\"media/reel_7_00.bmp\", \"media/reel_7_01.bmp\"],\n"
      "      \"caption\": \"say \\\"hi\\\" \\\\ now\\nnext \\u0001 caf\xC3\xA9 /\",\n"
      "      \"clock\": \"21:05\",\n"
      "      \"x\": -1234.57,\n"
      "      \"y\": 0.00,\n"
      "      \"z\": 12.50,\n"
      "      \"heading\": 0.0,\n"
      "      \"likes\": 4294967295,\n"
      "      \"reactions\": [{\"contact\": \"Lucia\", \"emoji\": \"<3\"}, {\"contact\": \"Cal Hampton\", "
      "\"emoji\": \"<3\"}]\n"
      "    },\n"
      "    {\n"
      "      \"id\": 8,\n"
      "      \"profile\": \"leonida\",\n"
      "      \"kind\": \"photo\",\n"
      "      \"media_files\": [],\n"
      "      \"caption\": \"Golden hour in Vice Beach\",\n"
      "      \"clock\": \"18:30\",\n"
      "      \"x\": 3.14,\n"
      "      \"y\": -0.00,\n"
      "      \"z\": 100.00,\n"
      "      \"heading\": -3.1,\n"
      "      \"likes\": 40,\n"
      "      \"reactions\": []\n"
      "    }\n"
      "  ]\n"
      "}\n";
  EXPECT_EQ(str(feed_json_text(feed)), expected);
}

TEST(FeedJsonWriter, NonFiniteNumbersAreWrittenAsZero) {
  Feed feed;
  Post p = sample::post(1, Profile::Jason, PostKind::Photo);
  // JSON has no notation for infinity or NaN, so writing them as they are would make the whole
  // file unreadable at the next start. Negative infinity also loses its sign and becomes 0.00.
  p.x = __builtin_inff();
  p.y = -__builtin_inff();
  p.z = __builtin_nanf("");
  p.heading = __builtin_nanf("");
  feed.posts.push(p);
  std::string text = str(feed_json_text(feed));
  EXPECT_NE(text.find("\"x\": 0.00,\n      \"y\": 0.00,\n      \"z\": 0.00,\n      \"heading\": 0.0,"),
            std::string::npos)
      << text;
  EXPECT_TRUE(parse(text).has());
}

TEST(FeedJsonWriter, JsonString) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"tab\there", "\"tab\\there\""},
      {"line\nfeed\rreturn", "\"line\\nfeed\\rreturn\""},
      {"\x01\x08\x1f", "\"\\u0001\\u0008\\u001f\""},
      {"slash / and \x7f", "\"slash / and \x7f\""},
      {"caf\xC3\xA9 \xF0\x9F\x93\xB7", "\"caf\xC3\xA9 \xF0\x9F\x93\xB7\""},
  };
  for (const Case& c : cases) EXPECT_EQ(str(json_string(c.in)), c.out) << c.in;
  String with_nul(Str("a\0b", 3));
  EXPECT_EQ(str(json_string(with_nul)), "\"a\\u0000b\"");
}

// [SECTION] Reader

TEST(FeedJsonReader, ReadsBackWhatTheWriterWrote) {
  Feed feed;
  Post a = sample::post(3, Profile::Jason, PostKind::Photo);
  a.media_files.push(String("media/snap_3.bmp"));
  a.caption = String("tricky \"text\" \\ \t\n\x02 \xC3\xA9");
  a.reactions.push(Reaction{String("Dre'Quan"), String("<3")});
  // 100.25 and 1.5 are exact in binary and fit the decimals the writer keeps, so the values read
  // back can be compared for equality. A number such as 0.123 would come back rounded.
  a.x = 100.25f;
  a.heading = 1.5f;
  feed.posts.push(a);
  feed.posts.push(sample::post(4, Profile::Lucia, PostKind::Reel));
  feed.next_id = 5;
  Opt<FeedFile> file = parse(str(feed_json_text(feed)));
  ASSERT_TRUE(file.has());
  ASSERT_EQ(file->posts.size(), 2u);
  const Post& p = file->posts[0];
  EXPECT_EQ(p.id, 3u);
  EXPECT_EQ(p.profile, Profile::Jason);
  EXPECT_EQ(p.kind, PostKind::Photo);
  ASSERT_EQ(p.media_files.size(), 1u);
  EXPECT_EQ(p.media_files[0], "media/snap_3.bmp");
  EXPECT_EQ(p.caption, a.caption);
  EXPECT_EQ(p.clock, "18:30");
  EXPECT_EQ(p.x, 100.25f);
  EXPECT_EQ(p.heading, 1.5f);
  EXPECT_EQ(p.likes, 40u);
  ASSERT_EQ(p.reactions.size(), 1u);
  EXPECT_EQ(p.reactions[0].contact, "Dre'Quan");
  EXPECT_EQ(file->posts[1].profile, Profile::Lucia);
  EXPECT_EQ(file->posts[1].kind, PostKind::Reel);
  EXPECT_EQ(file->next_id, 5u);
}

TEST(FeedJsonReader, NextIdRules) {
  // The result is the larger of the file's next_id and the highest usable post id plus one, and at
  // least 1. With next_id 3 and ids 5 and 9 it is 10; with next_id 50 and id 5 it stays 50. In the
  // last case the huge id is passed over, so 4 wins against 2 + 1.
  struct Case {
    const char* text;
    u64 next_id;
  } cases[] = {
      {"{\"next_id\": 3, \"posts\": [{\"id\": 5}, {\"id\": 9}]}", 10},
      {"{\"next_id\": 0, \"posts\": []}", 1},
      {"{\"next_id\": 0}", 1},
      {"{}", 1},
      {"{\"next_id\": 50, \"posts\": [{\"id\": 5}]}", 50},
      {"{\"posts\": [{\"id\": 9}, {\"id\": 2}]}", 10},
      {"{\"posts\": [{}]}", 1},  // a post without id is #0
      // The gallery page's script reads ids exactly up to 2^53 - 1: a next_id
      // past it counts as not given, an id past it raises nothing (the load
      // renumbers that post), and the last id has no next one.
      {"{\"next_id\": 9007199254740991}", 9007199254740991ULL},
      {"{\"next_id\": 9007199254740992}", 1},
      {"{\"next_id\": 18446744073709551615}", 1},
      {"{\"next_id\": 18446744073709551615, \"posts\": [{\"id\": 6}]}", 7},
      {"{\"posts\": [{\"id\": 9007199254740990}]}", 9007199254740991ULL},
      {"{\"posts\": [{\"id\": 9007199254740991}]}", 1},
      {"{\"posts\": [{\"id\": 9007199254740992}]}", 1},
      {"{\"posts\": [{\"id\": 18446744073709551615}]}", 1},
      {"{\"next_id\": 4, \"posts\": [{\"id\": 18446744073709551615}, {\"id\": 2}]}", 4},
  };
  for (const Case& c : cases) {
    Opt<FeedFile> file = parse(c.text);
    ASSERT_TRUE(file.has()) << c.text;
    EXPECT_EQ(file->next_id, c.next_id) << c.text;
  }
}

TEST(FeedJsonReader, ProfileAndKindStrings) {
  // A profile matches by its slug or by its handle with the @, ignoring case. Anything else falls
  // back to Leonida without failing the file, including a handle without its @ and a slug with a
  // trailing space.
  struct Case {
    const char* profile;
    Profile want;
  } profiles[] = {
      {"jason", Profile::Jason},        {"JASON", Profile::Jason},
      {"@jason_duval", Profile::Jason}, {"lucia", Profile::Lucia},
      {"Lucia", Profile::Lucia},        {"@lucia_caminos", Profile::Lucia},
      {"@LUCIA_CAMINOS", Profile::Lucia}, {"lucia_caminos", Profile::Leonida},
      {"leonida", Profile::Leonida},    {"", Profile::Leonida},
      {"jason ", Profile::Leonida},
  };
  for (const Case& c : profiles) {
    Opt<FeedFile> file = parse(one_post(std::string("{\"profile\": \"") + c.profile + "\"}"));
    ASSERT_TRUE(file.has()) << c.profile;
    EXPECT_EQ(file->posts[0].profile, c.want) << c.profile;
  }
  // Only "reel", in whatever case, makes a Reel; unknown and empty kinds become photos, so the
  // file still loads.
  struct KindCase {
    const char* kind;
    PostKind want;
  } kinds[] = {{"reel", PostKind::Reel}, {"REEL", PostKind::Reel}, {"Reel", PostKind::Reel},
               {"photo", PostKind::Photo}, {"video", PostKind::Photo}, {"", PostKind::Photo}};
  for (const KindCase& c : kinds) {
    Opt<FeedFile> file = parse(one_post(std::string("{\"kind\": \"") + c.kind + "\"}"));
    ASSERT_TRUE(file.has()) << c.kind;
    EXPECT_EQ(file->posts[0].kind, c.want) << c.kind;
  }
}

TEST(FeedJsonReader, MissingMembersTakeDefaults) {
  Opt<FeedFile> file = parse(one_post("{}"));
  ASSERT_TRUE(file.has());
  const Post& p = file->posts[0];
  // Id 0 marks a post whose id was not given; the reader itself does not number it.
  EXPECT_EQ(p.id, 0u);
  EXPECT_EQ(p.profile, Profile::Leonida);
  EXPECT_EQ(p.kind, PostKind::Photo);
  EXPECT_TRUE(p.media_files.empty());
  EXPECT_EQ(p.caption, "");
  // Together with the Leonida profile and the photo kind, the clock is a default that is not
  // simply empty or zero.
  EXPECT_EQ(p.clock, "12:00");
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_EQ(p.heading, 0.0f);
  EXPECT_EQ(p.likes, 0u);
  EXPECT_TRUE(p.reactions.empty());

  file = parse(one_post(
      "{\"id\": 2, \"reactions\": [{\"contact\": \"Lucia\"}, {\"contact\": \"\", \"emoji\": \"x\"}, "
      "{\"emoji\": \"y\"}, {\"contact\": \"Jason\", \"emoji\": \":)\"}]}"));
  ASSERT_TRUE(file.has());
  const Vec<Reaction>& r = file->posts[0].reactions;
  ASSERT_EQ(r.size(), 2u);  // the empty and the missing contact are dropped
  EXPECT_EQ(r[0].contact, "Lucia");
  // A reaction without an emoji takes the heart, while one without a contact is dropped, since it
  // names nobody.
  EXPECT_EQ(r[0].emoji, "<3");
  EXPECT_EQ(r[1].contact, "Jason");
  EXPECT_EQ(r[1].emoji, ":)");
}

TEST(FeedJsonReader, NumbersOfEachField) {
  Opt<FeedFile> file = parse(one_post("{\"likes\": 4294967297}"));  // 2^32 + 1
  ASSERT_TRUE(file.has());
  // Likes are read as 64 bits and cut to the low 32: 4294967297 - 4294967296 = 1. Too large a
  // count therefore wraps instead of failing the file.
  EXPECT_EQ(file->posts[0].likes, 1u);
  // Floats take every JSON number form: whole, negative, and with an exponent of either case. Here
  // -0 is accepted, though the integer fields below refuse it.
  file = parse(one_post("{\"x\": -12, \"y\": 1e2, \"z\": 0.5E-1, \"heading\": -0}"));
  ASSERT_TRUE(file.has());
  EXPECT_EQ(file->posts[0].x, -12.0f);
  EXPECT_EQ(file->posts[0].y, 100.0f);
  EXPECT_EQ(file->posts[0].z, 0.05f);
  // Tokens that do not fit their field abandon the whole file.
  const char* wrong[] = {
      "{\"likes\": 1.5}",    "{\"id\": -1}",       "{\"id\": 1e3}",  "{\"id\": 18446744073709551616}",
      "{\"likes\": -0}",     "{\"x\": 1e39}",      "{\"x\": \"1\"}", "{\"x\": .5}",
      "{\"x\": 1e}",         "{\"heading\": true}", "{\"id\": null}", "{\"x\": +1}",
  };
  // Integer fields take plain digits only, so 1e3 fails although it is whole, and
  // 18446744073709551616 is one more than a u64 holds. 1e39 is beyond the largest float, about
  // 3.4e38. The forms .5, 1e and +1 are not JSON numbers, and a null does not stand for a missing
  // member.
  for (const char* post : wrong) EXPECT_FALSE(parse(one_post(post)).has()) << post;
  // The top-level integer follows the same rule: a fraction is refused even when it is zero.
  EXPECT_FALSE(parse("{\"next_id\": 2.0}").has());
}

TEST(FeedJsonReader, StringsAndEscapes) {
  Opt<FeedFile> file = parse(one_post(
      "{\"caption\": \"a\\/b\\b\\f\\n\\r\\t\\\"\\\\ \\u00e9\\u0041\\ud83d\\udcf7 raw\ttab\"}"));
  ASSERT_TRUE(file.has());
  // The literal is split after \xA9 because the A that follows is a hex digit and would be read as
  // part of the escape. The raw tab is accepted, although strict JSON wants it escaped.
  EXPECT_EQ(str(file->posts[0].caption), "a/b\b\f\n\r\t\"\\ \xC3\xA9" "A raw\ttab");
  const char* wrong[] = {
      "{\"caption\": \"bad \\x escape\"}", "{\"caption\": \"short \\u12\"}",
      "{\"caption\": \"short \\u12g4\"}",  "{\"caption\": \"no end}]}",
      "{\"media_files\": [\"a\", 3]}",     "{\"reactions\": [\"Lucia\"]}",
      "{\"caption\": 3}",                  "{\"media_files\": \"media/a.bmp\"}",
  };
  // A known member of the wrong type fails the whole file, even when it is one element deep in a
  // list. In the "no end" case the string swallows the closing brackets and never finishes.
  for (const char* post : wrong) EXPECT_FALSE(parse(one_post(post)).has()) << post;
}

TEST(FeedJsonReader, StructureErrorsLeaveNothing) {
  Feed feed;
  feed.posts.push(sample::post(1, Profile::Jason, PostKind::Photo));
  std::string good = str(feed_json_text(feed));
  // The unchanged text must parse first; otherwise the variants built from it could be refused for
  // some other reason than the damage done to them.
  ASSERT_TRUE(parse(good).has());
  const std::string wrong[] = {
      "\xEF\xBB\xBF" + good,                       // byte order mark
      good.substr(0, good.size() / 2),             // cut in the middle
      good.substr(0, good.size() - 3),             // cut before the last brace
      "[" + good + "]",                            // top level not an object
      "",
      "   ",
      "{\"posts\": [{\"id\": 1},]}",               // comma before ]
      "{\"posts\": [{\"id\": 1,}]}",               // comma before }
      "{\"next_id\": 2,}",
      "{\"posts\": [{\"id\": 1}] \"next_id\": 2}",  // missing separator
      "{\"posts\": [{\"id\": 1}]; \"next_id\": 2}",
      "{\"next_id\" 2}",                            // missing colon
      "{next_id: 2}",
      "{\"posts\": [1]}",
      "{\"posts\": {}}",
      "{\"posts\": [{\"id\": 1}, [] ]}",
      "{\"x\": tru}",
      "{\"x\": True}",
      "{\"x\": nul}",
      "{\"x\": undefined}",
      "{,}",
  };
  // Each error gives no result at all, even where complete posts came before it, so a caller never
  // gets half a feed.
  for (const std::string& text : wrong) EXPECT_FALSE(parse(text).has()) << text;
  // Trailing text after the closing brace is ignored.
  EXPECT_TRUE(parse(good + "garbage ]]").has());
  // Leading whitespace is skipped, unlike the byte order mark refused above.
  EXPECT_TRUE(parse("\r\n\t " + good).has());
}

TEST(FeedJsonReader, UnknownMembersOfEveryTypeAreSkipped) {
  // The skipped values include a string holding an escaped quote and a bracket, so a skipper that
  // merely counted brackets would lose its place. Version 7 is accepted too: the number does not
  // decide whether the file loads.
  std::string text =
      "{\"version\": 7, \"meta\": {\"a\": [1, 2, {\"b\": [true, false, null, \"s\\\"]\"]}], \"c\": {}},"
      " \"n\": -1.5e+3, \"t\": true, \"f\": false, \"z\": null, \"list\": [[], [[]], {}],"
      " \"posts\": [{\"extra\": {\"deep\": [[[\"x\"]]]}, \"id\": 4, \"flag\": null, \"num\": 12,"
      " \"reactions\": [{\"contact\": \"Lucia\", \"at\": 17, \"more\": {\"k\": [1]}, \"ok\": true}]}],"
      " \"after\": \"posts\"}";
  Opt<FeedFile> file = parse(text);
  ASSERT_TRUE(file.has());
  ASSERT_EQ(file->posts.size(), 1u);
  EXPECT_EQ(file->posts[0].id, 4u);
  ASSERT_EQ(file->posts[0].reactions.size(), 1u);
  EXPECT_EQ(file->posts[0].reactions[0].contact, "Lucia");
  // The file gives no next_id, so it follows from the highest id: 4 + 1.
  EXPECT_EQ(file->next_id, 5u);
}

TEST(FeedJsonReader, LaterMembersWin) {
  // A repeated member replaces the earlier value and is not merged with it: posts #1 and #2
  // disappear, and media_files ends as m2 and m3 without m1.
  Opt<FeedFile> file = parse(
      "{\"posts\": [{\"id\": 1}, {\"id\": 2}], \"posts\": [{\"id\": 3, \"caption\": \"a\", "
      "\"caption\": \"b\", \"media_files\": [\"m1\"], \"media_files\": [\"m2\", \"m3\"]}]}");
  ASSERT_TRUE(file.has());
  ASSERT_EQ(file->posts.size(), 1u);
  EXPECT_EQ(file->posts[0].id, 3u);
  EXPECT_EQ(file->posts[0].caption, "b");
  ASSERT_EQ(file->posts[0].media_files.size(), 2u);
  EXPECT_EQ(file->posts[0].media_files[0], "m2");
}

TEST(FeedJsonReader, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::string deep = "{\"x\": ";
  deep.append(100000, '[');
  // The brackets are balanced, so the text is valid JSON and depth is the only ground for refusing
  // it.
  deep.append(100000, ']');
  deep.append("}");
  EXPECT_FALSE(parse(deep).has());
  std::string objects = "{\"x\": ";
  // The same depth built from objects, so that a limit kept only for arrays would not pass.
  for (int i = 0; i < 100000; ++i) objects.append("{\"a\": ");
  objects.append("1");
  objects.append(100000, '}');
  objects.append("}");
  EXPECT_FALSE(parse(objects).has());
  // Moderate nesting inside unknown members is fine.
  std::string fine = "{\"x\": ";
  // Forty levels are tried both at the top level and inside a post, as unknown members can occur
  // in either place.
  fine.append(40, '[');
  fine.append(40, ']');
  fine.append(", \"posts\": [{\"id\": 1, \"w\": ");
  fine.append(40, '[');
  fine.append(40, ']');
  fine.append("}]}");
  EXPECT_TRUE(parse(fine).has());
}

TEST(FeedJsonReader, ManyPostsLoadUntilTheNextAddition) {
  // The file's next_id is deliberately too low: the highest id is 130, so the reader must raise it
  // to 131.
  std::string text = "{\"next_id\": 1, \"posts\": [";
  for (int i = 1; i <= 130; ++i) {
    if (i > 1) text.append(", ");
    text.append("{\"id\": " + std::to_string(i) + "}");
  }
  text.append("]}");
  Opt<FeedFile> file = parse(text);
  ASSERT_TRUE(file.has());
  // Loading does not trim to MAX_POSTS; all 130 stay until a post is added.
  EXPECT_EQ(file->posts.size(), 130u);
  Feed feed;
  feed.posts = std::move(file->posts);
  feed.next_id = file->next_id;
  EXPECT_EQ(feed.next_id, 131u);
  // The addition makes 131 posts. Trimming to 120 drops #1 to #11 from the front, and next_id
  // moves past the new id to 132.
  add_post(feed, sample::post(131, Profile::Jason, PostKind::Photo));
  ASSERT_EQ(feed.posts.size(), MAX_POSTS);
  EXPECT_EQ(feed.posts[0].id, 12u);  // the 11 oldest went
  EXPECT_EQ(feed.posts.back().id, 131u);
  EXPECT_EQ(feed.next_id, 132u);
}

// Three bytes of "{}," become a whole post block in feed.json and a card in
// the page: 4 MiB of them would be written back as hundreds of megabytes,
// stalling the game at every start and leaving a file no start can read.
TEST(FeedJsonReader, AFileOfThousandsOfPostsIsNotAFeed) {
  auto posts_file = [](usize count) {
    std::string text = "{\"posts\": [";
    // An empty object is the shortest post the reader accepts, which makes these files the worst
    // case for growth when written back.
    for (usize i = 0; i < count; ++i) text.append(i == 0 ? "{}" : ",{}");
    text.append("]}");
    return text;
  };
  Opt<FeedFile> most = parse(posts_file(FEED_JSON_MAX_POSTS));
  ASSERT_TRUE(most.has());
  EXPECT_EQ(most->posts.size(), FEED_JSON_MAX_POSTS);
  Feed feed;
  feed.posts = std::move(most->posts);
  // The largest accepted number of posts, written out with default members, must stay well below
  // the size the reader takes, with half the limit left for captions and media names.
  EXPECT_LT(feed_json_text(feed).size(), FEED_FILE_LIMIT / 2);  // read back whole
  EXPECT_FALSE(parse(posts_file(FEED_JSON_MAX_POSTS + 1)).has());
  // A later "posts" member replaces the earlier one, so each is counted alone.
  std::string two = posts_file(FEED_JSON_MAX_POSTS);
  // Inserting before the last character puts the second list inside the top-level object. Were the
  // counts added up, this file would be one post over the limit and refused.
  two.insert(two.size() - 1, ", \"posts\": [{}]");
  Opt<FeedFile> replaced = parse(two);
  ASSERT_TRUE(replaced.has());
  EXPECT_EQ(replaced->posts.size(), 1u);
}

// [SECTION] An independent reader

namespace {

// Hex keeps spaces and newlines in a caption from breaking the line-based format the script
// splits. The cast to u8 matters where char is signed: byte 0xC3 would otherwise give a negative
// index, but here becomes "c3".
std::string hex(Str s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char c : s) {
    out.push_back(digits[u8(c) >> 4]);
    out.push_back(digits[u8(c) & 15]);
  }
  return out;
}

u32 float_bits(f32 v) {
  u32 b;
  // Copying the bytes gives the exact bit pattern, so negative zero, NaN and the smallest values
  // reach the script without passing through decimal text.
  std::memcpy(&b, &v, 4);
  return b;
}

// The values the file must hold, one per line, strings as hex of their bytes
// and floats as their bits, for the checking script below.
std::string expectations(const Feed& feed) {
  // The script takes these lines strictly in sequence and checks each key, so the order here must
  // match its take() calls, and a new member has to be added in both places.
  std::string out = "next_id " + std::to_string(feed.next_id) + "\nposts " +
                    std::to_string(feed.posts.size()) + "\n";
  for (const Post& p : feed.posts) {
    out += "id " + std::to_string(p.id) + "\n";
    out += std::string("profile ") + profile_info(p.profile).slug + "\n";
    out += "kind " + str(kind_slug(p.kind)) + "\n";
    out += "media " + std::to_string(p.media_files.size()) + "\n";
    for (const String& m : p.media_files) out += "s " + hex(m) + "\n";
    out += "caption " + hex(p.caption) + "\n";
    out += "clock " + hex(p.clock) + "\n";
    char buf[64];
    // Eight digits with the highest byte first, so 1.0 is 3f800000. The script reverses the bytes
    // before it unpacks them as little-endian.
    std::snprintf(buf, sizeof buf, "floats %08x %08x %08x %08x\n", float_bits(p.x), float_bits(p.y),
                  float_bits(p.z), float_bits(p.heading));
    out += buf;
    out += "likes " + std::to_string(p.likes) + "\n";
    out += "reactions " + std::to_string(p.reactions.size()) + "\n";
    for (const Reaction& r : p.reactions) out += "r " + hex(r.contact) + " " + hex(r.emoji) + "\n";
  }
  return out;
}

// Reads the file with json (floats as exact decimals) and compares it with the
// expectations: floats must be the exact binary value rounded half to even
// (non-finite ones 0), strings exact.
const char* CHECK_SCRIPT = R"PY(
import json, struct, sys
from decimal import Decimal, ROUND_HALF_EVEN, getcontext
getcontext().prec = 400
feed = json.load(open(sys.argv[1], encoding='utf-8'), parse_float=Decimal)
lines = iter(open(sys.argv[2]).read().split('\n'))
def take(key):
    parts = next(lines).split(' ')
    assert parts[0] == key, (key, parts)
    return parts[1:]
def text(h): return bytes.fromhex(h).decode('utf-8') if h else ''
def rounded(bits, places):
    v = struct.unpack('<f', bytes.fromhex(bits)[::-1])[0]
    if v != v or v in (float('inf'), float('-inf')): v = 0.0
    return Decimal(v).quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_EVEN)
assert set(feed) == {'version', 'next_id', 'posts'}, feed.keys()
assert feed['version'] == 1
assert feed['next_id'] == int(take('next_id')[0])
count = int(take('posts')[0])
assert len(feed['posts']) == count
for post in feed['posts']:
    assert list(post) == ['id', 'profile', 'kind', 'media_files', 'caption', 'clock', 'x', 'y', 'z', 'heading', 'likes', 'reactions'], list(post)
    assert post['id'] == int(take('id')[0])
    assert post['profile'] == take('profile')[0]
    assert post['kind'] == take('kind')[0]
    n = int(take('media')[0])
    assert post['media_files'] == [text(take('s')[0]) for _ in range(n)]
    assert post['caption'] == text(take('caption')[0]), post['caption']
    assert post['clock'] == text(take('clock')[0])
    bits = take('floats')
    for key, b, places in zip(['x', 'y', 'z', 'heading'], bits, [2, 2, 2, 1]):
        want = rounded(b, places)
        assert isinstance(post[key], Decimal), (key, post[key])
        assert post[key] == want and str(post[key]).lstrip('-') == str(abs(want)), (key, post[key], want)
    assert post['likes'] == int(take('likes')[0])
    n = int(take('reactions')[0])
    want = []
    for _ in range(n):
        c, e = take('r')
        want.append({'contact': text(c), 'emoji': text(e)})
    assert post['reactions'] == want, (post['reactions'], want)
print('ok')
)PY";

std::string temp_dir() {
  std::string pattern = testing::TempDir() + "zk-feed-json-XXXXXX";
  // Empty when it cannot be made: the caller fails rather than write (and
  // later remove) anything elsewhere.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void write_text(const std::string& path, const std::string& text) {
  // Binary mode keeps line endings as given. The stream closes on return, so the file is complete
  // before the script opens it.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace

TEST(FeedJsonWriter, PythonJsonReadsTheSameValues) {
  Feed empty;
  Feed full;
  // Higher than every id below, the last of which is 39 * 7 + 1 = 274.
  full.next_id = 1000;
  const char* captions[] = {"plain", "quote \" backslash \\ slash /", "controls \x01\x02\x1f\x7f \t\r\n",
                            "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8C\xB4", "<b>bold</b> & 'apostrophe'", ""};
  // 0.125 and 0.375 are exact ties at two decimals and must round to even, giving 0.12 and 0.38;
  // as a heading, -7.25 gives -7.2. The others cover negative zero, the smallest and nearly the
  // largest float, and the non-finite values written as 0.
  f32 values[] = {-1234.567f, 0.0f,    -0.0f,   0.125f,  0.375f, 1234.5f,     -0.001f,
                  99.995f,    1e-45f,  3.4e38f, -7.25f,  1e10f,  __builtin_inff(), __builtin_nanf("")};
  u32 count = sizeof values / sizeof values[0];
  // Forty rounds are more than the 14 values and 6 captions, so every value lands in each of the
  // four float fields despite their different offsets.
  for (u32 i = 0; i < 40; ++i) {
    Post p = sample::post(i * 7 + 1, Profile(i % 3), PostKind(i % 2));
    p.caption = String(captions[i % 6]);
    p.clock = String(i % 2 ? "00:00" : "23:59");
    p.x = values[i % count];
    p.y = values[(i + 3) % count];
    p.z = values[(i + 5) % count];
    p.heading = values[(i + 7) % count];
    p.likes = i == 0 ? U32_MAX : i * 11;
    // Gives posts with no, one and two media files in turn, so the empty list is covered as well.
    for (u32 k = 0; k < i % 3; ++k) p.media_files.push(cat("media/reel_", u64_text(i), "_0", u64_text(k), ".bmp"));
    if (i % 4 == 1) p.reactions.push(Reaction{String("Lucia"), String("<3")});
    if (i % 4 == 2) p.reactions.push(Reaction{String("Dre'Quan \"Q\""), String("\xE2\x9D\xA4")});
    full.posts.push(p);
  }
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  write_text(dir + "/check.py", CHECK_SCRIPT);
  int n = 0;
  for (const Feed* feed : {&empty, &full}) {
    std::string json = dir + "/feed" + std::to_string(n) + ".json";
    std::string want = dir + "/want" + std::to_string(n) + ".txt";
    ++n;
    write_text(json, str(feed_json_text(*feed)));
    write_text(want, expectations(*feed));
    // Needs python3 on the path. Sending the error stream to the output puts a failed assertion's
    // traceback into the test message.
    std::string command = "python3 " + dir + "/check.py " + json + " " + want + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) output += buf;
    // pclose waits for the script and returns its exit status, so it comes after the output has
    // been read to the end. A failed assertion in the script gives a status other than 0.
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ok\n");
  }
  std::filesystem::remove_all(dir);
}
