// Posting photos and Reels, the feed task, deletion, and the feed's files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "src/feed/captions.h"
#include "src/feed/feed_files.h"
#include "src/feed/feed_json.h"
#include "src/feed/gallery_page.h"
#include "src/feed/posting.h"
#include "src/feed/reactions.h"
#include "src/screenshot/paths.h"
#include "tests/support/fake_feed_seams.h"
#include "zelkor-rt/base/math.h"

using namespace zelkor;

namespace {

std::string str(Str s) { return std::string(s.data(), s.size()); }

const char* FEED_FILE = "C:\\Game\\mods\\zelkor-pictavo\\feed.json";
const char* GALLERY_FILE = "C:\\Game\\mods\\zelkor-pictavo\\gallery.html";
const char* MEDIA = "C:\\Game\\mods\\zelkor-pictavo\\media\\";

struct Rig {
  fake_feed::Env env;
  Feed feed;
  Rig() {
    feed.game_folder = String("C:\\Game");
    env.player.has_character = true;
    env.player.has_model = true;
    env.player.model = JASON_MODEL;
    env.player.has_position = true;
    env.player.x = 1300;
    env.player.y = 10;
    env.player.z = 7.25f;
    env.player.has_facing = true;
    env.player.facing_x = 0;
    env.player.facing_y = 1;
    env.hours = 18;
    env.minutes = 5;
  }
  Opt<FeedFile> saved() {
    auto it = env.files.find(FEED_FILE);
    if (it == env.files.end()) return none;
    return parse_feed_json(Str(it->second.data(), it->second.size()));
  }
};

}  // namespace

TEST(Posting, ProfileFromThePlayerModel) {
  fake_feed::Env env;
  EXPECT_EQ(active_profile(env), Profile::Leonida);  // no character yet
  env.player.has_character = true;
  EXPECT_EQ(active_profile(env), Profile::Leonida);  // model unreadable
  env.player.has_model = true;
  env.player.model = JASON_MODEL;
  EXPECT_EQ(active_profile(env), Profile::Jason);
  env.player.model = LUCIA_MODEL;
  EXPECT_EQ(active_profile(env), Profile::Lucia);
  env.player.model = 0x1234;
  EXPECT_EQ(active_profile(env), Profile::Leonida);
}

TEST(Posting, ContextPositionHeadingAndClock) {
  fake_feed::Env env;
  env.hours = 25;  // taken mod 24 and 60
  env.minutes = 61;
  PostContext ctx = capture_context(env);
  EXPECT_EQ(ctx.profile, Profile::Leonida);
  EXPECT_EQ(ctx.x, 0.0f);
  EXPECT_EQ(ctx.heading, 0.0f);
  EXPECT_EQ(str(ctx.clock), "01:01");
  EXPECT_EQ(ctx.hour, 1u);

  env.player.has_character = true;
  env.player.has_position = true;
  env.player.x = -5;
  env.player.y = 6;
  env.player.z = 7;
  env.hours = 9;
  env.minutes = 3;
  ctx = capture_context(env);  // facing unreadable: heading 0
  EXPECT_EQ(ctx.x, -5.0f);
  EXPECT_EQ(ctx.z, 7.0f);
  EXPECT_EQ(ctx.heading, 0.0f);
  EXPECT_EQ(str(ctx.clock), "09:03");

  struct Case {
    f32 fx, fy, heading;
  } cases[] = {
      {0, 1, 0.0f},
      {-1, 0, 1.5707964f},   // facing -x: +pi/2
      {1, 0, -1.5707964f},
      {0, -1, 3.1415927f},   // straight back: pi
      {-0.0f, -1, 3.1415927f},
      {0.0f, -1, 3.1415927f},  // atan2(-0, -1) is -pi, which moves to pi
  };
  for (const Case& c : cases) {
    env.player.has_facing = true;
    env.player.facing_x = c.fx;
    env.player.facing_y = c.fy;
    f32 heading = capture_context(env).heading;
    EXPECT_EQ(heading, c.heading) << c.fx << "," << c.fy;
    EXPECT_EQ(std::signbit(heading), std::signbit(c.heading)) << c.fx << "," << c.fy;
  }
}

TEST(Posting, Atan2AgreesWithTheCLibrary) {
  auto ulps = [](f32 a, f32 b) {
    i32 ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0) ia = i32(0x80000000u) - ia;
    if (ib < 0) ib = i32(0x80000000u) - ib;
    return ia > ib ? i64(ia) - ib : i64(ib) - ia;
  };
  u32 seed = 7;
  auto next = [&]() {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (int i = 0; i < 200000; ++i) {
    f32 y = f32(i32(next())) / 2147483648.0f * (i % 3 == 0 ? 1000.0f : 1.0f);
    f32 x = f32(i32(next())) / 2147483648.0f;
    f32 want = f32(std::atan2(double(y), double(x)));
    ASSERT_LE(ulps(atan2_f32(y, x), want), 1) << y << "," << x;
    f32 h = heading_from_facing(x, y);
    ASSERT_GT(h, -3.1415927f);
    ASSERT_LE(h, 3.1415927f);
  }
  EXPECT_EQ(atan2_f32(0.0f, -1.0f), 3.1415927f);
  EXPECT_EQ(atan2_f32(-0.0f, -1.0f), -3.1415927f);
  EXPECT_EQ(atan2_f32(1.0f, 1.0f), 0.7853982f);
}

