// The mod's menu end to end: the real mod DLL in the harness, its menu opened
// with a key and walked with the arrow keys, Enter and Escape. What the pages
// show is read back from the zelkor_set calls the harness's movie store
// recorded (title, rows with their kind letters and values, selection,
// description); what each row did from the notices and sounds the game got,
// the settings file, the store file, the feed's files and the timecycle
// calls. One call of each page is kept for the player test, which draws it in
// the real movie.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/hostile_settings.h"
#include "tests/wine/wine_support.h"
#include "tools/harness/timecycle.h"

using namespace zk_harness;
using wine_tests::files_in;
using wine_tests::keep_for_player;
using wine_tests::write_text;

namespace {

using Strings = std::vector<std::string>;
const std::string DOT = " \xC2\xB7 ";  // U+00B7 between a value's parts
const std::string FIXED_SETTINGS = "[mod]\noutput_dir = 'D:\\Pictures\\Shots'\n";

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// Jason's photo #1 (with its picture), Lucia's photo #2 with Jason's
// reaction, Leonida's photo #3 (the latest).
std::string post_json(int id, const char* profile, const char* media, const char* caption,
                      int likes, const char* reactions) {
  return std::string("    {\n      \"id\": ") + std::to_string(id) + ",\n      \"profile\": \"" +
         profile + "\",\n      \"kind\": \"photo\",\n      \"media_files\": [" + media +
         "],\n      \"caption\": \"" + caption +
         "\",\n      \"clock\": \"18:30\",\n      \"x\": 0.00,\n      \"y\": 0.00,\n      \"z\": "
         "0.00,\n      \"heading\": 0.0,\n      \"likes\": " +
         std::to_string(likes) + ",\n      \"reactions\": [" + reactions + "]\n    }";
}
std::string sample_feed() {
  return "{\n  \"version\": 1,\n  \"next_id\": 4,\n  \"posts\": [\n" +
         post_json(1, "jason", "\"media/snap_1.bmp\"", "Sunset at Ocean Drive", 40, "") + ",\n" +
         post_json(2, "lucia", "", "Beach day", 12, "{\"contact\": \"Jason\", \"emoji\": \"<3\"}") +
         ",\n" + post_json(3, "leonida", "", "Keys at dawn", 9, "") + "\n  ]\n}\n";
}

// The store file's four feed options, in the order the menu writes them.
std::string stored_options(const char* auto_send, int reel, int caption, const char* gallery) {
  return std::string("pictavo.auto_send_partner\t") + auto_send + "\npictavo.reel_duration_idx\t" +
         std::to_string(reel) + "\npictavo.caption_style_idx\t" + std::to_string(caption) +
         "\npictavo.save_gallery_html\t" + gallery + "\n";
}

class ModMenu : public wine_tests::ModTest {
 protected:
  void SetUp() override { release_test_keys(); }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : harness.host().debug_lines()) std::printf("  | %s\n", line.c_str());
    release_test_keys();
    window.close();
  }

  // A fresh game folder with the mod's settings file (and the feed and
  // older mods' files a test asks for); the menu on F6.
  void begin(const std::string& feed = "", bool old_mods = false,
             const std::string& settings = "") {
    zk_harness::Options options = wine_tests::mod_options();
    options.embedded_config = "[keys]\nmenu = \"F6\"\n";
    load(options);
    CreateDirectoryW(harness.host().game_path(L"mods").c_str(), nullptr);
    if (!feed.empty()) {
      CreateDirectoryW(feed_path(L"").c_str(), nullptr);
      CreateDirectoryW(feed_path(L"media").c_str(), nullptr);
      write_text(feed_path(L"feed.json"), feed);
      write_text(feed_path(L"media\\snap_1.bmp"), "BM");
    }
    if (old_mods) {
      write_text(harness.host().game_path(L"mods\\zelkor_screenshot_mod.dll"), "MZ");
      write_text(harness.host().game_path(L"mods\\zelkor_no_dof_vignette.dll"), "MZ");
    }
    write_text(settings_path(), settings.empty() ? "[mod]\noutput_dir = '" +
                                                       narrow(harness.host().game_path(L"shots")) + "'\n"
                                                 : settings);
    ASSERT_TRUE(window.open(WIDTH, HEIGHT));
    harness.game().set_notice_box(true);
    harness.game().set_player(true);
    harness.frames(5);
  }

  void press(u8 vk) {
    send_key(vk, true);
    harness.frames(2);
    send_key(vk, false);
    harness.frames(4);  // past the 50 ms bounce
  }
  void open() { press(VK_F6); }
  // Up or Down, as a player would, to the row of the page shown whose label
  // is `label` (or, when none is, begins with it); a failed test when the
  // page has no such row.
  void move_to(const std::string& label) {
    Shown now = shown();
    long long at = index_in(now, label);
    if (at < 0) {
      ADD_FAILURE() << "no row \"" << label << "\" on the page \"" << now.title << "\"";
      return;
    }
    for (long long i = now.selected; i < at; ++i) press(VK_DOWN);
    for (long long i = now.selected; i > at; --i) press(VK_UP);
  }
  // The row labelled `label`, then Enter.
  void choose(const std::string& label) {
    move_to(label);
    press(VK_RETURN);
  }
  void back() { press(VK_ESCAPE); }
  // Frames for a little more than `ms` of the scenario clock.
  void run_for(u64 ms) { harness.frames(int(ms / 16) + 2); }

  std::wstring feed_path(const std::wstring& name) {
    return harness.host().game_path(L"mods\\zelkor-pictavo\\" + name);
  }
  std::wstring settings_path() { return harness.host().game_path(L"mods\\zelkor_better_pictavo.toml"); }
  std::string store_text() {
    return read_file(harness.host().game_path(L"mods\\zelkor-better-pictavo\\store.txt"));
  }
  // The notices shown since the last call, and the sounds played.
  // Timed texts (a Reel's counter) are left out.
  std::vector<std::string> new_notices() {
    std::vector<NoticeCall> all = harness.game().notices();
    std::vector<std::string> fresh;
    for (size_t i = notices_seen_; i < all.size(); ++i)
      if (all[i].kind == NoticeKind::Show) fresh.push_back(all[i].text);
    notices_seen_ = all.size();
    return fresh;
  }
  std::vector<std::string> new_sounds() {
    std::vector<std::string> names;
    std::vector<SoundPlay> all = harness.game().sounds();
    for (size_t i = sounds_seen_; i < all.size(); ++i)
      names.push_back(all[i].sound_hash == zelkor::game::FRONTEND_SOUND_SUCCESS ? "success"
                      : all[i].sound_hash == zelkor::game::FRONTEND_SOUND_ERROR ? "error"
                                                                                 : "other");
    sounds_seen_ = all.size();
    return names;
  }
  void forget_notices_and_sounds() {
    new_notices();
    new_sounds();
  }
  bool log_has(const std::string& part) { return harness.host().debug_contains(part); }

  // The first rows shown now.
  Strings first_rows(size_t n) {
    Strings rows = shown().rows;
    if (rows.size() > n) rows.resize(n);
    return rows;
  }
  // What the movie shows now: the last zelkor_set call.
  struct Shown {
    std::string title, counter;
    std::vector<std::string> rows;  // "{kind letter}\t{label}\t{value}"
    long long selected = -1;
    std::string description;
  };
  Shown shown() {
    Shown out;
    std::vector<MovieRootCall> calls = harness.game().movie_calls();
    for (auto c = calls.rbegin(); c != calls.rend(); ++c) {
      if (c->function != "zelkor_set" || c->args.size() < 6) continue;
      out.title = c->args[0].text;
      out.counter = c->args[2].text;
      std::string rows = c->args[3].text;
      for (size_t from = 0; !rows.empty() && from <= rows.size();) {
        size_t end = rows.find('\n', from);
        if (end == std::string::npos) end = rows.size();
        out.rows.push_back(rows.substr(from, end - from));
        from = end + 1;
      }
      out.selected = c->args[4].integer;
      out.description = c->args[5].text;
      break;
    }
    return out;
  }
  // A row's label: the text between its kind letter and its value.
  static std::string label_of(const std::string& row) {
    size_t from = row.find('\t');
    if (from == std::string::npos) return "";
    size_t to = row.find('\t', from + 1);
    return row.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
  }
  static long long index_in(const Shown& page, const std::string& label) {
    for (size_t i = 0; i < page.rows.size(); ++i)
      if (label_of(page.rows[i]) == label) return (long long)i;
    for (size_t i = 0; i < page.rows.size(); ++i)
      if (label_of(page.rows[i]).rfind(label, 0) == 0) return (long long)i;
    return -1;
  }
  long long index_of(const std::string& label) { return index_in(shown(), label); }
  // The row labelled `label` as shown ("{kind letter}\t{label}\t{value}").
  std::string row(const std::string& label) {
    Shown now = shown();
    long long at = index_in(now, label);
    return at < 0 ? "(no row \"" + label + "\")" : now.rows[size_t(at)];
  }

  // The description of every row, walking down from the selected row and
  // round to it again.
  Strings descriptions() {
    Strings out;
    size_t n = shown().rows.size();
    for (size_t i = 0; i < n; ++i) {
      out.push_back(shown().description);
      press(VK_DOWN);
    }
    return out;
  }
  // The page as shown now, for the player test.
  void keep_page() {
    std::vector<MovieRootCall> calls = harness.game().movie_calls();
    for (auto c = calls.rbegin(); c != calls.rend(); ++c)
      if (c->function == "zelkor_set") {
        keep_for_player({*c});
        return;
      }
    ADD_FAILURE() << "no page was sent to the movie";
  }

  GameWindow window;
  size_t notices_seen_ = 0, sounds_seen_ = 0;
};

}  // namespace

