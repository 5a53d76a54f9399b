// Captions, likes, sending posts to contacts and the reactions that follow.
#include <gtest/gtest.h>

#include <string>

#include "src/feed/captions.h"
#include "src/feed/reactions.h"
#include "tests/support/fake_feed_seams.h"

using namespace zelkor;

namespace {

// Copies by length, so the text needs no terminator, and a failed comparison prints as readable
// text.
std::string str(Str s) { return std::string(s.data(), s.size()); }

// Sets the fields these tests depend on and leaves the rest of Post at its defaults. The 50 likes
// matter only to tests that give no count of their own.
Post post(u64 id, Profile profile, PostKind kind, u32 likes = 50) {
  Post p;
  p.id = id;
  p.profile = profile;
  p.kind = kind;
  p.likes = likes;
  return p;
}

// The delay send_to_contact must choose, computed here from the rule.
u64 expected_due(u64 id, Str contact, u64 now) {
  // The arithmetic is unsigned 64-bit and wraps, so even an id of U64_MAX gives one definite hash.
  u64 hash = (id * 131) ^ now;
  // The u8 cast keeps bytes above 0x7F from being sign-extended where char is signed, which would
  // change the hash.
  for (char c : contact) hash = hash * 31 + u8(c);
  // The remainder runs from 0 to 2500, so the delay is 2500 to 5000 ms, both ends included. This
  // sum does not stop at U64_MAX, so it cannot serve as the expected value for a time that close
  // to the end.
  return now + 2500 + hash % 2501;
}

}  // namespace

TEST(Captions, TimeOfDayPhrases) {
  // Indexed by hour: 0-4 is late night, 5-11 morning, 12-16 afternoon, 17-20 golden hour, and
  // 21-23 late night again. Listing all 24 hours pins both sides of each change.
  const char* want[24] = {"Late night in", "Late night in", "Late night in", "Late night in",
                          "Late night in", "Morning in",    "Morning in",    "Morning in",
                          "Morning in",    "Morning in",    "Morning in",    "Morning in",
                          "Afternoon in",  "Afternoon in",  "Afternoon in",  "Afternoon in",
                          "Afternoon in",  "Golden hour in", "Golden hour in", "Golden hour in",
                          "Golden hour in", "Late night in", "Late night in", "Late night in"};
  for (u32 h = 0; h < 24; ++h) EXPECT_EQ(str(time_of_day_phrase(h)), want[h]) << h;
}

TEST(Captions, Places) {
  // The rows sit on or just past the limits, where a strict comparison matters: y = 1800 is still
  // Vice City and 1801 is Port Gellhorn. The points that satisfy two rules fix their order: (2000,
  // 2000) must give Vice Beach although its y is above 1800.
  struct Case {
    f32 x, y;
    const char* place;
  } cases[] = {
      {0, 0, "Vice City"},           {1300, -800, "Vice City"},     // y must be above -800
      {1300, -799.9f, "Vice Beach"}, {1300, -1600, "Leonida Keys"},
      {0, -1500, "Vice City"},       {0, -1500.1f, "Leonida Keys"},
      {1200, 0, "Vice City"},        {-1200, 2000, "Grassrivers"},  // before Port Gellhorn
      {-1000, 600, "Vice City"},     {-1001, 500, "Vice City"},
      {-1001, 501, "Grassrivers"},   {0, 1800, "Vice City"},
      {0, 1801, "Port Gellhorn"},    {2000, 2000, "Vice Beach"},
  };
  for (const Case& c : cases) EXPECT_EQ(str(place_name(c.x, c.y)), c.place) << c.x << "," << c.y;
}