TEST(Posting, PhotoPost) {
  Rig rig;
  rig.feed.next_id = 3;
  post_photo(rig.feed, rig.env, 5000);
  ASSERT_EQ(rig.feed.posts.size(), 1u);
  const Post& p = rig.feed.posts[0];
  EXPECT_EQ(p.id, 3u);
  EXPECT_EQ(rig.feed.next_id, 4u);
  EXPECT_EQ(p.profile, Profile::Jason);
  EXPECT_EQ(p.kind, PostKind::Photo);
  ASSERT_EQ(p.media_files.size(), 1u);
  EXPECT_EQ(p.media_files[0], "media/snap_3.bmp");
  EXPECT_EQ(rig.env.files[std::string(MEDIA) + "snap_3.bmp"], "BMP 1280x720");
  EXPECT_EQ(p.caption, "Golden hour in Vice Beach");
  EXPECT_EQ(p.clock, "18:05");
  EXPECT_EQ(p.z, 7.25f);
  EXPECT_EQ(p.likes, likes_for(3, 5000, PostKind::Photo));
  // Saved, with the gallery (on by default), then the sound and the notice.
  ASSERT_TRUE(rig.saved().has());
  EXPECT_EQ(rig.saved()->posts.size(), 1u);
  EXPECT_EQ(rig.env.count_writes("gallery.html"), 1);
  std::vector<std::string> want = {
      "sound ok", "notice Posted to @jason_duval's Pictavo! (" + std::to_string(p.likes) + " likes)"};
  EXPECT_EQ(rig.env.events, want);
  EXPECT_TRUE(rig.feed.pending.empty());  // auto-send is off
}

TEST(Posting, PhotoEdgeCases) {
  Rig rig;
  rig.feed.next_id = 0;  // never written, but possible in memory
  rig.env.capture.width = 1000;
  rig.env.capture.height = 500;
  post_photo(rig.feed, rig.env, 0);
  EXPECT_EQ(rig.feed.posts[0].id, 1u);
  EXPECT_EQ(rig.feed.next_id, 2u);
  EXPECT_EQ(rig.env.files[std::string(MEDIA) + "snap_1.bmp"], "BMP 1000x500");

  // A failed capture still posts, without a picture.
  rig.env.capture.ok = false;
  post_photo(rig.feed, rig.env, 0);
  EXPECT_TRUE(rig.feed.posts[1].media_files.empty());
  // No game folder: posted in memory only.
  Rig bare;
  bare.feed.game_folder.reset();
  post_photo(bare.feed, bare.env, 0);
  EXPECT_EQ(bare.feed.posts.size(), 1u);
  EXPECT_TRUE(bare.feed.posts[0].media_files.empty());
  EXPECT_TRUE(bare.env.writes.empty());
  EXPECT_TRUE(bare.env.capture_widths.empty());
  // A failed picture write leaves the post without it.
  Rig failing;
  failing.env.writes_fail = true;
  post_photo(failing.feed, failing.env, 0);
  EXPECT_TRUE(failing.feed.posts[0].media_files.empty());
}

TEST(Posting, AutoSendGoesToThePartner) {
  struct Case {
    u64 model;
    const char* partner;
    const char* handle;
  } cases[] = {{JASON_MODEL, "Lucia", "@jason_duval"},
               {LUCIA_MODEL, "Jason", "@lucia_caminos"},
               {0x77, "Lucia", "@leonida_local"}};
  for (const Case& c : cases) {
    Rig rig;
    rig.feed.options.auto_send_partner = true;
    rig.env.player.model = c.model;
    post_photo(rig.feed, rig.env, 1000);
    ASSERT_EQ(rig.feed.pending.size(), 1u);
    EXPECT_EQ(rig.feed.pending[0].contact, c.partner);
    EXPECT_EQ(rig.feed.pending[0].post_id, 1u);
    EXPECT_NE(rig.env.notices()[0].find(c.handle), std::string::npos);
  }
}

TEST(Posting, ReelRecordsFramesEvery400MsAndStopsAtItsLength) {
  Rig rig;
  rig.feed.next_id = 7;
  u64 t0 = 10000;
  feed_toggle_reel(rig.feed, rig.env, true, t0);
  ASSERT_TRUE(rig.feed.reel.has());
  EXPECT_EQ(rig.feed.reel->id, 7u);
  EXPECT_EQ(rig.feed.next_id, 8u);
  EXPECT_EQ(rig.feed.reel->frames.size(), 1u);
  EXPECT_EQ(rig.env.files[std::string(MEDIA) + "reel_7_00.bmp"], "BMP 640x360");
  std::vector<std::string> start = {"sound ok", "timed 1200 Pictavo REC 00:00 (max 4s)"};
  EXPECT_EQ(rig.env.events, start);

  // A photo during the recording takes the next id and is listed first.
  post_photo(rig.feed, rig.env, t0 + 100);
  EXPECT_EQ(rig.feed.posts[0].id, 8u);
  rig.env.events.clear();

  for (u64 t = t0 + 200; t < t0 + 4000; t += 200) feed_task_run(rig.feed, rig.env, true, t);
  ASSERT_TRUE(rig.feed.reel.has());
  EXPECT_EQ(rig.feed.reel->frames.size(), 10u);  // at 0, 400, ..., 3600
  EXPECT_EQ(rig.feed.reel->frames[9], "media/reel_7_09.bmp");
  // Frame at 3.2 s: the fourth REC text after the start ... 00:03 with 9 frames.
  bool saw = false;
  for (auto& e : rig.env.events)
    if (e == "timed 1200 Pictavo REC 00:03 (9 frames)") saw = true;
  EXPECT_TRUE(saw);
  EXPECT_EQ(rig.env.events[0], "timed 1200 Pictavo REC 00:00 (2 frames)");

  rig.env.events.clear();
  feed_task_run(rig.feed, rig.env, true, t0 + 4000);  // the maximum length
  EXPECT_FALSE(rig.feed.reel.has());
  ASSERT_EQ(rig.feed.posts.size(), 2u);
  const Post& reel = rig.feed.posts[1];
  EXPECT_EQ(reel.id, 7u);
  EXPECT_EQ(reel.kind, PostKind::Reel);
  EXPECT_EQ(reel.media_files.size(), 10u);
  EXPECT_EQ(reel.caption, "Golden hour in Vice Beach [Reel]");
  EXPECT_EQ(reel.likes, likes_for(7, t0 + 4000, PostKind::Reel));
  std::vector<std::string> posted = {
      "clear", "sound ok",
      "notice Posted Reel (10f) to @jason_duval's Pictavo! (" + std::to_string(reel.likes) + " likes)"};
  EXPECT_EQ(rig.env.events, posted);
  ASSERT_TRUE(rig.saved().has());
  EXPECT_EQ(rig.saved()->posts[1].media_files.size(), 10u);
}