// [SECTION] Pages ------------------------------------------------------------------------------

TEST_F(ModMenu, EveryPageOfAFreshGame) {
  begin("", false, FIXED_SETTINGS);
  open();
  Shown main = shown();
  EXPECT_EQ(main.title, "Photo/Screenshot");
  EXPECT_EQ(main.counter, "1/10");
  EXPECT_EQ(main.selected, 0);
  EXPECT_EQ(main.rows, (Strings{
                           "1\tScreenshots\tPause",
                           "a\tTake Screenshot\tPause" + DOT + "PNG",
                           "s\tScreenshot Settings\t0 this session",
                           "1\tPictavo\t0 posts",
                           "a\tSnap & Post Photo\tX" + DOT + "@jason_duval",
                           "a\tRecord Reel\tNum *" + DOT + "max 4s",
                           "s\tProfiles, Sharing & Options\t",
                           "0\tClean Frame\tNum .",
                           "a\tClean Frame Removes\tDepth of field + vignette",
                           "s\tHotkeys\t",
                       }));
  keep_page();
  EXPECT_EQ(descriptions(),
            (Strings{
                "Full-resolution PNG/BMP screenshots on a hotkey. Off: the hotkey does nothing.",
                "Saves to D:\\Pictures\\Shots",
                "Image format, shutter sound, toast, destination folder and filename prefix.",
                "Photos and Reels posted to Jason's or Lucia's profile. Off: its hotkeys do nothing.",
                "Capture the screen and post it to the active protagonist's Pictavo profile.",
                "Record a short Reel; it is posted when stopped or at its maximum length.",
                "Send posts to contacts, browse both profiles, and Pictavo options.",
                "Turns off depth of field and/or the vignette for clean shots. Hotkey: Num .",
                "Cycle: depth of field + vignette, depth of field only, vignette only.",
                "Change the keys of screenshots, photos, Reels and the clean frame.",
            }));

  choose("Screenshot Settings");
  Shown settings = shown();
  EXPECT_EQ(settings.title, "Screenshots");
  EXPECT_EQ(settings.rows, (Strings{"a\tImage Format\tPNG (lossless)", "1\tShutter Sound\t",
                                    "1\tSaved Toast\t", "a\tDestination Folder\tShots",
                                    "a\tFilename Prefix\tGTA6_", "a\tThis Session\t0"}));
  keep_page();
  EXPECT_EQ(descriptions(),
            (Strings{"Switch between lossless PNG and uncompressed 24-bit BMP.",
                     "Play a confirmation sound when a screenshot is saved.",
                     "Show the saved file name and resolution on screen.",
                     "D:\\Pictures\\Shots (choose to change it; saved in mods\\zelkor_better_pictavo.toml)",
                     "Example: GTA6_00000000_000000_001.png (choose to change it; saved in mods\\zelkor_better_pictavo.toml)",
                     "Press Pause to take a screenshot."}));
  back();
  EXPECT_EQ(shown().title, "Photo/Screenshot");
  EXPECT_EQ(shown().selected, index_of("Screenshot Settings")) << "the main page kept its selection";

  choose("Profiles, Sharing & Options");
  Shown options = shown();
  EXPECT_EQ(options.title, "Pictavo");
  EXPECT_EQ(options.rows,
            (Strings{"s\tSend Latest Post to Contact\tNone", "s\tBrowse @jason_duval\t0 posts",
                     "s\tBrowse @lucia_caminos\t0 posts", "0\tAuto-Send to Partner\t",
                     "a\tReel Max Length\t4s", "a\tCaption Style\tAuto Location",
                     "1\tSave Gallery HTML\t"}));
  keep_page();
  EXPECT_EQ(descriptions(),
            (Strings{"Send your latest photo or Reel to a contact for a delayed <3 reaction.",
                     "Jason's photos, Reels, likes and reactions.",
                     "Lucia's photos, Reels, likes and reactions.",
                     "Send every new post or Reel to Lucia/Jason automatically.",
                     "Cycle 4s / 6s / 10s.",
                     "Cycle: Auto Location / Vice Vibes / Bonnie & Clyde / Minimal.",
                     "Keep mods\\zelkor-pictavo\\gallery.html updated to view photos and Reels in a "
                     "browser."}));

  choose("Send Latest Post to Contact");  // without posts
  EXPECT_EQ(shown().title, "Send to Contact");
  EXPECT_EQ(shown().rows, Strings{"a\tNo Pictavo posts yet\t"});
  EXPECT_EQ(shown().description, "Press X to snap a photo or Num * to record a Reel first.");
  keep_page();
  back();

  const struct {
    const char* row;
    const char* title;
    std::string banner;
    const char* bio;
  } profiles[] = {
      {"Browse @jason_duval", "@jason_duval's Profile", "a\t@jason_duval | 0 photos" + DOT + "0 reels" + DOT + "0 likes\t0 <3",
       "Vice City to the Keys. Fast cars, late nights, Lucia."},
      {"Browse @lucia_caminos", "@lucia_caminos's Profile", "a\t@lucia_caminos | 0 photos" + DOT + "0 reels" + DOT + "0 likes\t0 <3",
       "Trust? Trust. Leonida born, Vice City made."},
  };
  for (const auto& p : profiles) {
    choose(p.row);
    EXPECT_EQ(shown().title, p.title);
    EXPECT_EQ(shown().rows, (Strings{p.banner, "a\tNo posts on this profile yet\t"}));
    keep_page();
    EXPECT_EQ(descriptions(),
              (Strings{p.bio, "Play as this protagonist and press X or Num * to post."}));
    back();
  }
}

