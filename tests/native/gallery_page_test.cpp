// gallery.html: the exact markup of cards, tabs, banners and escaping, and a
// page with real pictures on disk for the browser test (tests/browser).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/feed/feed_files.h"
#include "src/feed/feed_json.h"
#include "src/feed/gallery_page.h"
#include "src/feed/posting.h"
#include "zelkor-rt/base/fmt.h"
#include "tests/support/fake_feed_seams.h"
#include "tests/support/sample_posts.h"

using namespace zelkor;

namespace {

// Copies by length, so the source needs no terminating zero byte and a zero byte inside it would
// be kept.
std::string str(Str s) { return std::string(s.data(), s.size()); }

bool has(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

// The search resumes one byte after the last hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& page, const std::string& part) {
  size_t n = 0;
  for (size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(GalleryPage, HtmlEscape) {
  // One input holds all five characters that get replaced, and the apostrophe takes the numeric
  // form &#39;. The two UTF-8 bytes of the accented letter must come through as they are.
  EXPECT_EQ(str(html_escape("<b>Tom & Jerry's \"show\"</b> caf\xC3\xA9")),
            "&lt;b&gt;Tom &amp; Jerry&#39;s &quot;show&quot;&lt;/b&gt; caf\xC3\xA9");
  EXPECT_EQ(str(html_escape("")), "");
}

TEST(GalleryPage, EmptyFeed) {
  Feed feed;
  std::string page = str(gallery_html(feed));
  // The string stops in the middle of a tag on purpose: it pins every byte from the start of the
  // page up to the second meta element, so the charset stays ahead of any text that needs it.
  std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<meta name=";
  EXPECT_EQ(page.substr(0, head.size()), head);
  EXPECT_TRUE(has(page, "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"/>"));
  // The hex bytes are the UTF-8 form of a dash. A hex escape runs on for as long as hex digits
  // follow, so the space after \x94 is also what ends it.
  EXPECT_TRUE(has(page, "<title>Better Pictavo \xE2\x80\x94 Leonida Feed</title>"));
  // The Jason and Lucia tabs are drawn even with no posts, and "All" starts as the active one.
  EXPECT_TRUE(has(page,
                  "<header class=\"topbar\"><div class=\"brand\">Better Pictavo</div><nav class=\"tabs\">"
                  "<button class=\"tab active\" data-tab=\"all\" onclick=\"selectProfile('all')\">All (0)</button>"
                  "<button class=\"tab\" data-tab=\"jason\" onclick=\"selectProfile('jason')\">@jason_duval (0)</button>"
                  "<button class=\"tab\" data-tab=\"lucia\" onclick=\"selectProfile('lucia')\">@lucia_caminos (0)</button>"
                  "</nav></header>"));
  // With no Leonida post there is neither a tab nor a banner for that profile. MediaPartsAndOrder
  // shows the tab appearing once such a post exists.
  EXPECT_FALSE(has(page, "data-tab=\"leonida\""));
  // A count of 0 takes the plural labels "Photos" and "Reels". BannersCountTheirProfiles covers
  // the singular form for a count of 1.
  EXPECT_TRUE(has(page,
                  "<section class=\"profile-banner\" id=\"banner-jason\"><div class=\"profile-left\"><div class=\"avatar "
                  "avatar-lg avatar-jason\">JD</div><div><div class=\"profile-name\">Jason Duval <span "
                  "class=\"muted\">@jason_duval</span></div><div class=\"profile-bio\">Vice City to the Keys. Fast cars, "
                  "late nights, Lucia.</div></div></div><div class=\"stats\"><div class=\"stat\"><div "
                  "class=\"stat-val\">0</div><div class=\"stat-lbl\">Photos</div></div><div class=\"stat\"><div "
                  "class=\"stat-val\">0</div><div class=\"stat-lbl\">Reels</div></div><div class=\"stat\"><div "
                  "class=\"stat-val\">0</div><div class=\"stat-lbl\">Likes</div></div></div></section>"));
  EXPECT_TRUE(has(page, "<div class=\"profile-bio\">Trust? Trust. Leonida born, Vice City made.</div>"));
  EXPECT_FALSE(has(page, "banner-leonida"));
  EXPECT_TRUE(has(page,
                  "<div class=\"empty\">No Pictavo posts yet. Take a Photo or record a Reel in GTA VI (the keys are "
                  "in the Photo/Screenshot menu)!</div>"));
  // The grid section is written even when it holds no card, with just a newline between its tags,
  // and the script comes after the closing main tag.
  EXPECT_TRUE(has(page, "<section class=\"grid\" id=\"feed-grid\">\n</section>\n</main>\n<script>"));
  std::string tail = "</script>\n</body>\n</html>\n";
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
}

TEST(GalleryPage, PhotoCardExactly) {
  Feed feed;
  Post p = sample::post(4, Profile::Jason, PostKind::Photo);
  p.media_files.push(String("media/snap_4.bmp"));
  // The three values cover the rounding to whole numbers: -0.4 keeps its sign and prints as -0,
  // 0.6 goes up to 1, and the tie 1234.5 goes to the even neighbour, 1234.
  p.x = -0.4f;
  p.y = 0.6f;
  p.z = 1234.5f;
  // A reaction of exactly "<3" is drawn as a heart, while other text such as "<b>" in the next
  // reaction is escaped and shown as written. The apostrophe in the second name checks that
  // contact names are escaped too.
  p.reactions.push(Reaction{String("Lucia"), String("<3")});
  p.reactions.push(Reaction{String("Dre'Quan"), String("<b>")});
  feed.posts.push(p);
  std::string page = str(gallery_html(feed));
  // The whole card is compared as one string, so a change in element order, class names or spacing
  // fails here. The time, the like count and the caption come from the sample post. The final
  // newline belongs to the card.
  std::string card =
      "<article class=\"card\" data-profile=\"jason\"><header class=\"card-head\"><div class=\"avatar "
      "avatar-jason\">JD</div><div class=\"head-meta\"><div class=\"handle\">@jason_duval</div><div "
      "class=\"submeta\">18:30 &middot; X:-0 Y:1 Z:1234</div></div><div class=\"post-id\">#4</div></header>"
      "<div class=\"media-box\"><img class=\"post-img\" src=\"media/snap_4.bmp\" alt=\"Golden hour in Vice "
      "Beach\" onerror=\"this.style.display='none'\"/><span class=\"badge\">PHOTO</span></div><div "
      "class=\"card-body\"><div class=\"likes-row\"><span>&#10084;&#65039; 40 likes</span><span "
      "class=\"kind-tag\">Photo</span></div><p class=\"caption\"><strong>@jason_duval</strong> Golden hour in "
      "Vice Beach</p><div class=\"reactions\"><span class=\"rx-chip\">Lucia &#10084;&#65039;</span><span "
      "class=\"rx-chip\">Dre&#39;Quan &lt;b&gt;</span></div></div></article>\n";
  // A failed match prints the whole page, since a bare "false" would not show which part of the
  // card differs.
  EXPECT_TRUE(has(page, card)) << page;
  EXPECT_TRUE(has(page, "All (1)</button>"));
  EXPECT_TRUE(has(page, "@jason_duval (1)</button>"));
  EXPECT_FALSE(has(page, "class=\"empty\""));
}

TEST(GalleryPage, MediaPartsAndOrder) {
  Feed feed;
  // The four posts cover the forms of the media part: a Photo without a file, a Reel with one
  // file, a Reel with ten, and a Reel with none.
  feed.posts.push(sample::post(4, Profile::Lucia, PostKind::Photo));  // no media
  Post one = sample::post(5, Profile::Lucia, PostKind::Reel);
  one.media_files.push(String("media/reel_5_00.bmp"));
  feed.posts.push(one);
  Post ten = sample::post(6, Profile::Leonida, PostKind::Reel);
  // The loop index stays a single digit, so the fixed 0 before it gives two-digit frame numbers,
  // reel_6_00 to reel_6_09.
  for (int i = 0; i < 10; ++i) ten.media_files.push(cat("media/reel_6_0", u64_text(u64(i)), ".bmp"));
  feed.posts.push(ten);
  feed.posts.push(sample::post(7, Profile::Jason, PostKind::Reel));  // Reel without frames
  std::string page = str(gallery_html(feed));
  EXPECT_TRUE(has(page,
                  "<div class=\"media-placeholder\"><div class=\"ph-icon\">CAM</div><div class=\"ph-text\">Photo #4 "
                  "(Metadata Only)</div></div>"));
  EXPECT_TRUE(has(page,
                  "<div class=\"media-placeholder\"><div class=\"ph-icon\">REEL</div><div class=\"ph-text\">Reel #7 "
                  "(Metadata Only)</div></div>"));
  // A Reel with a single file is drawn like a still picture: it keeps the REEL badge but gets no
  // frame list, no toggle button and no frame counter.
  EXPECT_TRUE(has(page,
                  "<div class=\"media-box\"><img class=\"post-img\" src=\"media/reel_5_00.bmp\" alt=\"Golden hour in "
                  "Vice Beach\" onerror=\"this.style.display='none'\"/><span class=\"badge badge-reel\">REEL</span></div>"));
  // The expected frame list joins the file names with "|" and puts none before the first, which is
  // why the separator depends on i. The same first name is also the src of the picture, so a frame
  // shows before any script runs.
  std::string frames;
  for (int i = 0; i < 10; ++i) frames += std::string(i ? "|" : "") + "media/reel_6_0" + std::to_string(i) + ".bmp";
  EXPECT_TRUE(has(page,
                  "<div class=\"media-box reel-box\" data-frames=\"" + frames +
                      "\" data-playing=\"1\"><img class=\"post-img\" src=\"media/reel_6_00.bmp\" alt=\"Golden hour in "
                      "Vice Beach\" onerror=\"this.style.display='none'\"/><span class=\"badge badge-reel\">REEL</span>"
                      "<button class=\"reel-toggle\" type=\"button\" onclick=\"toggleReel(this)\">Pause</button><span "
                      "class=\"frame-pill\">1/10</span></div>"));
  // The pattern runs past the closing quote into the next attribute, so it matches the button's
  // markup and not a bare mention of the class name elsewhere in the page.
  EXPECT_EQ(count(page, "reel-toggle\" type"), 1u);  // only the Reel with several frames
  // Newest first.
  size_t at7 = page.find("#7</div>"), at6 = page.find("#6</div>"), at5 = page.find("#5</div>"),
         at4 = page.find("#4</div>");
  // The searched "#7</div>" is the end of the post-id element; the placeholder text "Reel #7
  // (Metadata Only)" does not match it. The posts were pushed as 4, 5, 6, 7, so the page must run
  // against the order of the vector.
  EXPECT_LT(at7, at6);
  EXPECT_LT(at6, at5);
  EXPECT_LT(at5, at4);
  // The Leonida tab appears with its post; its card has its avatar.
  EXPECT_TRUE(has(page, "<button class=\"tab\" data-tab=\"leonida\" onclick=\"selectProfile('leonida')\">@leonida_local (1)</button>"));
  EXPECT_TRUE(has(page, "<div class=\"avatar avatar-leonida\">LL</div>"));
  // Posts 4 and 5 are Lucia's. The placeholder posts count like the ones with pictures.
  EXPECT_TRUE(has(page, "@lucia_caminos (2)</button>"));
  EXPECT_TRUE(has(page, "All (4)</button>"));
}

// The kind of the post decides the form, not the number of files: two files on a Photo must not
// turn it into a frame player, and the second name must not reach the page at all.
TEST(GalleryPage, APhotoWithSeveralFilesShowsItsFirst) {
  Feed feed;
  Post p = sample::post(3, Profile::Jason, PostKind::Photo);  // as a hand-edited file may hold
  p.media_files.push(String("media/snap_3.bmp"));
  p.media_files.push(String("media/other.bmp"));
  feed.posts.push(p);
  std::string page = str(gallery_html(feed));
  EXPECT_TRUE(has(page,
                  "<div class=\"media-box\"><img class=\"post-img\" src=\"media/snap_3.bmp\" alt=\"Golden hour in "
                  "Vice Beach\" onerror=\"this.style.display='none'\"/><span class=\"badge\">PHOTO</span></div>"));
  // The pattern includes the equals sign and the quote, so it looks for the attribute with a value
  // rather than for the bare name.
  EXPECT_FALSE(has(page, "data-frames=\""));
  EXPECT_FALSE(has(page, "media/other.bmp"));
}

TEST(GalleryPage, TextFromTheFeedNeverLeavesItsPlace) {
  Feed feed;
  // Feed text lands in several kinds of place: in quoted attributes (alt, src, data-frames) and
  // between tags (time, caption, reaction chip). The values carry quotes and angle brackets, so an
  // unescaped one would end its attribute or open an element.
  Post p = sample::post(9, Profile::Lucia, PostKind::Reel);
  p.caption = String("<b>bold</b> it's \"here\" & there");
  p.clock = String("<i>");
  p.media_files.push(String("media/a\" onload=\"alert(1).bmp"));
  p.media_files.push(String("media/b'><script>.bmp"));
  p.reactions.push(Reaction{String("<script>x</script>"), String("<3")});
  feed.posts.push(p);
  std::string page = str(gallery_html(feed));
  std::string caption = "&lt;b&gt;bold&lt;/b&gt; it&#39;s &quot;here&quot; &amp; there";
  EXPECT_TRUE(has(page, "alt=\"" + caption + "\""));
  EXPECT_TRUE(has(page, "<strong>@lucia_caminos</strong> " + caption + "</p>"));
  EXPECT_TRUE(has(page, "<div class=\"submeta\">&lt;i&gt; &middot;"));
  // Each name is escaped, but the "|" between them stays as it is, because it is the separator of
  // the list.
  EXPECT_TRUE(has(page, "data-frames=\"media/a&quot; onload=&quot;alert(1).bmp|media/b&#39;&gt;&lt;script&gt;.bmp\""));
  EXPECT_TRUE(has(page, "src=\"media/a&quot; onload=&quot;alert(1).bmp\""));
  EXPECT_TRUE(has(page, "<span class=\"rx-chip\">&lt;script&gt;x&lt;/script&gt; &#10084;&#65039;</span>"));
  // A second file name and a reaction contact both contain this tag, so a count above 1 means that
  // one of them got through unescaped.
  EXPECT_EQ(count(page, "<script>"), 1u);  // only the page's own
}

TEST(GalleryPage, BannersCountTheirProfiles) {
  Feed feed;
  Post a = sample::post(1, Profile::Jason, PostKind::Photo);
  // The likes of both kinds of post add up in one figure, 10 + 5 = 15, while each kind has its own
  // count of 1 and so its singular label.
  a.likes = 10;
  Post b = sample::post(2, Profile::Jason, PostKind::Reel);
  b.likes = 5;
  feed.posts.push(a);
  feed.posts.push(b);
  std::string page = str(gallery_html(feed));
  EXPECT_TRUE(has(page,
                  "<div class=\"stat\"><div class=\"stat-val\">1</div><div class=\"stat-lbl\">Photo</div></div><div "
                  "class=\"stat\"><div class=\"stat-val\">1</div><div class=\"stat-lbl\">Reel</div></div><div "
                  "class=\"stat\"><div class=\"stat-val\">15</div><div class=\"stat-lbl\">Likes</div></div>"));
}

// [SECTION] A page on disk for the browser

namespace {

// Files go to the real file system below a folder; the feed's backslashes
// become slashes.
class DiskEnv : public fake_feed::Env {
 public:
  // The lambdas capture nothing; each gets its object back from the context argument and passes
  // the call on to the member function that does the work.
  DiskEnv() {
    create_folders = [](void* c, Str path) { return disk(c)->disk_create_folders(path); };
    write_file_atomic = [](void* c, Str path, Str bytes) {
      return disk(c)->disk_write_file_atomic(path, bytes);
    };
    capture_scaled_bmp = [](void* c, u32 max_width) { return disk(c)->disk_capture_bmp(max_width); };
  }
  // The cast checks nothing, so the context handed to the hooks has to be this DiskEnv.
  static DiskEnv* disk(void* context) { return static_cast<DiskEnv*>(context); }
  static std::string local(Str path) {
    std::string p = fake_feed::text(path);
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  // Makes every parent in turn by cutting the path at each slash and at its end: "/tmp/a" gives
  // "/tmp", then "/tmp/a". Starting at 1 skips the empty prefix before a leading slash. The result
  // of mkdir is ignored, since it also fails for a folder that already exists.
  bool disk_create_folders(Str path) {
    std::string p = local(path);
    for (size_t i = 1; i <= p.size(); ++i)
      if (i == p.size() || p[i] == '/') mkdir(p.substr(0, i).c_str(), 0755);
    return true;
  }
  // Writes straight to the target path and replaces what was there. The path is recorded before
  // the file is opened, so a failed write is listed as well. If the open fails, the stream stays
  // in its failed state and the result is false.
  bool disk_write_file_atomic(Str path, Str bytes) {
    writes.push_back(local(path));
    std::ofstream out(local(path), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
  }
  // A real 24-bit BMP (8 x 4.5 scaled to 16 x 9), a different colour per capture.
  zelkor::Opt<zelkor::Vec<zelkor::u8>> disk_capture_bmp(zelkor::u32 max_width) {
    // The width is only recorded; the picture is 16 x 9 whatever was asked for. Recording comes
    // first because the colour depends on the number of captures so far: 60 for the first, 80 for
    // the second.
    capture_widths.push_back(max_width);
    // BMP rows are padded to a multiple of 4 bytes. Here 16 * 3 = 48 already is one, so the size
    // is 54 + 48 * 9 = 486 bytes, where 54 is the 14-byte file header plus the 40-byte info
    // header.
    const u32 w = 16, h = 9, row = (w * 3 + 3) & ~3u, size = 54 + row * h;
    u8 colour = u8(40 + 20 * capture_widths.size());
    std::string b(size, '\0');
    // BMP fields are little-endian, so the lowest byte goes first whatever the byte order of the
    // machine: 486 (0x1E6) is stored as E6 01 00 00.
    auto put32 = [&](size_t at, u32 v) {
      for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // Only the fields that are not zero are written. The string began as zeros, which leaves the
    // compression field at 0, meaning plain uncompressed pixels.
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1;
    b[28] = 24;
    put32(34, row * h);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        // Pixels are stored as blue, green, red. Blue and green depend on the capture, while red
        // climbs from 0 to 240 across the row, so the picture is a gradient and not a flat colour.
        size_t at = 54 + y * row + x * 3;
        b[at] = char(colour);
        b[at + 1] = char(255 - colour);
        b[at + 2] = char(x * 16);
      }
    zelkor::Vec<zelkor::u8> bytes;
    for (char c : b) bytes.push(u8(c));
    return bytes;
  }
};

// Gives the path of one fixture, or an empty string if no temporary folder could be made. Without
// the variable, each call makes its own temporary root; with it, all fixtures are siblings below
// the given one. The named folder itself is not created here; that is left to the create_folders
// hook when the feed is saved.
std::string fixture_folder(const char* name) {
  const char* base = std::getenv("ZK_GALLERY_FIXTURES");
  std::string root;
  if (base && *base) {
    root = base;
  } else {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and afterwards
    // the pattern is the name of the new folder.
    std::string pattern = testing::TempDir() + "zk-gallery-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    root = pattern;
  }
  return root + "/" + name;
}

}  // namespace

// Two feeds made through the real posting path: one with photos, a Reel of
// several frames, a Leonida post, a missing picture and a caption with markup;
// one empty; one from a hostile file. ZK_GALLERY_FIXTURES chooses where (the browser test reads them).
TEST(GalleryPage, WritesPagesWithPicturesForTheBrowser) {
  DiskEnv env;
  Feed feed;
  std::string feed_root = fixture_folder("feed");
  ASSERT_FALSE(feed_root.empty());
  feed.game_folder = String(feed_root.c_str());
  // The player's model decides whose profile a post goes to, so the test changes the model between
  // posts to get all three.
  env.player.has_character = true;
  env.player.has_model = true;
  env.player.model = JASON_MODEL;
  env.player.has_position = true;
  env.player.x = 1300;
  env.player.y = 10;
  post_photo(feed, env, 1000);  // #1 Jason photo
  env.player.model = LUCIA_MODEL;
  feed_toggle_reel(feed, env, true, 2000);  // #2 Lucia Reel, frames every 400 ms
  // Eight ticks 200 ms apart, half the frame interval. They run from 2200 to 3600, which leaves
  // room for the four frames that the check on media_files below requires.
  for (u64 t = 2200; t <= 3600; t += 200) feed_task_run(feed, env, true, t);
  // The second toggle ends the recording.
  feed_toggle_reel(feed, env, true, 3700);
  env.player.model = 0x1234;
  post_photo(feed, env, 4000);  // #3 Leonida photo
  env.player.model = JASON_MODEL;
  feed.options.caption_style_idx = 3;
  post_photo(feed, env, 5000);  // #4 Jason, its picture then goes missing
  // The post is already stored when its caption and reactions are changed, so the page only shows
  // them thanks to the save_feed call below.
  feed.posts.back().caption = String("<b>Bold</b> move, it's late");
  feed.posts.back().reactions.push(Reaction{String("Lucia"), String("<3")});
  // The post still lists the file, so the page refers to a picture that is not there and the
  // browser has to fall back on the onerror handler.
  std::remove((DiskEnv::local(feed.media_folder) + "/snap_4.bmp").c_str());
  save_feed(feed, env);
  // These must be ASSERTs: the next line indexes posts[1], which has to exist.
  ASSERT_EQ(feed.posts.size(), 4u);
  ASSERT_GE(feed.posts[1].media_files.size(), 4u);
  std::ifstream page(DiskEnv::local(feed.feed_folder) + "/gallery.html");
  ASSERT_TRUE(bool(page));
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(has(text, "reel-box"));

  DiskEnv empty_env;
  Feed empty;
  std::string empty_root = fixture_folder("empty");
  ASSERT_FALSE(empty_root.empty());
  empty.game_folder = String(empty_root.c_str());
  // Saving a feed without posts still has to write a page.
  save_feed(empty, empty_env);
  std::ifstream empty_page(DiskEnv::local(empty.feed_folder) + "/gallery.html");
  EXPECT_TRUE(bool(empty_page));

  // A hand-edited feed.json whose paths, caption and contact try to leave
  // their attributes and elements; the browser checks that none of it runs.
  const char* hostile_json =
      R"({"posts": [)"
      R"({"id": 1, "profile": "lucia", "kind": "photo", "media_files": ["media/x.bmp\" onerror=\"window.__pwned=1"],)"
      R"( "caption": "</p><img src=x onerror=\"window.__pwned=4\">", "reactions": [{"contact": "<img src=x onerror=window.__pwned=5>"}]},)"
      R"({"id": 2, "profile": "jason", "kind": "reel", "media_files": ["media/a.bmp' onload='window.__pwned=2",)"
      R"( "media/b.bmp\"><script>window.__pwned=3</script>", "javascript:window.__pwned=6"]}]})";
  // The backslashes before the quotes belong to the JSON, so the parser turns them into real
  // quotes and the page writer sees the raw text. The numbers 1 to 6 given to __pwned differ per
  // payload, so the browser test can tell which one ran.
  Opt<FeedFile> hostile_file = parse_feed_json(hostile_json);
  ASSERT_TRUE(hostile_file.has());
  DiskEnv hostile_env;
  Feed hostile;
  std::string hostile_root = fixture_folder("hostile");
  ASSERT_FALSE(hostile_root.empty());
  hostile.game_folder = String(hostile_root.c_str());
  hostile.posts = std::move(hostile_file->posts);
  save_feed(hostile, hostile_env);
  std::ifstream hostile_page(DiskEnv::local(hostile.feed_folder) + "/gallery.html");
  EXPECT_TRUE(bool(hostile_page));

  // Without the variable, each game folder sits alone in its own temporary root, so the parent is
  // what gets removed. With it, the parent is the shared folder that the browser test reads, so
  // nothing may be deleted.
  const char* kept = std::getenv("ZK_GALLERY_FIXTURES");
  if (!kept || !*kept) {
    for (const Feed* made : {&feed, &empty, &hostile})
      std::filesystem::remove_all(std::filesystem::path(fake_feed::text(*made->game_folder)).parent_path());
  }
}