TEST(Posting, ReelLengthsFailuresAndToggling) {
  for (u8 idx : {u8(0), u8(1), u8(2), u8(9)}) EXPECT_EQ(reel_max_length_ms(idx), idx == 0 ? 4000u : idx == 1 ? 6000u : 10000u);
  Rig rig;
  rig.feed.options.reel_duration_idx = 2;
  rig.env.capture.ok = false;  // every capture fails
  feed_toggle_reel(rig.feed, rig.env, true, 0);
  EXPECT_EQ(rig.env.events[1], "timed 1200 Pictavo REC 00:00 (max 10s)");
  for (u64 t = 200; t < 10000; t += 200) feed_task_run(rig.feed, rig.env, true, t);
  EXPECT_TRUE(rig.feed.reel.has());
  EXPECT_EQ(rig.env.events.back(), "timed 1200 Pictavo REC 00:09 (0 frames)");
  feed_task_run(rig.feed, rig.env, true, 10000);
  EXPECT_FALSE(rig.feed.reel.has());
  EXPECT_TRUE(rig.feed.posts[0].media_files.empty());
  EXPECT_EQ(rig.env.notices().back().substr(0, 17), "Posted Reel (0f) ");

  // The key again stops and posts; with the feature off nothing happens.
  Rig again;
  feed_toggle_reel(again.feed, again.env, false, 0);
  EXPECT_FALSE(again.feed.reel.has());
  feed_snap_photo(again.feed, again.env, false, 0);
  EXPECT_TRUE(again.feed.posts.empty());
  EXPECT_TRUE(again.env.events.empty());
  feed_toggle_reel(again.feed, again.env, true, 0);
  feed_task_run(again.feed, again.env, false, 5000);  // off: the Reel waits
  EXPECT_TRUE(again.feed.reel.has());
  feed_toggle_reel(again.feed, again.env, true, 900);
  EXPECT_FALSE(again.feed.reel.has());
  EXPECT_EQ(again.feed.posts.size(), 1u);
  // Unloading posts a Reel still recording and saves.
  Rig unload;
  feed_toggle_reel(unload.feed, unload.env, true, 0);
  unload.env.writes.clear();
  feed_on_unload(unload.feed, unload.env, 1500);
  EXPECT_EQ(unload.feed.posts.size(), 1u);
  EXPECT_EQ(unload.env.count_writes("feed.json"), 2);  // the post's save, then the unload's
  EXPECT_EQ(unload.env.events.back(), "clear");
}

TEST(Posting, DeleteRemovesFilesInsideTheMediaFolderOnly) {
  Rig rig;
  feed_toggle_reel(rig.feed, rig.env, true, 0);
  feed_task_run(rig.feed, rig.env, true, 400);
  feed_toggle_reel(rig.feed, rig.env, true, 500);
  post_photo(rig.feed, rig.env, 600);
  ASSERT_TRUE(send_to_contact(rig.feed, 1, "Lucia", 700));
  ASSERT_TRUE(send_to_contact(rig.feed, 2, "Lucia", 700));
  rig.env.events.clear();
  delete_post(rig.feed, rig.env, 1);
  ASSERT_EQ(rig.feed.posts.size(), 1u);
  EXPECT_EQ(rig.feed.posts[0].id, 2u);
  std::vector<std::string> deleted = {std::string(MEDIA) + "reel_1_00.bmp", std::string(MEDIA) + "reel_1_01.bmp"};
  EXPECT_EQ(rig.env.deletes, deleted);
  ASSERT_EQ(rig.feed.pending.size(), 1u);  // the Reel's pending reaction went
  EXPECT_EQ(rig.feed.pending[0].post_id, 2u);
  std::vector<std::string> events = {"sound ok", "notice Deleted Pictavo #1."};
  EXPECT_EQ(rig.env.events, events);
  EXPECT_EQ(rig.saved()->posts.size(), 1u);
  rig.env.events.clear();
  delete_post(rig.feed, rig.env, 99);  // no such post: nothing
  EXPECT_TRUE(rig.env.events.empty());

  // Paths from a hand-edited file that would leave the media folder are skipped.
  Post hostile;
  hostile.id = 50;
  for (const char* path : {"media/../feed.json", "media/..\\..\\x.bmp", "C:\\Windows\\x.dll", "/etc/passwd",
                           "\\\\server\\share\\x", "media2/x.bmp", "x.bmp", "media/", "media//x",
                           "media/a:stream", "media/./x", "../media/x.bmp", "MEDIA/x.bmp",
                           "media/ok_1.bmp", "media/sub/ok_2.bmp"})
    hostile.media_files.push(String(path));
  rig.feed.posts.push(hostile);
  rig.env.deletes.clear();
  delete_post(rig.feed, rig.env, 50);
  std::vector<std::string> only = {std::string(MEDIA) + "ok_1.bmp", std::string(MEDIA) + "sub\\ok_2.bmp"};
  EXPECT_EQ(rig.env.deletes, only);
  EXPECT_EQ(find_post(rig.feed, 50), nullptr);  // the post still goes
}