TEST_F(ModMenu, EveryPageAfterSomePosts) {
  begin(sample_feed(), false, FIXED_SETTINGS);
  harness.game().ped().model = zelkor::game::MODEL_LUCIA;
  harness.game().write_ped();
  open();
  EXPECT_EQ(row("Pictavo"), "1\tPictavo\t3 posts");  // Leonida's counts here
  EXPECT_EQ(row("Snap & Post Photo"), "a\tSnap & Post Photo\tX" + DOT + "@lucia_caminos");
  keep_page();

  choose("Profiles, Sharing & Options");
  EXPECT_EQ(first_rows(3),
            (Strings{"s\tSend Latest Post to Contact\t#3 Photo", "s\tBrowse @jason_duval\t1 post",
                     "s\tBrowse @lucia_caminos\t1 post"}));
  keep_page();

  choose("Browse @jason_duval");  // his photo only
  EXPECT_EQ(shown().rows, (Strings{"a\t@jason_duval | 1 photo" + DOT + "0 reels" + DOT + "40 likes\t0 <3",
                                   "s\t[Photo] Sunset at Ocean Drive\t18:30 | 40 likes"}));
  keep_page();
  choose("[Photo] Sunset at Ocean Drive");  // the post page
  EXPECT_EQ(shown().title, "Photo #1");
  EXPECT_EQ(shown().rows, (Strings{"a\tSunset at Ocean Drive\t18:30 | 40 likes",
                                   "s\tSend to Contact\t0 <3", "a\tDelete Post\tRemove"}));
  keep_page();
  EXPECT_EQ(descriptions(), (Strings{"@jason_duval | BMP saved | Reactions: No reactions yet",
                                     "Send this post to Lucia, Jason, or another contact.",
                                     "Delete this post and its saved BMP file(s)."}));
  back();
  back();

  choose("Browse @lucia_caminos");  // her photo with Jason's reaction
  EXPECT_EQ(shown().rows, (Strings{"a\t@lucia_caminos | 1 photo" + DOT + "0 reels" + DOT + "12 likes\t1 <3",
                                   "s\t[Photo] Beach day\t18:30 | 12 likes" + DOT + "1 <3"}));
  keep_page();
  move_to("[Photo] Beach day");
  EXPECT_EQ(shown().description, "Reactions: Jason <3");
  press(VK_RETURN);
  EXPECT_EQ(shown().title, "Photo #2");
  EXPECT_EQ(shown().description, "@lucia_caminos | Metadata only | Reactions: Jason <3");
  choose("Send to Contact");  // its contact page
  Shown contacts = shown();
  EXPECT_EQ(contacts.title, "Send Post #2");
  EXPECT_EQ(contacts.rows,
            (Strings{"a\tLucia\tSend", "a\tJason\tReacted <3", "a\tCal Hampton\tSend",
                     "a\tBoobie Ike\tSend", "a\tDre'Quan\tSend", "a\tBrian Heder\tSend",
                     "a\tRaul Bautista\tSend"}));
  EXPECT_EQ(contacts.description, "Send Pictavo #2 to Lucia.");
  keep_page();
}