TEST(Captions, Styles) {
  // Style 0 is built from hour and place, with " [Reel]" added for reels; style 3 from the kind
  // and id. The rows for styles 1 and 2 hold place and hour still. With style 2, id 6 gives Lucia
  // and Jason different lines, so the profile takes part in the choice as well as the id.
  struct Case {
    u8 style;
    Profile profile;
    PostKind kind;
    f32 x, y;
    u32 hour;
    u64 id;
    const char* caption;
  } cases[] = {
      {0, Profile::Jason, PostKind::Photo, 1300, 0, 18, 1, "Golden hour in Vice Beach"},
      {0, Profile::Lucia, PostKind::Reel, 0, 0, 2, 3, "Late night in Vice City [Reel]"},
      {0, Profile::Leonida, PostKind::Photo, 0, -2000, 9, 4, "Morning in Leonida Keys"},
      {1, Profile::Jason, PostKind::Photo, 0, 0, 12, 11, "Only in Leonida #Pictavo"},
      {1, Profile::Lucia, PostKind::Reel, 0, 0, 12, 12, "Neon lights & palm trees #ViceCity"},
      {1, Profile::Jason, PostKind::Photo, 0, 0, 12, 2, "Cruising Ocean Beach at full throttle"},
      {2, Profile::Lucia, PostKind::Photo, 0, 0, 12, 6, "Vice City looks better from the fast lane"},
      {2, Profile::Lucia, PostKind::Reel, 0, 0, 12, 7, "Trust? Trust."},
      {2, Profile::Jason, PostKind::Photo, 0, 0, 12, 6, "Next score's on the horizon"},
      {2, Profile::Leonida, PostKind::Reel, 0, 0, 12, 8, "Ride or die with Lucia"},
      {3, Profile::Jason, PostKind::Reel, 0, 0, 12, 12, "Reel #12"},
      {3, Profile::Lucia, PostKind::Photo, 0, 0, 12, 5, "Pictavo #5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(str(make_caption(c.style, c.profile, c.kind, c.x, c.y, c.hour, c.id)), c.caption);
  EXPECT_EQ(str(caption_style_name(2)), "Bonnie & Clyde");
}

TEST(Likes, FormulaAndRanges) {
  // Values worked out independently (Python integers masked to 64 bits) from
  // v = id * 0x5851F42D4C957F2D + (now ^ 0x9E3779B9), likes = (v >> 16) % 95 + base.
  struct Case {
    // The base is 18 for a photo and 42 for a reel. First row: v = 0x5851F42D4C957F2D + 0x9E3779B9
    // = 0x5851F42DEACCF8E6; shifted right by 16 it leaves remainder 76 on division by 95, and 76 +
    // 18 = 94.
    u64 id, now;
    PostKind kind;
    u32 likes;
  } cases[] = {
      {1, 0, PostKind::Photo, 94},
      {7, 123456, PostKind::Reel, 72},
      {U64_MAX, U64_MAX, PostKind::Photo, 47},  // the product and the sum wrap
      {3, 5000, PostKind::Photo, 75},
      {12, 99999999, PostKind::Reel, 114},
      {u64(1) << 40, 7, PostKind::Photo, 92},
  };
  for (const Case& c : cases)
    EXPECT_EQ(likes_for(c.id, c.now, c.kind), c.likes) << c.id << " at " << c.now;
  // The remainder is 0 to 94, which gives photos 18 to 112. The kind changes the base but not v,
  // so for the same id and time a reel has exactly 24 more.
  for (u64 id = 1; id < 3000; ++id) {
    u32 photo = likes_for(id, id * 977, PostKind::Photo);
    u32 reel = likes_for(id, id * 977, PostKind::Reel);
    EXPECT_GE(photo, 18u);
    EXPECT_LE(photo, 112u);
    EXPECT_EQ(reel, photo + 24);
  }
}

TEST(Reactions, SendSchedulesOneReactionWithinTheWindow) {
  Feed feed;
  feed.posts.push(post(5, Profile::Jason, PostKind::Photo));
  u64 now = 100000;
  ASSERT_TRUE(send_to_contact(feed, 5, "Cal Hampton", now));
  ASSERT_EQ(feed.pending.size(), 1u);
  // The helper repeats the rule, so a mistake made in both places would pass here; the fixed
  // number below catches that.
  EXPECT_EQ(feed.pending[0].due_ms, expected_due(5, "Cal Hampton", now));
  EXPECT_EQ(feed.pending[0].due_ms, 103267u);  // worked out independently: 3.267 s later
  EXPECT_GE(feed.pending[0].due_ms, now + 2500);
  EXPECT_LE(feed.pending[0].due_ms, now + 5000);
  // A second send while pending, in any A-Z case, schedules nothing.
  EXPECT_FALSE(send_to_contact(feed, 5, "Cal Hampton", now + 10));
  // The later time would give another due time, so the refusal has to come from matching the post
  // id and contact against what is pending.
  EXPECT_FALSE(send_to_contact(feed, 5, "cal hampton", now + 10));
  EXPECT_FALSE(send_to_contact(feed, 6, "Lucia", now));  // no such post
  EXPECT_EQ(feed.pending.size(), 1u);
  // Due times worked out independently from the hash of the id, the time and
  // the name's bytes.
  struct DueCase {
    u64 id;
    const char* contact;
    u64 now, due;
  } dues[] = {
      {1, "Lucia", 50000, 54773},
      {2, "Jason", 50000, 53263},
      {9, "Dre'Quan", 0, 4655},
      {U64_MAX, "Raul Bautista", U64_MAX - 6000, U64_MAX - 1101},
  };
  // A new feed for each row keeps an earlier send from blocking a later one. In the last row id *
  // 131 wraps, while the due time, 4899 ms after now, still fits below U64_MAX.
  for (const DueCase& c : dues) {
    Feed f;
    f.posts.push(post(c.id, Profile::Jason, PostKind::Photo));
    ASSERT_TRUE(send_to_contact(f, c.id, c.contact, c.now)) << c.contact;
    EXPECT_EQ(f.pending[0].due_ms, c.due) << c.contact;
  }
  // Delays over many sends stay within 2.5 to 5.0 s.
  for (u64 t = 0; t < 5000; t += 7) {
    Feed f;
    f.posts.push(post(t + 1, Profile::Lucia, PostKind::Reel));
    // The remainder walks through the contact list, so different names enter the hash as well as
    // different ids and times.
    ASSERT_TRUE(send_to_contact(f, t + 1, contact_name(u32(t % CONTACT_COUNT)), t));
    ASSERT_GE(f.pending[0].due_ms - t, 2500u);
    ASSERT_LE(f.pending[0].due_ms - t, 5000u);
  }
  // Near the end of time the due time stops at the last millisecond.
  Feed late;
  late.posts.push(post(1, Profile::Jason, PostKind::Photo));
  // Even the shortest delay, 2500 ms, would pass U64_MAX from here; a wrapped sum would be a tiny
  // number and count as due at once.
  ASSERT_TRUE(send_to_contact(late, 1, "Lucia", U64_MAX - 100));
  EXPECT_EQ(late.pending[0].due_ms, U64_MAX);
}

TEST(Reactions, ReportingASend) {
  fake_feed::Env env;
  Feed feed;
  feed.posts.push(post(5, Profile::Jason, PostKind::Photo));
  report_send(feed, env, 5, "Cal Hampton", 1000);
  report_send(feed, env, 5, "Cal Hampton", 1200);
  report_send(feed, env, 9, "Lucia", 1200);
  // The send at 1000 is due by 6000 at the latest, so this run delivers it and moves it from
  // pending to the post's reactions.
  deliver_reactions(feed, env, 10000);
  env.events.clear();
  // Nothing is pending now, so the refusal comes from the reaction stored on the post and has its
  // own text, "already reacted" instead of "Already sent".
  report_send(feed, env, 5, "Cal Hampton", 20000);
  std::vector<std::string> want_events = {"sound error", "notice Cal Hampton already reacted to #5."};
  EXPECT_EQ(env.events, want_events);
  env.events.clear();
  // A reaction loaded from the file in capitals counts for "Lucia".
  feed.posts[0].reactions.push(Reaction{String("LUCIA"), String("<3")});
  // The notice shows the name as passed in, not the capitals stored with the reaction.
  report_send(feed, env, 5, "Lucia", 20000);
  EXPECT_EQ(env.notices(), std::vector<std::string>{"Lucia already reacted to #5."});
}

TEST(Reactions, ReportTexts) {
  fake_feed::Env env;
  Feed feed;
  feed.posts.push(post(5, Profile::Jason, PostKind::Photo));
  report_send(feed, env, 5, "Cal Hampton", 1000);
  // At 1200 the first send is still pending, as it cannot be due before 3500.
  report_send(feed, env, 5, "Cal Hampton", 1200);
  report_send(feed, env, 9, "Lucia", 1200);
  std::vector<std::string> want = {"sound ok",    "notice Sent Pictavo #5 to Cal Hampton!",
                                   "sound error", "notice Already sent #5 to Cal Hampton.",
                                   "sound error", "notice No Pictavo post selected."};
  EXPECT_EQ(env.events, want);
  EXPECT_TRUE(env.writes.empty());  // sending never saves
}

TEST(Reactions, DeliveryTimingSavesOncePerRun) {
  fake_feed::Env env;
  Feed feed;
  feed.game_folder = String("C:\\Game");
  feed.options.save_gallery_html = false;
  feed.posts.push(post(1, Profile::Jason, PostKind::Photo, 10));
  // Starts at the maximum so that the like added by a reaction has no room left.
  feed.posts.push(post(2, Profile::Lucia, PostKind::Reel, U32_MAX));
  u64 now = 50000;
  ASSERT_TRUE(send_to_contact(feed, 1, "Lucia", now));
  ASSERT_TRUE(send_to_contact(feed, 2, "Jason", now));
  // For these inputs Lucia's reaction is due at 54773 and Jason's at 53263, so the second send is
  // due first.
  u64 first = expected_due(1, "Lucia", now), second = expected_due(2, "Jason", now);
  u64 both = first > second ? first : second;
  u64 earlier = first < second ? first : second;

  deliver_reactions(feed, env, earlier - 1);  // nothing due yet
  EXPECT_TRUE(env.writes.empty());
  EXPECT_EQ(feed.pending.size(), 2u);

  deliver_reactions(feed, env, both);  // both due in one run
  EXPECT_EQ(env.count_writes("feed.json"), 1);
  EXPECT_TRUE(feed.pending.empty());
  // Lucia comes first although Jason's reaction was due earlier: within one run, delivery follows
  // the order of sending, not the due times.
  std::vector<std::string> want = {"sound ok", "notice Lucia reacted <3 to your Pictavo post!",
                                   "sound ok", "notice Jason reacted <3 to your Reel!"};
  EXPECT_EQ(env.events, want);
  ASSERT_EQ(feed.posts[0].reactions.size(), 1u);
  EXPECT_EQ(feed.posts[0].reactions[0], (Reaction{String("Lucia"), String("<3")}));
  // Each delivered reaction also adds one like, here 10 + 1.
  EXPECT_EQ(feed.posts[0].likes, 11u);
  EXPECT_EQ(feed.posts[1].likes, U32_MAX);  // stays at the top

  env.events.clear();
  deliver_reactions(feed, env, both + 10000);  // nothing left: no save, no notice
  EXPECT_EQ(env.count_writes("feed.json"), 1);
  EXPECT_TRUE(env.events.empty());
}

TEST(Reactions, DueReactionsForGoneOrReactedPostsAreDropped) {
  fake_feed::Env env;
  Feed feed;
  feed.game_folder = String("C:\\Game");
  feed.posts.push(post(1, Profile::Jason, PostKind::Photo));
  feed.posts.push(post(2, Profile::Jason, PostKind::Photo));
  ASSERT_TRUE(send_to_contact(feed, 1, "Lucia", 0));
  ASSERT_TRUE(send_to_contact(feed, 2, "Jason", 0));
  // Removing index 0 moves post 2 there, so posts[0] below is post 2.
  feed.posts.remove_at(0);                                             // post 1 is gone
  feed.posts[0].reactions.push(Reaction{String("jason"), String("<3")});  // reacted meanwhile
  deliver_reactions(feed, env, 10000);
  EXPECT_TRUE(feed.pending.empty());
  EXPECT_TRUE(env.events.empty());
  // Dropping entries changes pending alone and no post, so nothing is saved.
  EXPECT_TRUE(env.writes.empty());
  EXPECT_EQ(feed.posts[0].reactions.size(), 1u);
}

TEST(Reactions, Text) {
  Vec<Reaction> none_yet;
  EXPECT_EQ(str(reactions_text(none_yet)), "No reactions yet");
  Vec<Reaction> two;
  two.push(Reaction{String("Lucia"), String("<3")});
  two.push(Reaction{String("Cal Hampton"), String("<3")});
  EXPECT_EQ(str(reactions_text(two)), "Lucia <3, Cal Hampton <3");
}

TEST(Feed, StatsAndOptionRules) {
  Feed feed;
  // Together with the 5 likes of the next post the sum would wrap to 3.
  feed.posts.push(post(1, Profile::Jason, PostKind::Photo, U32_MAX - 1));
  feed.posts.push(post(2, Profile::Jason, PostKind::Reel, 5));
  feed.posts.push(post(3, Profile::Lucia, PostKind::Reel, 7));
  // Index 1 is Jason's reel. The reaction counts toward the owner of the post, not toward the
  // contact who reacted.
  feed.posts[1].reactions.push(Reaction{String("Lucia"), String("<3")});
  ProfileStats jason = profile_stats(feed, Profile::Jason);
  EXPECT_EQ(jason.photos, 1u);
  EXPECT_EQ(jason.reels, 1u);
  EXPECT_EQ(jason.reactions, 1u);
  EXPECT_EQ(jason.likes, U32_MAX);  // stops instead of wrapping
  ProfileStats leonida = profile_stats(feed, Profile::Leonida);
  EXPECT_EQ(leonida.photos + leonida.reels + leonida.likes, 0u);
  EXPECT_EQ(find_post(feed, 3)->profile, Profile::Lucia);
  EXPECT_EQ(find_post(feed, 4), nullptr);

  // The two rules treat out-of-range values differently. The reel index is clamped to 0-2, so 7
  // gives 2; the style index wraps around four styles, so 5 gives 1 and 7 gives 3. Negative values
  // give 0 in both: plain masking with 3 would turn -3 into 1.
  struct Case {
    i64 stored;
    u8 reel, style;
  } cases[] = {{-3, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 2, 3}, {4, 2, 0}, {5, 2, 1}, {7, 2, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(reel_duration_idx_from(c.stored), c.reel) << c.stored;
    EXPECT_EQ(caption_style_idx_from(c.stored), c.style) << c.stored;
  }
}