TEST(FeedFiles, FoldersLoadAndSave) {
  Rig rig;
  EXPECT_TRUE(ensure_feed_folders(rig.feed, rig.env));
  EXPECT_EQ(rig.feed.feed_folder, "C:\\Game\\mods\\zelkor-pictavo");
  EXPECT_EQ(rig.feed.media_folder, "C:\\Game\\mods\\zelkor-pictavo\\media");
  rig.env.folders_fail = true;
  EXPECT_FALSE(ensure_feed_folders(rig.feed, rig.env));
  save_feed(rig.feed, rig.env);
  EXPECT_TRUE(rig.env.writes.empty());  // nothing is written without folders

  Rig none;
  none.feed.game_folder.reset();
  EXPECT_FALSE(ensure_feed_folders(none.feed, none.env));
  load_feed(none.feed, none.env);
  save_feed(none.feed, none.env);
  EXPECT_TRUE(none.env.writes.empty());

  EXPECT_EQ(join_path("C:\\Games", "\\mods"), "C:\\Games\\mods");
  EXPECT_EQ(join_path("", "mods"), "mods");
  EXPECT_EQ(join_path("C:\\", "mods"), "C:\\mods");

  // A readable file replaces the feed; the gallery follows the option.
  Rig load;
  load.env.files[FEED_FILE] = "{\"next_id\": 3, \"posts\": [{\"id\": 5, \"profile\": \"lucia\"}]}";
  load.feed.options.save_gallery_html = false;
  feed_start(load.feed, load.env);
  EXPECT_EQ(load.feed.posts.size(), 1u);
  EXPECT_EQ(load.feed.next_id, 6u);
  EXPECT_TRUE(load.env.writes.empty());  // no save at start with the gallery off
  load.feed.options.save_gallery_html = true;
  feed_start(load.feed, load.env);
  EXPECT_EQ(load.env.count_writes("feed.json"), 1);
  EXPECT_EQ(load.env.count_writes("gallery.html"), 1);
  EXPECT_TRUE(load.env.log_lines.empty());
  EXPECT_EQ(load.env.files.count("C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"), 0u);
}

TEST(FeedFiles, TheGalleryFollowsItsOptionAndComesAfterTheFeed) {
  Rig off;
  off.feed.options.save_gallery_html = false;
  save_feed(off.feed, off.env);
  EXPECT_EQ(off.env.writes, std::vector<std::string>{FEED_FILE});

  Rig on;
  save_feed(on.feed, on.env);
  EXPECT_EQ(on.env.writes, (std::vector<std::string>{FEED_FILE, GALLERY_FILE}));
  EXPECT_EQ(on.env.files[GALLERY_FILE], str(gallery_html(on.feed)));

  // A failed feed.json write does not stop the page; neither is reported.
  Rig failing;
  failing.env.writes_fail = true;
  save_feed(failing.feed, failing.env);
  EXPECT_EQ(failing.env.writes, (std::vector<std::string>{FEED_FILE, GALLERY_FILE}));
  EXPECT_TRUE(failing.env.events.empty());
  EXPECT_TRUE(failing.env.log_lines.empty());
}