// The longest texts the pages show, for the player test: a feed at the
// 120-post cap (Lucia's 110 posts with three-digit likes, every contact's
// reaction on her newest Reel, the longest captions, a German and a Russian
// one), a long folder and prefix and hotkeys with modifiers. Every page
// reached through a sub-page row is kept as the DLL sent it; the first three
// sub-page rows of each page are followed (all of the main and feed options
// pages, three posts of a profile).
std::string longest_feed() {
  static const char* const LUCIA_CAPTIONS[] = {
      "Vice City looks better from the fast lane", "Late night in Vice City [Reel]",
      "Golden hour in Port Gellhorn [Reel]", "Nachts in Vice City: Lichter \xC3\xBC" "ber dem Ozean",
      "\xD0\x9D\xD0\xBE\xD1\x87\xD1\x8C \xD0\xB2 \xD0\x92\xD0\xB0\xD0\xB9\xD1\x81-\xD0\xA1\xD0\xB8"
      "\xD1\x82\xD0\xB8: \xD0\xBE\xD0\xB3\xD0\xBD\xD0\xB8 \xD0\xBD\xD0\xB0\xD0\xB4 \xD0\xBE\xD0\xBA"
      "\xD0\xB5\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xBC",
      "Cruising Ocean Beach at full throttle"};
  static const char* const EVERY_CONTACT[] = {"Lucia", "Jason", "Cal Hampton", "Boobie Ike", "Dre'Quan",
                                              "Brian Heder", "Raul Bautista"};
  std::string posts;
  for (int id = 1; id <= 120; ++id) {
    const bool jason = id <= 9, leonida = id == 10;
    const bool reel = id > 110 || (jason && id > 5);
    std::string reactions;
    const int reacted = id == 120 ? 7 : id == 119 ? 3 : 0;
    for (int c = 0; c < reacted; ++c)
      reactions += std::string(c ? ", " : "") + "{\"contact\": \"" + EVERY_CONTACT[c] + "\"}";
    std::string caption = jason ? "Next score's on the horizon" : leonida ? "Keys at dawn"
                                                                          : LUCIA_CAPTIONS[id % 6];
    posts += std::string(id > 1 ? ",\n" : "") + "{\"id\": " + std::to_string(id) + ", \"profile\": \"" +
             (jason ? "jason" : leonida ? "leonida" : "lucia") + "\", \"kind\": \"" + (reel ? "reel" : "photo") +
             "\", \"caption\": \"" + caption + "\", \"clock\": \"23:59\", \"likes\": " +
             std::to_string(143 - reacted) + ", \"reactions\": [" + reactions + "]}";
  }
  return "{\"version\": 1, \"next_id\": 121, \"posts\": [\n" + posts + "\n]}\n";
}

TEST_F(ModMenu, EveryPageWithTheLongestTextsIsKeptForThePlayer) {
  begin(longest_feed(), false,
        "[mod]\noutput_dir = 'D:\\Games\\Captures\\Vice City Vacation Screenshots'\n"
        "prefix = 'Vice_City_Vacation_Shots_'\nformat = 'bmp'\n"
        "[keys]\nsnap_photo = \"Ctrl+Shift+Numpad5\"\nrecord_reel = \"Ctrl+Shift+NumpadMultiply\"\n"
        "take_screenshot = \"Ctrl+Shift+Pause\"\nclean_frame = \"Ctrl+Shift+NumpadDecimal\"\n");
  harness.game().ped().model = zelkor::game::MODEL_LUCIA;
  harness.game().write_ped();
  open();
  EXPECT_EQ(row("Pictavo"), "1\tPictavo\t120 posts");
  ASSERT_NE(row("Snap & Post Photo").find("Ctrl+Shift+Numpad5" + DOT + "@lucia_caminos"), std::string::npos)
      << row("Snap & Post Photo");
  Strings titles;
  auto go_to = [&](size_t at) {
    for (long long i = shown().selected; i < (long long)at; ++i) press(VK_DOWN);
    for (long long i = shown().selected; i > (long long)at; --i) press(VK_UP);
  };
  std::function<void(int)> walk = [&](int depth) {
    Shown page = shown();
    titles.push_back(page.title);
    keep_page();
    if (depth == 4) return;
    int followed = 0;
    for (size_t i = 0; i < page.rows.size() && followed < 3; ++i) {
      if (page.rows[i].rfind("s\t", 0) != 0) continue;
      go_to(i);
      press(VK_RETURN);
      walk(depth + 1);
      back();
      ++followed;
      ASSERT_EQ(shown().title, page.title) << "Back returns to the page the row is on";
    }
  };
  walk(0);
  for (const char* title : {"Photo/Screenshot", "Screenshots", "Pictavo", "Send Post #120",
                            "@jason_duval's Profile", "Reel #9", "@lucia_caminos's Profile", "Reel #120",
                            "Reel #119"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title << " was not reached";
}

TEST_F(ModMenu, HotkeysOfTheSettingsFileShowFromTheNextStart) {
  begin("", false, FIXED_SETTINGS);
  open();
  EXPECT_EQ(row("Snap & Post Photo"), "a\tSnap & Post Photo\tX" + DOT + "@jason_duval");
  std::string text = read_file(settings_path());
  size_t keys = text.find("[keys]");
  ASSERT_NE(keys, std::string::npos) << text;
  write_text(settings_path(), text.substr(0, keys) +
                                  "[keys]\nsnap_photo = \"Numpad5\"\nrecord_reel = \"none\"\n"
                                  "take_screenshot = \"F10, Pause\"\nclean_frame = \"NumpadDecimal\"\n");
  back();
  open();
  EXPECT_EQ(row("Snap & Post Photo"), "a\tSnap & Post Photo\tX" + DOT + "@jason_duval")
      << "the labels are those of the start";
  back();
  ASSERT_TRUE(harness.reload());
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  harness.frames(5);
  open();
  EXPECT_EQ(row("Screenshots"), "1\tScreenshots\tF10");
  EXPECT_EQ(row("Take Screenshot"), "a\tTake Screenshot\tF10" + DOT + "PNG");
  EXPECT_EQ(row("Snap & Post Photo"), "a\tSnap & Post Photo\tNum 5" + DOT + "@jason_duval");
  EXPECT_EQ(row("Record Reel"), "a\tRecord Reel\tno key" + DOT + "max 4s");
  EXPECT_EQ(row("Clean Frame"), "0\tClean Frame\tNum .");
}

// [SECTION] Main page ------------------------------------------------------------------------

TEST_F(ModMenu, FeaturesThatAreOffSayWhereToTurnThemOn) {
  begin();
  open();
  choose("Screenshots");  // off
  EXPECT_EQ(new_sounds(), Strings{"success"});
  choose("Take Screenshot");
  EXPECT_EQ(new_sounds(), Strings{"error"});
  EXPECT_EQ(new_notices(), Strings{"Screenshots is off. Turn it on in the Photo/Screenshot menu."});
  EXPECT_TRUE(files_in(harness.host().game_path(L"shots")).empty());
  choose("Pictavo");  // off
  forget_notices_and_sounds();
  choose("Snap & Post Photo");
  choose("Record Reel");
  EXPECT_EQ(new_sounds(), (Strings{"error", "error"}));
  EXPECT_EQ(new_notices(), (Strings{"Pictavo is off. Turn it on in the Photo/Screenshot menu.",
                                    "Pictavo is off. Turn it on in the Photo/Screenshot menu."}));
  EXPECT_FALSE(file_exists(feed_path(L"media\\snap_1.bmp")));
  // Both switches were saved; the next start has them off.
  std::string settings = read_file(settings_path());
  EXPECT_NE(settings.find("screenshots = \"false\""), std::string::npos) << settings;
  EXPECT_NE(settings.find("pictavo = \"false\""), std::string::npos) << settings;

  // On again: the rows do their work.
  choose("Pictavo");
  choose("Screenshots");
  choose("Take Screenshot");
  EXPECT_EQ(files_in(harness.host().game_path(L"shots")).size(), 1u);
  forget_notices_and_sounds();
  choose("Snap & Post Photo");
  EXPECT_TRUE(file_exists(feed_path(L"media\\snap_1.bmp")));
  Strings notices = new_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("Posted to @jason_duval's Pictavo! (", 0), 0u) << notices[0];
}

TEST_F(ModMenu, PictavoOffWhileRecordingPostsTheReelFirst) {
  begin();
  open();
  choose("Record Reel");
  EXPECT_EQ(row("Stop Reel"), "a\tStop Reel\tREC 00:00");
  run_for(1200);
  EXPECT_EQ(row("Stop Reel"), "a\tStop Reel\tREC 00:01") << "the counter follows the clock";
  forget_notices_and_sounds();
  choose("Pictavo");  // off
  Strings notices = new_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("Posted Reel (", 0), 0u) << notices[0];
  EXPECT_EQ(new_sounds(), (Strings{"success", "success"}));  // the post, then the saved settings
  std::string feed = read_file(feed_path(L"feed.json"));
  EXPECT_NE(feed.find("\"kind\": \"reel\""), std::string::npos) << feed;
  EXPECT_NE(read_file(settings_path()).find("pictavo = \"false\""), std::string::npos);
  EXPECT_EQ(row("Record Reel"), "a\tRecord Reel\tNum *" + DOT + "max 4s");
  run_for(4000);  // nothing more: the Reel is gone with the feature
  EXPECT_TRUE(new_notices().empty());
}

TEST_F(ModMenu, CleanFrameRowsApplyAtOnce) {
  begin();
  open();
  choose("Clean Frame");  // on
  EXPECT_EQ(timecycle_state().modifier, "zelkor_ndv_both");
  choose("Clean Frame Removes");  // depth of field only, while on
  EXPECT_EQ(timecycle_state().modifier, "zelkor_ndv_no_dof");
  choose("Clean Frame Removes");  // vignette only
  EXPECT_EQ(timecycle_state().modifier, "zelkor_ndv_no_vignette");
  choose("Clean Frame Removes");  // both again
  EXPECT_EQ(timecycle_state().modifier, "zelkor_ndv_both");
  Strings calls = timecycle_state().calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("CLEAR")), 0);
  choose("Clean Frame");  // off
  EXPECT_EQ(timecycle_state().modifier, "");
  EXPECT_EQ(new_sounds(), (Strings{"success", "success", "success", "success", "success"}));
  EXPECT_TRUE(new_notices().empty());  // the menu's rows show no notice of their own
}

TEST_F(ModMenu, WithTheOlderModsTheirRowsDoNothing) {
  begin("", true);
  open();
  EXPECT_EQ(row("Take Screenshot"), "a\tTake Screenshot\tOld mod installed");
  move_to("Clean Frame");
  EXPECT_EQ(shown().description,
            "The old No DoF & Vignette mod is still installed; remove it to use Clean frame here.");
  choose("Take Screenshot");
  EXPECT_TRUE(files_in(harness.host().game_path(L"shots")).empty());
  EXPECT_EQ(new_notices(), Strings{"Screenshots: remove the old Screenshot Mod first (it still takes them)."});
  choose("Clean Frame");
  choose("Clean Frame Removes");
  EXPECT_TRUE(timecycle_state().calls.empty());
  EXPECT_EQ(timecycle_state().loads, 0u);
}

// [SECTION] Pages that stay current --------------------------------------------------------

TEST_F(ModMenu, APageShownAgainIsBuiltFromTheStateOnItsRow) {
  begin(sample_feed(), false, FIXED_SETTINGS);
  open();
  choose("Screenshot Settings");
  choose("Image Format");  // BMP
  back();
  EXPECT_EQ(shown().title, "Photo/Screenshot");
  EXPECT_EQ(row("Take Screenshot"), "a\tTake Screenshot\tPause" + DOT + "BMP");
  EXPECT_EQ(shown().selected, index_of("Screenshot Settings")) << "the same row stays selected";

  // A post deleted two pages up: every page below shows what is left.
  choose("Profiles, Sharing & Options");
  EXPECT_EQ(row("Browse @jason_duval"), "s\tBrowse @jason_duval\t1 post");
  choose("Browse @jason_duval");
  choose("[Photo] Sunset at Ocean Drive");
  choose("Delete Post");
  EXPECT_EQ(shown().title, "@jason_duval's Profile");
  back();
  EXPECT_EQ(shown().title, "Pictavo");
  EXPECT_EQ(row("Browse @jason_duval"), "s\tBrowse @jason_duval\t0 posts");
  EXPECT_EQ(shown().selected, index_of("Browse @jason_duval"));
  back();
  EXPECT_EQ(row("Pictavo"), "1\tPictavo\t2 posts");
}