TEST(FeedFiles, UnreadableFileIsKeptAsideBeforeTheFirstSave) {
  const char* broken_texts[] = {
      "{\"next_id\": 3, \"posts\": [{\"id\": 5,}]}",  // hand-edited
      "{\"next_id\": 3, \"posts\": [{\"id\"",         // cut
      "{\"posts\": [{\"caption\": \"\xff\xfe\"}]}",   // not UTF-8
  };
  for (const char* broken : broken_texts) {
    Rig rig;
    rig.env.files[FEED_FILE] = broken;
    rig.env.files["C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"] = "an older kept copy";
    rig.feed.options.save_gallery_html = false;
    feed_start(rig.feed, rig.env);
    EXPECT_TRUE(rig.feed.posts.empty());
    EXPECT_EQ(rig.feed.next_id, 1u);
    EXPECT_EQ(rig.env.files[FEED_FILE], broken);  // untouched until a save
    post_photo(rig.feed, rig.env, 0);
    EXPECT_EQ(rig.env.files["C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"], "an older kept copy");
    EXPECT_EQ(rig.env.files["C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable-2.json"], broken);
    std::vector<std::string> log = {
        "photo-screenshot: feed.json could not be read; kept it as "
        "C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable-2.json before saving the feed"};
    EXPECT_EQ(rig.env.log_lines, log);
    ASSERT_TRUE(rig.saved().has());
    EXPECT_EQ(rig.saved()->posts.size(), 1u);
    post_photo(rig.feed, rig.env, 0);  // only the first save keeps a copy
    EXPECT_EQ(rig.env.log_lines.size(), 1u);
    EXPECT_EQ(rig.env.files.count("C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable-3.json"), 0u);
  }
  // Over 4 MiB: read cut, so unreadable; the copy is whole.
  Rig big;
  std::string text = "{\"posts\": [], \"pad\": \"" + std::string(FEED_FILE_LIMIT, 'a') + "\"}";
  big.env.files[FEED_FILE] = text;
  feed_start(big.feed, big.env);  // the gallery is on: saves at once
  EXPECT_EQ(big.env.files["C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"], text);
  // When the copy cannot be written, feed.json is left as it is.
  Rig stuck;
  stuck.env.files[FEED_FILE] = "{oops";
  stuck.feed.options.save_gallery_html = false;
  feed_start(stuck.feed, stuck.env);
  stuck.env.writes_fail = true;
  save_feed(stuck.feed, stuck.env);
  EXPECT_EQ(stuck.env.files[FEED_FILE], "{oops");
  EXPECT_EQ(stuck.env.count_writes("feed.json"), 0);
  std::vector<std::string> stuck_log = {
      "photo-screenshot: feed.json could not be read and could not be kept aside; it is left unchanged"};
  EXPECT_EQ(stuck.env.log_lines, stuck_log);
  post_photo(stuck.feed, stuck.env, 0);  // every later save: still kept, said once
  save_feed(stuck.feed, stuck.env);
  EXPECT_EQ(stuck.env.files[FEED_FILE], "{oops");
  EXPECT_EQ(stuck.env.log_lines, stuck_log);
  stuck.env.writes_fail = false;  // the disk has room again
  save_feed(stuck.feed, stuck.env);
  EXPECT_EQ(stuck.env.files["C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"], "{oops");
  ASSERT_EQ(stuck.env.log_lines.size(), 2u);
  EXPECT_EQ(stuck.env.log_lines[1].rfind("photo-screenshot: feed.json could not be read; kept it as ", 0), 0u);
  ASSERT_TRUE(stuck.saved().has());
  EXPECT_EQ(stuck.saved()->posts.size(), 1u);
  // A file that exists but cannot be opened is left alone until it can be kept.
  Rig locked;
  locked.env.files[FEED_FILE] = "{\"posts\": [{\"id\": 3}]}";
  locked.env.locked[FEED_FILE] = true;
  locked.feed.options.save_gallery_html = false;
  feed_start(locked.feed, locked.env);
  EXPECT_TRUE(locked.feed.posts.empty());
  post_photo(locked.feed, locked.env, 0);
  EXPECT_EQ(locked.env.count_writes("feed.json"), 0);
  locked.env.locked.clear();  // released: the next save keeps it first
  post_photo(locked.feed, locked.env, 0);
  EXPECT_EQ(locked.env.files["C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"], "{\"posts\": [{\"id\": 3}]}");
  ASSERT_TRUE(locked.saved().has());
  EXPECT_EQ(locked.saved()->posts.size(), 2u);
  // A missing file or an empty one has nothing worth keeping.
  Rig empty;
  empty.env.files[FEED_FILE] = "";
  feed_start(empty.feed, empty.env);
  EXPECT_TRUE(empty.env.log_lines.empty());
  EXPECT_EQ(empty.env.files.count("C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"), 0u);
}

// The hotkeys work from the first frame, but the feed is read at the start,
// once the game has a player: posts made at the main menu are not dropped by
// the load, and none of them (nor a Reel begun there) keeps an id of the
// file, whose pictures a Reel's frames would otherwise overwrite.
TEST(FeedFiles, PostsMadeBeforeTheLoadComeAfterTheFilesUnderNewIds) {
  Rig rig;
  rig.feed.game_folder.reset();  // no folders before the start
  rig.feed.options.auto_send_partner = true;
  post_photo(rig.feed, rig.env, 100);   // #1
  post_photo(rig.feed, rig.env, 200);   // #2, sent to Lucia
  start_reel(rig.feed, rig.env, 300);   // #3
  ASSERT_EQ(rig.feed.pending.size(), 2u);
  EXPECT_TRUE(rig.feed.posts[0].media_files.empty());

  const std::string old_frame = std::string(MEDIA) + "reel_3_00.bmp";
  rig.env.files[old_frame] = "the player's old Reel";
  rig.env.files[FEED_FILE] =
      "{\"next_id\": 2, \"posts\": [{\"id\": 1, \"caption\": \"old\"}, {\"id\": 3, \"kind\": \"reel\", "
      "\"media_files\": [\"media/reel_3_00.bmp\"]}]}";
  rig.feed.game_folder = String("C:\\Game");
  rig.feed.options.save_gallery_html = false;
  feed_start(rig.feed, rig.env);

  std::vector<u64> ids;
  for (const Post& post : rig.feed.posts) ids.push_back(post.id);
  EXPECT_EQ(ids, (std::vector<u64>{1, 3, 4, 5}));  // the file's, then the earlier ones
  EXPECT_EQ(rig.feed.posts[0].caption, "old");
  ASSERT_TRUE(rig.feed.reel.has());
  EXPECT_EQ(rig.feed.reel->id, 6u);
  EXPECT_EQ(rig.feed.next_id, 7u);
  // Pending reactions follow their posts.
  EXPECT_EQ(rig.feed.pending[0].post_id, 4u);
  EXPECT_EQ(rig.feed.pending[1].post_id, 5u);

  reel_step(rig.feed, rig.env, 800);
  EXPECT_EQ(rig.env.files[old_frame], "the player's old Reel");
  EXPECT_EQ(rig.env.files.count(std::string(MEDIA) + "reel_6_00.bmp"), 1u);

  // A new id may be the old id of a later post: each reaction still follows
  // its own post.
  Rig overlap;
  overlap.feed.game_folder.reset();
  overlap.feed.options.auto_send_partner = true;
  post_photo(overlap.feed, overlap.env, 100);  // #1
  post_photo(overlap.feed, overlap.env, 200);  // #2
  overlap.env.files[FEED_FILE] = "{\"posts\": [{\"id\": 1}]}";
  overlap.feed.game_folder = String("C:\\Game");
  feed_start(overlap.feed, overlap.env);
  ASSERT_EQ(overlap.feed.posts.size(), 3u);
  EXPECT_EQ(overlap.feed.posts[1].id, 2u);
  EXPECT_EQ(overlap.feed.posts[2].id, 3u);
  ASSERT_EQ(overlap.feed.pending.size(), 2u);
  EXPECT_EQ(overlap.feed.pending[0].post_id, 2u);
  EXPECT_EQ(overlap.feed.pending[1].post_id, 3u);

  // Nothing to renumber when nothing was read.
  Rig fresh;
  fresh.feed.game_folder.reset();
  post_photo(fresh.feed, fresh.env, 100);
  fresh.feed.game_folder = String("C:\\Game");
  feed_start(fresh.feed, fresh.env);
  ASSERT_EQ(fresh.feed.posts.size(), 1u);
  EXPECT_EQ(fresh.feed.posts[0].id, 1u);
  EXPECT_EQ(fresh.feed.next_id, 2u);
}

// A feed.json that was cut or could not be read is kept aside and the feed
// starts again from #1; the kept file still names its pictures, so a new post
// takes an id whose pictures are not on disk rather than writing over them.
TEST(FeedFiles, NewPostsNeverWriteOverPicturesOfAnEarlierFeed) {
  Rig rig;
  const std::string snap1 = std::string(MEDIA) + "snap_1.bmp";
  const std::string reel2 = std::string(MEDIA) + "reel_2_00.bmp";
  rig.env.files[FEED_FILE] = "{\"next_id\": 3, \"posts\": [{\"id\": 1,";  // cut by a crash
  rig.env.files[snap1] = "old photo";
  rig.env.files[reel2] = "old Reel frame";
  rig.feed.options.save_gallery_html = false;
  feed_start(rig.feed, rig.env);
  ASSERT_EQ(rig.feed.next_id, 1u);

  post_photo(rig.feed, rig.env, 100);
  ASSERT_EQ(rig.feed.posts.size(), 1u);
  EXPECT_EQ(rig.feed.posts[0].id, 3u);
  EXPECT_EQ(rig.feed.posts[0].media_files[0], "media/snap_3.bmp");
  start_reel(rig.feed, rig.env, 200);
  ASSERT_TRUE(rig.feed.reel.has());
  EXPECT_EQ(rig.feed.reel->id, 4u);
  EXPECT_EQ(rig.feed.next_id, 5u);
  EXPECT_EQ(rig.env.files[snap1], "old photo");
  EXPECT_EQ(rig.env.files[reel2], "old Reel frame");
  EXPECT_EQ(rig.env.files.count("C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"), 1u);

  // Without pictures in the way the ids are the plain next ones.
  Rig plain;
  post_photo(plain.feed, plain.env, 100);
  EXPECT_EQ(plain.feed.posts[0].id, 1u);
  EXPECT_EQ(plain.feed.next_id, 2u);
}

// A feed.json written compactly by hand or by another tool: 3.75 MB, read
// whole, but written back in the feed's own layout it would be past the
// 4 MiB the reader takes, and the next start would keep it aside and show an
// empty feed. The saver leaves the file as it is (said once), the posts stay
// in memory, and the first save that fits writes them.
TEST(FeedFiles, AFeedTooLargeForTheReaderIsNotWrittenUntilItFits) {
  Rig rig;
  const std::string caption(915, 'c');
  std::string text = "{\"next_id\":1,\"posts\":[";
  for (int id = 1; id <= 4000; ++id) {
    if (id > 1) text += ",";
    text += "{\"id\":" + std::to_string(id) + ",\"caption\":\"" + caption + "\"}";
  }
  text += "]}";
  ASSERT_GT(text.size(), 3750000u);
  ASSERT_LT(text.size(), FEED_FILE_LIMIT);
  rig.env.files[FEED_FILE] = text;
  rig.feed.options.save_gallery_html = false;
  feed_start(rig.feed, rig.env);
  ASSERT_EQ(rig.feed.posts.size(), 4000u);
  ASSERT_GT(feed_json_text(rig.feed).size(), FEED_FILE_LIMIT);

  save_feed(rig.feed, rig.env);
  save_feed(rig.feed, rig.env);
  EXPECT_TRUE(rig.env.files[FEED_FILE] == text) << "the file is byte for byte as it was";
  EXPECT_EQ(rig.env.count_writes("feed.json"), 0);
  EXPECT_EQ(rig.env.files.count("C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json"), 0u);
  const std::vector<std::string> log = {
      "photo-screenshot: the feed is too large for feed.json (" +
      std::to_string(feed_json_text(rig.feed).size()) +
      " bytes, 4000 posts); the file is left as it is until a save fits"};
  EXPECT_EQ(rig.env.log_lines, log);
  EXPECT_EQ(rig.feed.posts.size(), 4000u) << "the posts stay in memory";

  // A new post leaves the newest 120: that feed fits and is written.
  post_photo(rig.feed, rig.env, 100);
  EXPECT_EQ(rig.env.count_writes("feed.json"), 1);
  Opt<FeedFile> saved = rig.saved();
  ASSERT_TRUE(saved.has());
  ASSERT_EQ(saved->posts.size(), 120u);
  EXPECT_EQ(saved->posts[0].id, 3882u);
  EXPECT_EQ(saved->posts[0].caption, caption.c_str());
  EXPECT_EQ(rig.env.files[FEED_FILE], str(feed_json_text(rig.feed)));
  EXPECT_EQ(rig.env.log_lines, log);
}