TEST_F(ModMenu, TheOpenPageFollowsAReelThatEndsByItselfAndAReactionThatArrives) {
  begin(sample_feed(), false, FIXED_SETTINGS);
  open();
  choose("Record Reel");
  EXPECT_EQ(row("Stop Reel"), "a\tStop Reel\tREC 00:00");
  // One movie call a second while the counter runs, none between.
  size_t calls = harness.game().movie_calls().size();
  run_for(2100);
  EXPECT_EQ(row("Stop Reel"), "a\tStop Reel\tREC 00:02");
  EXPECT_EQ(harness.game().movie_calls().size(), calls + 2);
  run_for(2500);  // past its maximum length of 4 s: posted by itself
  EXPECT_EQ(row("Record Reel"), "a\tRecord Reel\tNum *" + DOT + "max 4s");
  EXPECT_EQ(row("Pictavo"), "1\tPictavo\t4 posts");
  calls = harness.game().movie_calls().size();
  run_for(1000);
  EXPECT_EQ(harness.game().movie_calls().size(), calls) << "an idle page calls the movie no more";

  // The contact page while a reaction is on its way, then when it arrives.
  choose("Profiles, Sharing & Options");
  choose("Send Latest Post to Contact");
  choose("Lucia");
  EXPECT_EQ(row("Lucia"), "a\tLucia\tSending...");
  run_for(5500);
  EXPECT_EQ(row("Lucia"), "a\tLucia\tReacted <3");
}

// [SECTION] Folder, prefix and hotkeys in the game -------------------------------------------

namespace {

// `text` with its first `from` replaced by `to` (the test fails when there is none).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST_F(ModMenu, TheFolderAndThePrefixAreEditedInTheGameAndSavedInPlace) {
  // The player's file: a comment, and an output_dir line the reader refuses
  // (a bad escape), which the edit replaces in place.
  begin("", false, "# my settings\n[mod]\noutput_dir = \"D:\\Pictures\\Shots\"\nprefix = 'Old_'\n");
  std::string start = read_file(settings_path());
  open();
  choose("Screenshot Settings");
  move_to("Destination Folder");
  const std::string how = " (choose to change it; saved in mods\\zelkor_better_pictavo.toml)";
  ASSERT_GT(shown().description.size(), how.size());
  EXPECT_EQ(shown().description.substr(shown().description.size() - how.size()), how);
  press(VK_RETURN);
  EXPECT_EQ(shown().title, "Destination Folder");
  ASSERT_EQ(shown().rows.size(), 2u);
  EXPECT_EQ(label_of(shown().rows[0]), "OK");
  std::string shown_folder = shown().rows[0].substr(shown().rows[0].rfind('\t') + 1);
  // Erased, then "%TEMP%\zk_shots" typed with the path keys.
  for (size_t i = 0; i < shown_folder.size(); ++i) press(VK_BACK);
  auto shifted = [&](u8 vk) {
    send_key(VK_SHIFT, true);
    press(vk);
    send_key(VK_SHIFT, false);
  };
  shifted('5');
  for (u8 vk : {'T', 'E', 'M', 'P'}) shifted(vk);
  shifted('5');
  press(VK_OEM_5);  // backslash
  for (u8 vk : {'Z', 'K'}) press(vk);
  shifted(VK_OEM_MINUS);
  for (u8 vk : {'S', 'H', 'O', 'T', 'S'}) press(vk);
  EXPECT_EQ(shown().rows[0], "a\tOK\t%TEMP%\\zk_shots");
  press(VK_RETURN);
  EXPECT_EQ(shown().title, "Screenshots");
  EXPECT_EQ(shown().selected, index_of("Destination Folder"));
  EXPECT_EQ(row("Destination Folder"), "a\tDestination Folder\tzk_shots");
  std::string saved = replaced(start, "output_dir = \"D:\\Pictures\\Shots\"",
                               "output_dir = '%TEMP%\\zk_shots'");
  EXPECT_EQ(read_file(settings_path()), saved);

  // A folder that cannot be created: a notice, and the file as it was.
  forget_notices_and_sounds();
  choose("Destination Folder");
  for (size_t i = 0; i < 15; ++i) press(VK_BACK);
  press('Q');
  shifted(VK_OEM_1);  // colon
  press(VK_OEM_5);
  press('X');
  press(VK_RETURN);
  EXPECT_EQ(new_notices(), Strings{"Could not create the folder q:\\x; nothing was saved."});
  EXPECT_EQ(new_sounds(), Strings{"error"});
  EXPECT_EQ(read_file(settings_path()), saved);
  EXPECT_EQ(row("Destination Folder"), "a\tDestination Folder\tzk_shots");

  // Escape in the prompt changes nothing.
  choose("Destination Folder");
  press('Z');
  back();
  EXPECT_EQ(shown().title, "Screenshots");
  EXPECT_EQ(read_file(settings_path()), saved);

  // The prefix, as typed in the file; a screenshot uses it as read.
  choose("Filename Prefix");
  EXPECT_EQ(shown().rows[0], "a\tOK\tOld_");
  for (int i = 0; i < 4; ++i) press(VK_BACK);
  for (u8 vk : {'T', 'R', 'I', 'P'}) press(vk);
  shifted(VK_OEM_1);
  press(VK_RETURN);
  EXPECT_EQ(row("Filename Prefix"), "a\tFilename Prefix\ttrip");
  saved = replaced(saved, "prefix = 'Old_'", "prefix = \"trip:\"");
  EXPECT_EQ(read_file(settings_path()), saved);
}

TEST_F(ModMenu, AHotkeyIsChangedInTheGameAndWorksAtOnceAndOneInUseIsRefused) {
  begin("", false, FIXED_SETTINGS);
  std::string start = read_file(settings_path());
  open();
  choose("Hotkeys");
  EXPECT_EQ(shown().title, "Hotkeys");
  EXPECT_EQ(shown().rows, (Strings{"a\tSnap & Post Photo\tX", "a\tRecord Reel\tNum *",
                                   "a\tTake Screenshot\tPause", "a\tClean Frame\tNum ."}));
  keep_page();
  choose("Snap & Post Photo");
  EXPECT_EQ(shown().title, "Snap & Post Photo");
  EXPECT_EQ(shown().rows, Strings{"a\tPress the new key or combination\tX"});
  keep_page();
  press(VK_F7);
  EXPECT_EQ(shown().title, "Hotkeys");
  EXPECT_EQ(row("Snap & Post Photo"), "a\tSnap & Post Photo\tF7");
  std::string saved = replaced(start, "snap_photo = \"X\"", "snap_photo = \"F7\"");
  EXPECT_EQ(read_file(settings_path()), saved);

  // A key another action uses: refused with a notice naming it.
  forget_notices_and_sounds();
  choose("Clean Frame");
  press(VK_PAUSE);
  EXPECT_EQ(new_notices(), Strings{"Pause is already the hotkey of Take Screenshot; nothing was saved."});
  EXPECT_EQ(new_sounds(), Strings{"error"});
  EXPECT_EQ(row("Clean Frame"), "a\tClean Frame\tNum .");
  EXPECT_EQ(read_file(settings_path()), saved);
  // Escape cancels.
  choose("Record Reel");
  back();
  EXPECT_EQ(row("Record Reel"), "a\tRecord Reel\tNum *");
  EXPECT_EQ(read_file(settings_path()), saved);

  // The labels on every page follow, and the new key posts a photo at once.
  back();
  EXPECT_EQ(row("Snap & Post Photo"), "a\tSnap & Post Photo\tF7" + DOT + "@jason_duval");
  back();  // the menu closes
  run_for(500);  // past the blocking of the game's controls after it
  forget_notices_and_sounds();
  press(VK_F7);
  harness.frames(10);
  Strings notices = new_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("Posted to @jason_duval's Pictavo! (", 0), 0u) << notices[0];
  press('X');
  harness.frames(10);
  EXPECT_TRUE(new_notices().empty()) << "X is no longer the key";
}

// [SECTION] Settings -----------------------------------------------------------------------

TEST_F(ModMenu, TheSettingsFileIsWhatTheModSavesAndTheNextStartReadsIt) {
  const std::string first = "[mod]\noutput_dir = 'D:\\Pictures\\Shots'\n";
  // The mod's own save of the same changes from the same first file.
  std::string expected;
  {
    Harness probe;
    Options options;
    options.dll = exe_dir() + L"\\zelkor_settings_probe.dll";
    ASSERT_TRUE(probe.load(options)) << probe.error();
    CreateDirectoryW(probe.host().game_path(L"mods").c_str(), nullptr);
    write_text(probe.host().game_path(L"mods\\zelkor_better_pictavo.toml"), first);
    auto attach = reinterpret_cast<void (*)()>(GetProcAddress(probe.host().module(), "probe_attach"));
    auto save = reinterpret_cast<void (*)(const char*)>(
        GetProcAddress(probe.host().module(), "probe_save_settings"));
    ASSERT_TRUE(attach && save);
    attach();
    save("[mod]\nscreenshots = false\ndisable_vignette = false\nformat = 'bmp'\nshutter_sound = "
         "false\ntoast_notifications = false\n");
    expected = read_file(probe.host().game_path(L"mods\\zelkor_better_pictavo.toml"));
  }
  ASSERT_NE(expected, first);

  begin("", false, first);
  open();
  choose("Screenshots");          // off
  choose("Clean Frame Removes");  // depth of field only
  choose("Screenshot Settings");
  choose("Image Format");         // BMP
  choose("Shutter Sound");        // off
  choose("Saved Toast");          // off
  EXPECT_EQ(new_sounds(), Strings(5, "success"));
  std::string written = read_file(settings_path());
  EXPECT_EQ(written, expected);

  // The next start reads it back, with nothing to complete.
  ASSERT_TRUE(harness.reload());
  harness.frames(5);
  EXPECT_TRUE(log_has("screenshots=false dir='D:\\Pictures\\Shots' format=bmp, clean_frame=false "
                      "DofOnly)"));
  EXPECT_EQ(read_file(settings_path()), written);
  harness.game().set_notice_box(true);
  harness.game().set_player(true);
  open();
  EXPECT_EQ(row("Screenshots"), "0\tScreenshots\tPause");
  EXPECT_EQ(row("Take Screenshot"), "a\tTake Screenshot\tPause" + DOT + "BMP");
  EXPECT_EQ(row("Clean Frame Removes"), "a\tClean Frame Removes\tDepth of field only");
  choose("Screenshot Settings");
  EXPECT_EQ((Strings{row("Image Format"), row("Shutter Sound"), row("Saved Toast")}),
            (Strings{"a\tImage Format\tBMP (24-bit)", "0\tShutter Sound\t", "0\tSaved Toast\t"}));
}

// Files players write by hand (tests/support/hostile_settings.h), one run of
// the real DLL each: the lines its start logs about the file, the file after
// the start, and the file after the menu switches Screenshots off.
class HandWrittenSettings : public ModMenu, public testing::WithParamInterface<size_t> {};

TEST_P(HandWrittenSettings, AreToldOnceAndKeptThroughAStartAndAMenuSave) {
  const hostile_settings::Case c = hostile_settings::cases()[GetParam()];
  begin("", false, c.file);
  Strings told, expected;
  for (const std::string& line : harness.host().debug_lines())
    if (line.find("zelkor_better_pictavo.toml line ") != std::string::npos ||
        line.find("zelkor_better_pictavo.toml \u2026 and ") != std::string::npos)
      told.push_back(line);
  for (const std::string& line : c.log)
    expected.push_back("zelkor: photo-screenshot: mods\\zelkor_better_pictavo.toml " + line);
  EXPECT_EQ(told, expected) << c.what;
  EXPECT_EQ(read_file(settings_path()), c.after_start) << c.what;
  open();
  EXPECT_EQ(row("Screenshots").rfind("1\tScreenshots\t", 0), 0u) << c.what;
  choose("Screenshots");  // off
  EXPECT_EQ(new_sounds(), Strings{"success"}) << c.what;
  EXPECT_EQ(read_file(settings_path()), c.after_save) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Files, HandWrittenSettings,
                         testing::Range<size_t>(0, hostile_settings::cases().size()));

// [SECTION] Pictavo options -----------------------------------------------------------------