// The rest of the code takes ids as unique (a delete chosen on the second of
// two posts #4 would remove the first and its pictures): at load, the later
// post of a repeated id gets a fresh id as a new post would - past ids whose
// pictures are on disk - and keeps its pictures' names.
TEST(FeedFiles, ARepeatedIdGetsAFreshOneAtLoad) {
  Rig rig;
  const std::string text =
      "{\"next_id\": 5, \"posts\": ["
      "{\"id\": 4, \"caption\": \"first\", \"media_files\": [\"media/snap_4.bmp\"]}, "
      "{\"id\": 7, \"caption\": \"seven\"}, "
      "{\"id\": 4, \"caption\": \"second\", \"media_files\": [\"media/snap_4b.bmp\"]}, "
      "{\"id\": 7, \"caption\": \"again\"}, "
      "{\"id\": 4, \"caption\": \"third\"}]}";
  rig.env.files[FEED_FILE] = text;
  rig.env.files[std::string(MEDIA) + "snap_9.bmp"] = "a picture of a lost feed";
  rig.feed.options.save_gallery_html = false;
  feed_start(rig.feed, rig.env);
  struct Want {
    u64 id;
    const char* caption;
    const char* media;
  } want[] = {{4, "first", "media/snap_4.bmp"},
              {7, "seven", nullptr},
              {8, "second", "media/snap_4b.bmp"},
              {10, "again", nullptr},  // 9 has pictures on disk
              {11, "third", nullptr}};
  ASSERT_EQ(rig.feed.posts.size(), 5u);
  for (usize i = 0; i < 5; ++i) {
    EXPECT_EQ(rig.feed.posts[i].id, want[i].id) << i;
    EXPECT_EQ(rig.feed.posts[i].caption, want[i].caption) << i;
    if (want[i].media) {
      ASSERT_EQ(rig.feed.posts[i].media_files.size(), 1u);
      EXPECT_EQ(rig.feed.posts[i].media_files[0], want[i].media);
    }
  }
  EXPECT_EQ(rig.feed.next_id, 12u);
  EXPECT_TRUE(rig.env.files[FEED_FILE] == text) << "the load writes nothing";
  EXPECT_EQ(find_post(rig.feed, 8)->caption, "second");

  save_feed(rig.feed, rig.env);
  Opt<FeedFile> saved = rig.saved();
  ASSERT_TRUE(saved.has());
  std::vector<u64> ids;
  for (const Post& post : saved->posts) ids.push_back(post.id);
  EXPECT_EQ(ids, (std::vector<u64>{4, 7, 8, 10, 11}));
  EXPECT_EQ(saved->next_id, 12u);
  post_photo(rig.feed, rig.env, 100);
  EXPECT_EQ(rig.feed.posts.back().id, 12u);
}