TEST_F(ModMenu, CyclingOptionsStoresThemAndReturnsToTheFirst) {
  begin();
  open();
  choose("Profiles, Sharing & Options");
  choose("Reel Max Length");  // 6s
  run_for(1100);
  EXPECT_NE(store_text().find(stored_options("false", 1, 0, "true")), std::string::npos) << store_text();
  choose("Reel Max Length");
  choose("Reel Max Length");  // 4s again
  EXPECT_EQ(row("Reel Max Length"), "a\tReel Max Length\t4s");
  EXPECT_EQ(shown().selected, index_of("Reel Max Length"));
  choose("Caption Style");  // Vice Vibes
  run_for(1100);
  EXPECT_NE(store_text().find(stored_options("false", 0, 1, "true")), std::string::npos) << store_text();
  choose("Caption Style");
  choose("Caption Style");
  choose("Caption Style");  // Auto Location again
  EXPECT_EQ(row("Caption Style"), "a\tCaption Style\tAuto Location");
  EXPECT_EQ(shown().selected, index_of("Caption Style"));
  choose("Auto-Send to Partner");  // on
  run_for(1100);
  EXPECT_NE(store_text().find(stored_options("true", 0, 0, "true")), std::string::npos) << store_text();
  EXPECT_EQ(new_sounds(), Strings(8, "success"));

  // The next start takes them from the store.
  ASSERT_TRUE(harness.reload());
  harness.frames(5);
  press(VK_F6);
  choose("Profiles, Sharing & Options");
  choose("Auto-Send to Partner");  // off again
  run_for(1100);
  EXPECT_NE(store_text().find(stored_options("false", 0, 0, "true")), std::string::npos) << store_text();
}

TEST_F(ModMenu, SaveGalleryOnWritesThePageAtOnceOffWritesNothing) {
  begin(sample_feed());
  DeleteFileW(feed_path(L"gallery.html").c_str());  // written by the start
  DeleteFileW(feed_path(L"feed.json").c_str());
  open();
  choose("Profiles, Sharing & Options");
  choose("Save Gallery HTML");  // off
  EXPECT_FALSE(file_exists(feed_path(L"gallery.html")));
  EXPECT_FALSE(file_exists(feed_path(L"feed.json")));
  choose("Save Gallery HTML");  // on: written now, without a new post
  std::string page = read_file(feed_path(L"gallery.html"));
  EXPECT_NE(page.find("Keys at dawn"), std::string::npos);
  EXPECT_NE(read_file(feed_path(L"feed.json")).find("\"next_id\": 4"), std::string::npos);
  run_for(1100);
  EXPECT_NE(store_text().find(stored_options("false", 0, 0, "true")), std::string::npos) << store_text();
}

// [SECTION] Sending and deleting ------------------------------------------------------------

TEST_F(ModMenu, WithoutPostsSendingOnlyPlaysTheErrorSound) {
  begin();
  open();
  choose("Profiles, Sharing & Options");
  EXPECT_EQ(row("Send Latest Post to Contact"), "s\tSend Latest Post to Contact\tNone");
  choose("Send Latest Post to Contact");  // "Send to Contact"
  EXPECT_EQ(shown().title, "Send to Contact");
  EXPECT_EQ(shown().rows, Strings{"a\tNo Pictavo posts yet\t"});
  forget_notices_and_sounds();
  choose("No Pictavo posts yet");
  EXPECT_EQ(new_sounds(), Strings{"error"});
  EXPECT_TRUE(new_notices().empty());
}

TEST_F(ModMenu, SendingTheSamePostToTheSameContactTwice) {
  begin(sample_feed());
  open();
  choose("Profiles, Sharing & Options");
  choose("Send Latest Post to Contact");  // the latest post, Leonida's #3
  forget_notices_and_sounds();
  choose("Cal Hampton");
  EXPECT_EQ(row("Cal Hampton"), "a\tCal Hampton\tSending...");
  choose("Cal Hampton");  // again
  EXPECT_EQ(new_sounds(), (Strings{"success", "error"}));
  EXPECT_EQ(new_notices(), (Strings{"Sent Pictavo #3 to Cal Hampton!", "Already sent #3 to Cal Hampton."}));
  choose("Jason");  // he reacted to nothing of Leonida's yet
  EXPECT_EQ(new_notices(), Strings{"Sent Pictavo #3 to Jason!"});
  // The reactions arrive later and are saved.
  run_for(5200);
  std::string feed = read_file(feed_path(L"feed.json"));
  EXPECT_NE(feed.find("{\"contact\": \"Cal Hampton\", \"emoji\": \"<3\"}"), std::string::npos) << feed;
}

TEST_F(ModMenu, DeletingJasonsOnlyPostReturnsToHisProfile) {
  begin(sample_feed());
  open();
  choose("Profiles, Sharing & Options");
  choose("Browse @jason_duval");
  forget_notices_and_sounds();
  choose("@jason_duval | ");  // the banner row
  EXPECT_EQ(new_sounds(), Strings{"success"});
  EXPECT_EQ(new_notices(), Strings{"@jason_duval: 1 photo, 0 reels, 40 likes"});
  choose("[Photo] Sunset at Ocean Drive");  // his photo
  choose("Delete Post");
  EXPECT_EQ(new_notices(), Strings{"Deleted Pictavo #1."});
  EXPECT_EQ(shown().title, "@jason_duval's Profile");
  EXPECT_EQ(shown().rows, (Strings{"a\t@jason_duval | 0 photos" + DOT + "0 reels" + DOT + "0 likes\t0 <3",
                                   "a\tNo posts on this profile yet\t"}));
  EXPECT_EQ(shown().selected, index_of("No posts on this profile yet")) << "where the post was";
  EXPECT_FALSE(file_exists(feed_path(L"media\\snap_1.bmp")));
  EXPECT_EQ(read_file(feed_path(L"feed.json")).find("\"id\": 1,"), std::string::npos);
  // Back on his profile: the "No posts" row plays the error sound.
  forget_notices_and_sounds();
  choose("No posts on this profile yet");
  EXPECT_EQ(new_sounds(), Strings{"error"});
  EXPECT_TRUE(new_notices().empty());
  // The selection was cleared: sending picks the latest post, Leonida's.
  back();
  EXPECT_EQ(row("Browse @jason_duval"), "s\tBrowse @jason_duval\t0 posts")
      << "built again as it is the top page again";
  choose("Send Latest Post to Contact");
  EXPECT_EQ(shown().title, "Send Post #3");
  choose("Lucia");
  EXPECT_EQ(new_notices(), Strings{"Sent Pictavo #3 to Lucia!"});
}

TEST_F(ModMenu, SendingLuciasPostToJasonWhoReactedAlready) {
  begin(sample_feed());
  open();
  choose("Profiles, Sharing & Options");
  choose("Browse @lucia_caminos");
  choose("[Photo] Beach day");  // her photo #2
  choose("Send to Contact");
  choose("Jason");
  EXPECT_EQ(new_sounds().back(), "error");
  EXPECT_EQ(new_notices(), Strings{"Jason already reacted to #2."});
}