// A save that could neither finish nor undo itself leaves the whole feed in a
// temporary file beside feed.json. The next start that finds feed.json
// missing, empty or unreadable takes it: over a missing or empty file at
// once; anything else in feed.json is kept aside by the first save, as an
// unreadable file always is.
TEST(FeedFiles, AWholeFeedLeftBesideAMissingEmptyOrUnreadableFileIsTakenBack) {
  const std::string three =
      "{\"next_id\": 4, \"posts\": [{\"id\": 1, \"caption\": \"one\"}, {\"id\": 2, \"caption\": \"two\"}, "
      "{\"id\": 3, \"caption\": \"three\"}]}";
  const std::string cut = "{\"next_id\": 4, \"posts\": [{\"id\": 1, \"caption\": \"one\"}, {\"id\": 2,";
  const std::string tmp = std::string(FEED_FILE) + ".tmp";
  const std::string tmp1 = std::string(FEED_FILE) + ".1.tmp";
  const std::string kept_aside = "C:\\Game\\mods\\zelkor-pictavo\\feed.unreadable.json";
  struct Case {
    const char* what;
    Opt<std::string> target;  // none: missing
    bool locked;
    std::vector<std::pair<std::string, std::string>> beside;
    std::vector<std::string> restores;
    usize posts;
    Opt<std::string> aside;  // feed.unreadable.json after the first save
  } cases[] = {
      {"missing", none, false, {{tmp, three}}, {tmp + " over " + FEED_FILE}, 3, none},
      {"empty", std::string(), false, {{tmp1, three}}, {tmp1 + " over " + FEED_FILE}, 3, none},
      {"cut", cut, false, {{tmp, three}}, {tmp + " for " + FEED_FILE}, 3, cut},
      {"not UTF-8", std::string("{\"posts\": [{\"caption\": \"\xff\"}]}"), false, {{tmp, three}},
       {tmp + " for " + FEED_FILE}, 3, std::string("{\"posts\": [{\"caption\": \"\xff\"}]}")},
      {"held by another program", std::string("{\"posts\": []}"), true, {{tmp, three}},
       {tmp + " for " + FEED_FILE}, 3, none},
      {"readable: kept", std::string("{\"posts\": [{\"id\": 9}]}"), false, {{tmp, three}}, {}, 1, none},
      {"a cut feed beside it", none, false, {{tmp, cut}}, {}, 0, none},
      {"a cut one, then a whole one", std::string(), false, {{tmp, cut}, {tmp1, three}},
       {tmp1 + " over " + FEED_FILE}, 3, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    if (c.target) rig.env.files[FEED_FILE] = *c.target;
    if (c.locked) rig.env.locked[FEED_FILE] = true;
    for (const auto& [path, bytes] : c.beside) rig.env.files[path] = bytes;
    rig.feed.options.save_gallery_html = false;
    feed_start(rig.feed, rig.env);
    EXPECT_EQ(rig.env.restores, c.restores);
    ASSERT_EQ(rig.feed.posts.size(), c.posts);
    if (c.posts == 3) {
      EXPECT_EQ(rig.feed.posts[2].caption, "three");
      EXPECT_EQ(rig.feed.next_id, 4u);
    }
    EXPECT_TRUE(rig.env.writes.empty()) << "the load writes nothing";
    if (c.locked) rig.env.locked.clear();  // released before the next save
    post_photo(rig.feed, rig.env, 100);
    Opt<FeedFile> saved = rig.saved();
    ASSERT_TRUE(saved.has());
    EXPECT_EQ(saved->posts.size(), c.posts + 1);
    if (c.aside) {
      EXPECT_EQ(rig.env.files[kept_aside], *c.aside);
    } else if (!c.locked) {
      EXPECT_EQ(rig.env.files.count(kept_aside), 0u);
    } else {
      EXPECT_EQ(rig.env.files[kept_aside], *c.target) << "kept once it could be read";
    }
  }
}

// The gallery page's script reads ids as doubles, exact up to 2^53 - 1. A
// hand-edited or damaged feed.json with a post id past it - 2^64 - 1, from
// which next_id used to wrap to 0 so that every new post took that id again
// and wrote over its picture, or 2^53, which the page reads as another
// post's - is handled as a repeated id: the post gets a fresh id, its
// pictures keep their names, next_id goes past it. Two photos taken then get
// the next ids and pictures of their own.
TEST(FeedFiles, AnIdPastWhatThePageReadsExactlyGetsAFreshOne) {
  struct Case {
    const char* big;      // the file's id past the range
    const char* next_id;  // the file's next_id
    u64 fresh;            // the id that post gets
    u64 first_photo;
  } cases[] = {
      {"18446744073709551615", "18446744073709551615", 4, 5},
      {"18446744073709551615", "0", 4, 5},
      {"9007199254740992", "9007199254740993", 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.big);
    Rig rig;
    const std::string big_picture = std::string(MEDIA) + "snap_" + c.big + ".bmp";
    const std::string big_media = std::string("media/snap_") + c.big + ".bmp";
    rig.env.files[big_picture] = "the player's picture";
    rig.env.files[std::string(MEDIA) + "snap_3.bmp"] = "picture three";
    rig.env.files[FEED_FILE] = std::string("{\"next_id\": ") + c.next_id +
                               ", \"posts\": [{\"id\": 3, \"media_files\": [\"media/snap_3.bmp\"]}, {\"id\": " +
                               c.big + ", \"caption\": \"big\", \"media_files\": [\"" + big_media + "\"]}]}";
    rig.feed.options.save_gallery_html = false;
    feed_start(rig.feed, rig.env);
    ASSERT_EQ(rig.feed.posts.size(), 2u);
    EXPECT_EQ(rig.feed.posts[1].id, c.fresh);
    EXPECT_EQ(rig.feed.posts[1].caption, "big");
    ASSERT_EQ(rig.feed.posts[1].media_files.size(), 1u);
    EXPECT_EQ(rig.feed.posts[1].media_files[0], big_media.c_str());
    EXPECT_EQ(rig.feed.next_id, c.fresh + 1);

    post_photo(rig.feed, rig.env, 100);
    post_photo(rig.feed, rig.env, 200);
    ASSERT_EQ(rig.feed.posts.size(), 4u);
    EXPECT_EQ(rig.feed.posts[2].id, c.first_photo);
    EXPECT_EQ(rig.feed.posts[3].id, c.first_photo + 1);
    EXPECT_EQ(rig.feed.posts[2].media_files[0], ("media/snap_" + std::to_string(c.first_photo) + ".bmp").c_str());
    EXPECT_EQ(rig.feed.posts[3].media_files[0], ("media/snap_" + std::to_string(c.first_photo + 1) + ".bmp").c_str());
    EXPECT_EQ(rig.env.files[big_picture], "the player's picture");
    EXPECT_EQ(rig.env.files[std::string(MEDIA) + "snap_3.bmp"], "picture three");
    EXPECT_EQ(rig.feed.next_id, c.first_photo + 2);

    // The file as written: every id and next_id within the range, the
    // picture's name as it was.
    const std::string& text = rig.env.files[FEED_FILE];
    EXPECT_EQ(text, str(feed_json_text(rig.feed)));
    EXPECT_NE(text.find("\"next_id\": " + std::to_string(c.first_photo + 2) + ",\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string("\"id\": ") + c.big), std::string::npos) << text;
    EXPECT_NE(text.find("\"media_files\": [\"" + big_media + "\"]"), std::string::npos);
    Opt<FeedFile> saved = rig.saved();
    ASSERT_TRUE(saved.has());
    std::vector<u64> ids;
    for (const Post& post : saved->posts) ids.push_back(post.id);
    EXPECT_EQ(ids, (std::vector<u64>{3, c.fresh, c.first_photo, c.first_photo + 1}));
  }
}

// At the last id the page reads exactly, ids go on from the lowest one that
// no post holds (nor pictures on disk), never past it and never to 0.
TEST(FeedFiles, IdsNeverPassTheLastOneThePageReadsExactly) {
  Rig rig;
  Post held;
  held.id = 1;
  add_post(rig.feed, held);
  rig.env.files[std::string(MEDIA) + "snap_2.bmp"] = "a picture of a lost feed";
  rig.feed.next_id = MAX_POST_ID;
  post_photo(rig.feed, rig.env, 100);
  EXPECT_EQ(rig.feed.posts.back().id, MAX_POST_ID);
  EXPECT_EQ(rig.feed.next_id, 1u) << "no next id past the last one";
  post_photo(rig.feed, rig.env, 200);
  EXPECT_EQ(rig.feed.posts.back().id, 3u) << "1 is held, 2 has pictures";
  EXPECT_EQ(rig.feed.next_id, 4u);
  start_reel(rig.feed, rig.env, 300);
  EXPECT_EQ(rig.feed.reel->id, 4u);
  EXPECT_EQ(rig.env.files[std::string(MEDIA) + "snap_2.bmp"], "a picture of a lost feed");
  // Read back from what it wrote, the feed keeps going from there.
  Opt<FeedFile> saved = rig.saved();
  ASSERT_TRUE(saved.has());
  EXPECT_EQ(saved->next_id, 4u);
}
