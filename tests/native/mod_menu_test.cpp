// The mod's menu natively, through its real callbacks over a recording world,
// driven as the framework's menu step drives it (menu_host_key): every page's
// rows (label, kind letter, value, description) for a fresh state and for a
// feed with posts of all three profiles, and what each row does when it is
// selected: sounds, notices, saved settings, stored feed options, files
// written, pages pushed and built again in place. Rows are found by what
// they are (their ModRow id), never by their place on the page; only the
// tests of each page's row list know the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "src/feed/posting.h"
#include "src/feed/reactions.h"
#include "src/feed/counts.h"
#include "src/menu/mod_edits.h"
#include "src/menu/mod_menu.h"
#include "src/menu/mod_pages.h"
#include "src/screenshot/screenshot_names.h"
#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_feed_seams.h"
#include "tests/support/sample_posts.h"
#include "zelkor/menu/navigation.h"

using namespace zelkor;

namespace {

// Copies by length out of the view, so the result stays usable after the page or row it was read
// from has been built again.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// The dot is spelled as its two UTF-8 bytes. The space after it also ends the hex escape, which
// would otherwise take in a following hex digit.
const char* const DOT = " \xC2\xB7 ";  // the values' separator, U+00B7

// [SECTION] A recording world -----------------------------------------------------
// The menu's seams over recorders: the feed's fake, every settings file
// written, every clean-frame application and every screenshot taken.
class RecordingWorld {
 public:
  // Its event list is the common log: the seams below add "settings saved" and "screenshot" to the
  // same list that gets the feed's sounds and notices, so a test can check the order across them.
  fake_feed::Env env;
  std::vector<ModSettings> saved;       // every settings file written
  std::vector<std::string> saved_exact;  // "{key}={value}" written as typed, per save
  std::vector<std::string> folders;      // every folder the menu made sure of
  bool folders_fail = false;             // creating a folder fails
  std::vector<std::string> bound;        // "{action index} {binding}" bound at once
  std::vector<std::string> clean_frame;  // "on Both", "off DofOnly" per application
  int screenshots = 0;

  // The lambdas capture nothing and get this object back through `context`. The seams therefore
  // hold a raw pointer to it, and it must stay alive, at the same address, for as long as a menu
  // uses them.
  ModMenuSeams seams() {
    ModMenuSeams seams;
    seams.context = this;
    seams.feed = env;
    seams.save_settings = [](void* c, const ModSettings& settings, const Config* exact) {
      of(c)->saved.push_back(settings);
      // Null when there is no typed text to keep. The typed text can differ from the value in use:
      // the prefix test expects "mod.prefix=my:shot*" here while the setting itself reads
      // "myshot".
      if (exact)
        for (const ConfigEntry& entry : exact->entries)
          of(c)->saved_exact.push_back(s(entry.key) + "=" + s(entry.value));
      // Logged among the sounds, so tests can require that a setting is saved before its
      // confirming "sound ok".
      of(c)->env.events.push_back("settings saved");
    };
    seams.create_folders = [](void* c, Str path) {
      // Recorded before the result is decided, so an attempt that is made to fail shows up in the
      // list as well.
      of(c)->folders.push_back(s(path));
      return !of(c)->folders_fail;
    };
    seams.bind_action = [](void* c, Shared&, u32 action, Str binding) {
      of(c)->bound.push_back(std::to_string(action) + " " + s(binding));
    };
    // Stands in for a finished screenshot: it raises the session count and fills in the last file
    // and its size, which the pages display, without writing an image.
    seams.take_screenshot = [](void* c, ModState& state) {
      ++of(c)->screenshots;
      ++state.screenshots.saved_count;
      state.screenshots.last.exists = true;
      state.screenshots.last.file = String("GTA6_20260101_120000_001.png");
      state.screenshots.last.width = 1920;
      state.screenshots.last.height = 1080;
      of(c)->env.events.push_back("screenshot");
    };
    // Notes the switch and the mode as they are when the call arrives, which shows that the
    // setting was changed before it was applied. "off DofOnly" means the mode was applied while
    // the clean frame was switched off.
    seams.apply_clean_frame = [](void* c, ModState& state, const ModStateRef&, Shared&, u64) {
      of(c)->clean_frame.push_back(std::string(state.settings.clean_frame ? "on " : "off ") +
                                   s(clean_frame_mode_name(state.settings.clean_frame_mode)));
    };
    return seams;
  }

 private:
  static RecordingWorld* of(void* context) { return static_cast<RecordingWorld*>(context); }
};

// A menu row copied into plain strings so that whole pages can be compared at once. In the
// expected rows '1' and '0' are toggles that are on and off, 's' rows open another page, and 'a'
// is used for the rest.
struct Row {
  char kind;
  std::string label, value, description;
  bool operator==(const Row& o) const {
    return kind == o.kind && label == o.label && value == o.value && description == o.description;
  }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Row. Without it a failed comparison would print the raw bytes of the rows instead of their
// texts.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "{'" << r.kind << "', \"" << r.label << "\", \"" << r.value << "\", \"" << r.description
      << "\"}";
}

// Returns copies, so an expected list can still be compared after the page has been rebuilt or
// popped.
std::vector<Row> rows_of(const MenuPage& page) {
  std::vector<Row> rows;
  for (const MenuRow& row : page.rows)
    rows.push_back({row.kind.letter(), s(row.label), s(row.value), s(row.description)});
  return rows;
}

// The row of that id on the page (a failed test when there is none).
const MenuRow& row_in(const MenuPage& page, ModRow row, u16 index = 0) {
  // EXPECT_TRUE does not stop the test, so there has to be something to return when the row is not
  // found: a static placeholder whose label shows up in the next failure. Otherwise the reference
  // points into the page and lasts only as long as its rows do.
  Opt<usize> at = find_row(page, mod_row_id(row, index));
  static const MenuRow missing = MenuRow::button("(no such row)");
  EXPECT_TRUE(at.has()) << "row " << u32(row) << " index " << index << " on page " << page.id;
  return at ? page.rows[*at] : missing;
}

// Sets just the caption and the likes; the other values, such as the time that the pages show as
// 18:30, come from sample::post. It adds no media files, so a post without a push to media_files
// reads "Metadata only".
Post post_of(u64 id, Profile profile, PostKind kind, const char* caption, u32 likes) {
  Post post = sample::post(id, profile, kind);
  post.caption = String(caption);
  post.likes = likes;
  return post;
}

// [SECTION] The fixture -------------------------------------------------------------
class ModMenuTest : public testing::Test {
 protected:
  // The world is made before the menu because make_mod_menu takes its seams. This overwrites
  // host.callbacks without freeing what was there, so a test that calls it a second time has to
  // free the old callbacks first.
  void SetUp() override {
    shared.store.loaded = true;  // an empty store, no file behind it
    world = std::make_unique<RecordingWorld>();
    host.callbacks = make_mod_menu(cell, world->seams());
    auto state = cell.borrow();
    state->settings.output_dir = String("D:\\Shots\\GTA");
    // With no settings given, the labels are the default keys that the expected texts name: X, Num
    // *, Pause and "Num .".
    state->hotkey_labels = hotkey_labels(nullptr);
    state->feed.game_folder = String("C:\\Game");
    // Puts Jason in play, which is why the snap row reads @jason_duval and new posts land on his
    // profile. With has_character false the row would read @leonida_local instead.
    world->env.player.has_character = true;
    world->env.player.has_model = true;
    world->env.player.model = JASON_MODEL;
  }
  ModState& state() { return *raw_state(); }
  // The borrow ends as this returns, so the test holds none while the menu's callbacks run and
  // work on the same state.
  ModState* raw_state() {
    auto borrowed = cell.borrow();
    return &*borrowed;  // the tests use it between menu calls only
  }

  // A few posts: Jason's photo #1 and Reel #2, Lucia's photo #3 with a
  // reaction, a Leonida photo #4 (the latest).
  void add_sample_feed() {
    // The expected pages follow from these numbers: Jason's likes are 40 + 75 = 115, Lucia has 12
    // and one <3, and #4 belongs to neither of them, so the total is 4 posts while the two
    // profiles show 2 and 1. Posts go in oldest first; the last one added counts as the latest.
    Feed& feed = state().feed;
    Post jason_photo = post_of(1, Profile::Jason, PostKind::Photo, "Sunset at Ocean Drive", 40);
    jason_photo.media_files.push(String("media/pictavo_1.bmp"));
    add_post(feed, jason_photo);
    Post jason_reel = post_of(2, Profile::Jason, PostKind::Reel, "Night ride", 75);
    jason_reel.media_files.push(String("media/reel_2_000.bmp"));
    jason_reel.media_files.push(String("media/reel_2_001.bmp"));
    jason_reel.media_files.push(String("media/reel_2_002.bmp"));
    add_post(feed, jason_reel);
    Post lucia_photo = post_of(3, Profile::Lucia, PostKind::Photo, "Beach day", 12);
    lucia_photo.reactions.push(Reaction{String("Jason"), String("<3")});
    add_post(feed, lucia_photo);
    add_post(feed, post_of(4, Profile::Leonida, PostKind::Photo, "Keys at dawn", 9));
  }

  // Starts from an empty stack, so it can be called again to reopen the menu; the mod's state is
  // left as it is. A failed ASSERT leaves just this helper, not the calling test, which would then
  // go on without a page.
  void open() {
    stack.clear();
    MenuContext context{shared, now};
    Result<MenuPage> page = host.callbacks->open(context);
    ASSERT_TRUE(page.is_ok());
    push_page(stack, static_cast<MenuPage&&>(page.value()));
  }
  // One key as the framework's menu step applies it.
  void key(MenuKey k) {
    // The context is made anew for each key and carries the current `now`, so a test lets time
    // pass simply by changing that field between keys.
    MenuContext context{shared, now};
    menu_host_key(host, context, k);
    // A callback that fails may leave only a log line behind, so the log is checked after each key
    // and a failure is reported at the key that caused it.
    EXPECT_EQ(runtime_test::take_log(), std::vector<std::string>{}) << "no failure logged";
  }
  // Moves the selection to the row that is `row` on the top page (the
  // player's Up and Down would) and selects it.
  void select(ModRow row, u16 index = 0) {
    // Returns before pressing the key when the row is not on the page, so a wrong row is not
    // activated by accident. That return leaves this helper only; the test goes on with the
    // failure recorded.
    Opt<usize> at = find_row(top(), mod_row_id(row, index));
    ASSERT_TRUE(at.has()) << "row " << u32(row) << " on page " << top().id;
    top().selected = *at;
    // The selection was set directly, without the Up and Down keys, so the scroll position has to
    // be brought along here.
    keep_selection_visible(top());
    key(MenuKey::select());
  }
  // Needs an open page. Fetch it again after a key instead of keeping the reference, since a key
  // can push, pop or rebuild pages.
  MenuPage& top() { return stack.back(); }
  std::vector<std::string>& events() { return world->env.events; }
  const MenuRow& row(ModRow r, u16 index = 0) { return row_in(top(), r, index); }
  std::string value(ModRow r, u16 index = 0) { return s(row(r, index).value); }
  std::string label(ModRow r, u16 index = 0) { return s(row(r, index).label); }
  // Gives the place of that row on the top page, to be compared with top().selected; it does not
  // look at the selection itself. The result of find_row is used unchecked, so the row must be on
  // the page.
  usize selected_row_is(ModRow r) { return *find_row(top(), mod_row_id(r)); }
  // A key that is not in the store gives "(none)", which keeps it apart from a key stored with an
  // empty value.
  std::string store_value(const char* key) {
    Opt<String> v = shared.get(key);
    return v ? s(*v) : "(none)";
  }
  // Keeps the order of the store's entries, so a test can check the order of the keys as well as
  // their presence.
  std::vector<std::string> store_keys() {
    std::vector<std::string> keys;
    for (const StoreEntry& e : shared.store.entries) keys.push_back(s(e.key));
    return keys;
  }

  ModStateRef cell = ModStateRef::make();
  Shared shared;
  std::unique_ptr<RecordingWorld> world;  // outlives the menu, which holds its seams
  MenuHost host;                          // owns the menu's callbacks
  // An alias of the host's own stack, so what menu_host_key pushes, pops or rebuilds is visible
  // here at once.
  MenuStack& stack = host.stack;
  // The tests' clock in milliseconds, moved by hand. Start times are computed by subtracting from
  // it, up to 7999 ms, and u64 would wrap around if it began near zero.
  u64 now = 50000;
};

// In the order in which the options first enter the store; the comparison with store_keys depends
// on that order.
const std::vector<std::string> FEED_OPTION_KEYS = {
    "pictavo.auto_send_partner", "pictavo.reel_duration_idx", "pictavo.caption_style_idx",
    "pictavo.save_gallery_html"};

}  // namespace

// [SECTION] Pages -----------------------------------------------------------------------

TEST_F(ModMenuTest, MainPageOfAFreshGame) {
  open();
  EXPECT_EQ(s(top().title), "Photo/Screenshot");
  EXPECT_EQ(top().id, 0u);
  // The defaults show here: screenshots and Pictavo on, clean frame off with both effects chosen,
  // PNG as the format and 4 s as the longest Reel.
  std::vector<Row> expected = {
      {'1', "Screenshots", "Pause",
       "Full-resolution PNG/BMP screenshots on a hotkey. Off: the hotkey does nothing."},
      {'a', "Take Screenshot", std::string("Pause") + DOT + "PNG", "Saves to D:\\Shots\\GTA"},
      {'s', "Screenshot Settings", "0 this session",
       "Image format, shutter sound, toast, destination folder and filename prefix."},
      {'1', "Pictavo", "0 posts",
       "Photos and Reels posted to Jason's or Lucia's profile. Off: its hotkeys do nothing."},
      {'a', "Snap & Post Photo", std::string("X") + DOT + "@jason_duval",
       "Capture the screen and post it to the active protagonist's Pictavo profile."},
      {'a', "Record Reel", std::string("Num *") + DOT + "max 4s",
       "Record a short Reel; it is posted when stopped or at its maximum length."},
      {'s', "Profiles, Sharing & Options", "",
       "Send posts to contacts, browse both profiles, and Pictavo options."},
      {'0', "Clean Frame", "Num .",
       "Turns off depth of field and/or the vignette for clean shots. Hotkey: Num ."},
      {'a', "Clean Frame Removes", "Depth of field + vignette",
       "Cycle: depth of field + vignette, depth of field only, vignette only."},
      {'s', "Hotkeys", "", "Change the keys of screenshots, photos, Reels and the clean frame."},
  };
  EXPECT_EQ(rows_of(top()), expected);
  EXPECT_TRUE(events().empty());  // building a page plays and shows nothing
}

// Calls build_main_page directly, with no menu or stack, on a state that differs from the defaults
// in one thing per case. One row is then enough to show that the page reads that thing.
TEST_F(ModMenuTest, MainPageValuesFollowTheState) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture the fixture. That is why the
    // recording case writes the clock's 50000 out instead of using `now`.
    void (*set)(ModState&, fake_feed::Env&);
    ModRow row;
    std::string label, value, description;
  };
  // The two cases for an old mod differ in where they tell the player: for screenshots the value
  // is replaced and the description stays, for the clean frame the value stays and the description
  // changes.
  const Case cases[] = {
      {"bmp", [](ModState& m, fake_feed::Env&) { m.settings.format = ImageFormat::Bmp; },
       ModRow::TakeScreenshot,
       "Take Screenshot", std::string("Pause") + DOT + "BMP", "Saves to D:\\Shots\\GTA"},
      {"old screenshot mod", [](ModState& m, fake_feed::Env&) { m.old_screenshot_mod = true; },
       ModRow::TakeScreenshot,
       "Take Screenshot", "Old mod installed", "Saves to D:\\Shots\\GTA"},
      {"saved count", [](ModState& m, fake_feed::Env&) { m.screenshots.saved_count = 12; },
       ModRow::ScreenshotSettings,
       "Screenshot Settings", "12 this session",
       "Image format, shutter sound, toast, destination folder and filename prefix."},
      {"lucia played",
       [](ModState&, fake_feed::Env& e) { e.player.model = LUCIA_MODEL; }, ModRow::SnapPhoto, "Snap & Post Photo",
       std::string("X") + DOT + "@lucia_caminos",
       "Capture the screen and post it to the active protagonist's Pictavo profile."},
      {"no character", [](ModState&, fake_feed::Env& e) { e.player.has_character = false; },
       ModRow::SnapPhoto,
       "Snap & Post Photo", std::string("X") + DOT + "@leonida_local",
       "Capture the screen and post it to the active protagonist's Pictavo profile."},
      {"reel 10 s", [](ModState& m, fake_feed::Env&) { m.feed.options.reel_duration_idx = 2; },
       ModRow::RecordReel,
       "Record Reel", std::string("Num *") + DOT + "max 10s",
       "Record a short Reel; it is posted when stopped or at its maximum length."},
      {"recording 7 s",
       [](ModState& m, fake_feed::Env&) {
         m.feed.reel = ReelRecording();
         // 7999 ms have run, which shows as 7 s: the seconds are rounded down. The 50000 must stay
         // equal to the fixture's `now`, which is the time passed to the page below.
         m.feed.reel->start_ms = 50000 - 7999;
       },
       ModRow::RecordReel, "Stop Reel", "REC 00:07",
       "Record a short Reel; it is posted when stopped or at its maximum length."},
      {"old clean frame mod", [](ModState& m, fake_feed::Env&) { m.old_clean_frame_mod = true; },
       ModRow::CleanFrame, "Clean Frame", "Num .",
       "The old No DoF & Vignette mod is still installed; remove it to use Clean frame here."},
      {"dof only",
       [](ModState& m, fake_feed::Env&) { m.settings.clean_frame_mode = CleanFrameMode::DofOnly; },
       ModRow::CleanFrameMode, "Clean Frame Removes", "Depth of field only",
       "Cycle: depth of field + vignette, depth of field only, vignette only."},
      {"vignette only",
       [](ModState& m, fake_feed::Env&) {
         m.settings.clean_frame_mode = CleanFrameMode::VignetteOnly;
       },
       ModRow::CleanFrameMode, "Clean Frame Removes", "Vignette only",
       "Cycle: depth of field + vignette, depth of field only, vignette only."},
      {"unbound screenshot key",
       [](ModState& m, fake_feed::Env&) {
         // Writes the label itself, which shows that the page prints whatever label is stored for
         // the action.
         m.hotkey_labels.labels[TAKE_SCREENSHOT] = String("no key");
       },
       ModRow::Screenshots, "Screenshots", "no key",
       "Full-resolution PNG/BMP screenshots on a hotkey. Off: the hotkey does nothing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new state and environment for each case, so that one case's change cannot carry over into
    // the next.
    ModState fresh;
    fresh.settings.output_dir = String("D:\\Shots\\GTA");
    fresh.hotkey_labels = hotkey_labels(nullptr);
    fake_feed::Env env;
    env.player.has_character = true;
    env.player.has_model = true;
    env.player.model = JASON_MODEL;
    c.set(fresh, env);
    MenuPage page = build_main_page(fresh, env, now);
    const MenuRow& row = row_in(page, c.row);
    // The expected row takes over the built row's own kind, so just the label, value and
    // description are compared here. The kinds are checked by the test of the whole main page.
    EXPECT_EQ((Row{row.kind.letter(), s(row.label), s(row.value), s(row.description)}),
              (Row{row.kind.letter(), c.label, c.value, c.description}));
  }
}

// The count is whole seconds, rounded down and padded to two digits, and it is not carried over
// into minutes: 999 ms gives 00, 59999 ms gives 59, and 125000 ms gives 125 after the fixed "00:".
TEST_F(ModMenuTest, RecordingCounterHasAtLeastTwoDigits) {
  const struct {
    u64 elapsed_ms;
    const char* text;
  } cases[] = {{0, "REC 00:00"}, {999, "REC 00:00"}, {1000, "REC 00:01"}, {59999, "REC 00:59"},
               {125000, "REC 00:125"}};
  for (const auto& c : cases) {
    ModState m;
    m.hotkey_labels = hotkey_labels(nullptr);
    m.feed.reel = ReelRecording();
    m.feed.reel->start_ms = 1000000;
    fake_feed::Env env;
    MenuPage page = build_main_page(m, env, 1000000 + c.elapsed_ms);
    EXPECT_EQ(s(row_in(page, ModRow::RecordReel).value), c.text) << c.elapsed_ms;
    EXPECT_EQ(s(row_in(page, ModRow::RecordReel).label), "Stop Reel");
  }
}

// A page is a snapshot of the state: changing `m` leaves the page already built as it was, so the
// test builds it again before it compares the second list.
TEST_F(ModMenuTest, ScreenshotSettingsPage) {
  ModState m;
  m.settings.output_dir = String("D:\\Shots\\GTA");
  m.hotkey_labels = hotkey_labels(nullptr);
  MenuPage page = build_screenshot_settings_page(m);
  EXPECT_EQ(s(page.title), "Screenshots");
  EXPECT_EQ(page.id, 5u);
  std::vector<Row> expected = {
      {'a', "Image Format", "PNG (lossless)",
       "Switch between lossless PNG and uncompressed 24-bit BMP."},
      {'1', "Shutter Sound", "", "Play a confirmation sound when a screenshot is saved."},
      {'1', "Saved Toast", "", "Show the saved file name and resolution on screen."},
      {'a', "Destination Folder", "GTA",
       "D:\\Shots\\GTA (choose to change it; saved in mods\\zelkor_better_pictavo.toml)"},
      {'a', "Filename Prefix", "GTA6_",
       "Example: GTA6_00000000_000000_001.png (choose to change it; saved in mods\\zelkor_better_pictavo.toml)"},
      {'a', "This Session", "0", "Press Pause to take a screenshot."},
  };
  EXPECT_EQ(rows_of(page), expected);

  // Changes each value the page shows apart from the folder. The example name depends on two of
  // them, the prefix at its front and the format in its extension, so "GTA6_....png" turns into
  // "Trip_....bmp".
  m.settings.format = ImageFormat::Bmp;
  m.settings.shutter_sound = false;
  m.settings.toast_notifications = false;
  m.settings.prefix = String("Trip_");
  m.screenshots.saved_count = 3;
  m.screenshots.last.exists = true;
  m.screenshots.last.file = String("Trip_20260102_030405_002.bmp");
  m.screenshots.last.width = 2560;
  m.screenshots.last.height = 1440;
  page = build_screenshot_settings_page(m);
  expected = {
      {'a', "Image Format", "BMP (24-bit)",
       "Switch between lossless PNG and uncompressed 24-bit BMP."},
      {'0', "Shutter Sound", "", "Play a confirmation sound when a screenshot is saved."},
      {'0', "Saved Toast", "", "Show the saved file name and resolution on screen."},
      {'a', "Destination Folder", "GTA",
       "D:\\Shots\\GTA (choose to change it; saved in mods\\zelkor_better_pictavo.toml)"},
      {'a', "Filename Prefix", "Trip_",
       "Example: Trip_00000000_000000_001.bmp (choose to change it; saved in mods\\zelkor_better_pictavo.toml)"},
      {'a', "This Session", "3", "Last saved: Trip_20260102_030405_002.bmp (2560x1440)"},
  };
  EXPECT_EQ(rows_of(page), expected);

  // One unknown dimension is enough to drop the whole "(2560x1440)" part: the height is still 1440
  // here, yet no size is shown.
  m.screenshots.last.width = 0;  // the size is not known
  EXPECT_EQ(s(row_in(build_screenshot_settings_page(m), ModRow::ThisSession).description),
            "Last saved: Trip_20260102_030405_002.bmp");
}

// Both kinds of slash separate components, even mixed in one path. A path without a separator is
// its own last component, and a bare drive root, which has nothing after its separator, is shown
// whole rather than as an empty value.
TEST_F(ModMenuTest, FolderRowShowsTheLastComponent) {
  const struct {
    const char* path;
    const char* last;
  } cases[] = {{"D:\\Shots\\GTA", "GTA"},
               {"Shots", "Shots"},
               {"C:\\", "C:\\"},
               {"D:\\Shots/Mixed", "Mixed"},
               {"\\\\server\\share\\pics", "pics"}};
  for (const auto& c : cases) EXPECT_EQ(s(last_path_component(c.path)), c.last) << c.path;
}

// Works on a default state without any feed, so it pins the defaults of the options: no automatic
// sending, the first length and caption style, and the gallery page on.
TEST_F(ModMenuTest, FeedOptionsPage) {
  ModState m;
  MenuPage page = build_feed_options_page(m);
  EXPECT_EQ(s(page.title), "Pictavo");
  EXPECT_EQ(page.id, 6u);
  std::vector<Row> expected = {
      {'s', "Send Latest Post to Contact", "None",
       "Send your latest photo or Reel to a contact for a delayed <3 reaction."},
      {'s', "Browse @jason_duval", "0 posts", "Jason's photos, Reels, likes and reactions."},
      {'s', "Browse @lucia_caminos", "0 posts", "Lucia's photos, Reels, likes and reactions."},
      {'0', "Auto-Send to Partner", "", "Send every new post or Reel to Lucia/Jason automatically."},
      {'a', "Reel Max Length", "4s", "Cycle 4s / 6s / 10s."},
      {'a', "Caption Style", "Auto Location",
       "Cycle: Auto Location / Vice Vibes / Bonnie & Clyde / Minimal."},
      {'1', "Save Gallery HTML", "",
       "Keep mods\\zelkor-pictavo\\gallery.html updated to view photos and Reels in a browser."},
  };
  EXPECT_EQ(rows_of(page), expected);

  // Together with the defaults above, these pairs go through the indices 0 to 2 of the length and
  // 0 to 3 of the caption style, so a text moved to another place in either list would fail here.
  const struct {
    u8 reel, style;
    const char* length;
    const char* caption;
  } options[] = {{1, 1, "6s", "Vice Vibes"}, {2, 2, "10s", "Bonnie & Clyde"}, {0, 3, "4s", "Minimal"}};
  for (const auto& o : options) {
    m.feed.options.reel_duration_idx = o.reel;
    m.feed.options.caption_style_idx = o.style;
    page = build_feed_options_page(m);
    EXPECT_EQ(s(row_in(page, ModRow::ReelLength).value), o.length);
    EXPECT_EQ(s(row_in(page, ModRow::CaptionStyle).value), o.caption);
  }
}

// Uses the page builders directly, which shows how they depend on the feed: the post page and the
// contact page take no post as an argument but read feed.selected_post, so the test sets that
// before it builds them.
TEST_F(ModMenuTest, PagesAfterSomePosts) {
  add_sample_feed();
  ModState& m = state();
  world->env.player.model = LUCIA_MODEL;

  MenuPage main = build_main_page(m, world->env, now);
  EXPECT_EQ(s(row_in(main, ModRow::Pictavo).value), "4 posts");  // the Leonida post counts here

  MenuPage options = build_feed_options_page(m);
  // The latest post of the whole feed, whoever's it is: #4 is on Leonida's profile and is offered
  // here although neither of the browse rows counts it.
  EXPECT_EQ(s(row_in(options, ModRow::SendLatest).value), "#4 Photo");
  EXPECT_EQ(s(row_in(options, ModRow::BrowseJason).value), "2 posts");
  EXPECT_EQ(s(row_in(options, ModRow::BrowseLucia).value), "1 post");

  MenuPage jason = build_profile_page(m, Profile::Jason);
  EXPECT_EQ(s(jason.title), "@jason_duval's Profile");
  EXPECT_EQ(jason.id, 2u);
  std::vector<Row> expected = {
      {'a', "@jason_duval | 1 photo · 1 reel · 115 likes", "0 <3",
       "Vice City to the Keys. Fast cars, late nights, Lucia."},
      {'s', "[Reel] Night ride", "18:30 | 75 likes", "Reactions: No reactions yet"},
      {'s', "[Photo] Sunset at Ocean Drive", "18:30 | 40 likes", "Reactions: No reactions yet"},
  };
  EXPECT_EQ(rows_of(jason), expected);
  // Building a profile page also writes to the feed: it notes which profile is shown and the ids
  // of the posts listed, newest first, here {2, 1}. The order of these ids is the order of the
  // rows below the banner.
  EXPECT_EQ(m.feed.profile_shown, Profile::Jason);
  EXPECT_EQ(std::vector<u64>(m.feed.profile_page_posts.begin(), m.feed.profile_page_posts.end()),
            (std::vector<u64>{2, 1}));

  MenuPage lucia = build_profile_page(m, Profile::Lucia);
  EXPECT_EQ(s(lucia.title), "@lucia_caminos's Profile");
  EXPECT_EQ(lucia.id, 3u);
  expected = {
      {'a', "@lucia_caminos | 1 photo · 0 reels · 12 likes", "1 <3",
       "Trust? Trust. Leonida born, Vice City made."},
      {'s', "[Photo] Beach day", "18:30 | 12 likes · 1 <3", "Reactions: Jason <3"},
  };
  EXPECT_EQ(rows_of(lucia), expected);
  EXPECT_EQ(m.feed.profile_shown, Profile::Lucia);

  // Leonida's page, which no row opens, lists only hers.
  MenuPage leonida = build_profile_page(m, Profile::Leonida);
  // Leonida's page shares id 2 with Jason's, while Lucia's has id 3 to itself. The id alone
  // therefore does not tell which profile is shown; feed.profile_shown does.
  EXPECT_EQ(leonida.id, 2u);
  EXPECT_EQ(rows_of(leonida)[1], (Row{'s', "[Photo] Keys at dawn", "18:30 | 9 likes",
                                       "Reactions: No reactions yet"}));
  EXPECT_EQ(leonida.rows.size(), 2u);

  // The post page of each kind of media.
  m.feed.selected_post = 2;
  MenuPage reel = build_post_page(m);
  EXPECT_EQ(s(reel.title), "Reel #2");
  EXPECT_EQ(reel.id, 4u);
  // The media text depends on the kind and the files: a Reel counts its frames, 3 here, a photo
  // with a file reads "BMP saved", and a post without files reads "Metadata only".
  expected = {
      {'a', "Night ride", "18:30 | 75 likes",
       "@jason_duval | 3 BMP frames | Reactions: No reactions yet"},
      {'s', "Send to Contact", "0 <3", "Send this post to Lucia, Jason, or another contact."},
      {'a', "Delete Post", "Remove", "Delete this post and its saved BMP file(s)."},
  };
  EXPECT_EQ(rows_of(reel), expected);
  m.feed.selected_post = 1;
  EXPECT_EQ(s(row_in(build_post_page(m), ModRow::PostCaption).description),
            "@jason_duval | BMP saved | Reactions: No reactions yet");
  m.feed.selected_post = 3;
  MenuPage photo = build_post_page(m);
  EXPECT_EQ(s(photo.title), "Photo #3");
  EXPECT_EQ(s(row_in(photo, ModRow::PostCaption).description),
            "@lucia_caminos | Metadata only | Reactions: Jason <3");
  EXPECT_EQ(s(row_in(photo, ModRow::PostSend).value), "1 <3");
  // An id that is not in the feed gives a page of its own with a single row that only informs, so
  // a post that disappears while its page is open still leaves something to show.
  m.feed.selected_post = 99;
  MenuPage gone = build_post_page(m);
  EXPECT_EQ(s(gone.title), "Post Not Found");
  EXPECT_EQ(rows_of(gone), (std::vector<Row>{{'a', "This post was deleted.", "", ""}}));

  // The contact page of Lucia's post: Jason reacted, Cal's reaction pending.
  m.feed.selected_post = 3;
  // A send that has not been answered yet: its reaction waits in feed.pending under the contact's
  // name and the post's id, and both have to match for the row to read "Sending...".
  PendingReaction pending;
  pending.contact = String("cal hampton");  // names compare ignoring case
  pending.post_id = 3;
  m.feed.pending.push(static_cast<PendingReaction&&>(pending));
  MenuPage contacts = build_contact_page(m);
  EXPECT_EQ(s(contacts.title), "Send Post #3");
  EXPECT_EQ(contacts.id, 1u);
  // The value follows from the post: a reaction already on it gives "Reacted <3" (Jason), one
  // still pending gives "Sending..." (Cal Hampton), and with neither the row reads "Send". The
  // rows stand in the order of the contacts' indices.
  expected = {
      {'a', "Lucia", "Send", "Send Pictavo #3 to Lucia."},
      {'a', "Jason", "Reacted <3", "Send Pictavo #3 to Jason."},
      {'a', "Cal Hampton", "Sending...", "Send Pictavo #3 to Cal Hampton."},
      {'a', "Boobie Ike", "Send", "Send Pictavo #3 to Boobie Ike."},
      {'a', "Dre'Quan", "Send", "Send Pictavo #3 to Dre'Quan."},
      {'a', "Brian Heder", "Send", "Send Pictavo #3 to Brian Heder."},
      {'a', "Raul Bautista", "Send", "Send Pictavo #3 to Raul Bautista."},
  };
  EXPECT_EQ(rows_of(contacts), expected);
  // Without a selection the latest post is the one sent.
  m.feed.selected_post.reset();
  EXPECT_EQ(s(build_contact_page(m).title), "Send Post #4");
}

// Without posts the banner stays, with zeros in the plural, and one row takes the place of the
// posts. That row is an 'a' instead of an 's', as there is no page for it to open.
TEST_F(ModMenuTest, PagesWithoutPosts) {
  ModState& m = state();
  MenuPage jason = build_profile_page(m, Profile::Jason);
  std::vector<Row> expected = {
      {'a', "@jason_duval | 0 photos · 0 reels · 0 likes", "0 <3",
       "Vice City to the Keys. Fast cars, late nights, Lucia."},
      {'a', "No posts on this profile yet", "",
       "Play as this protagonist and press X or Num * to post."},
  };
  EXPECT_EQ(rows_of(jason), expected);
  EXPECT_TRUE(m.feed.profile_page_posts.empty());

  // With nothing to send there is no post number for the title, so it falls back to the general
  // one, and the contacts are left out altogether.
  MenuPage contacts = build_contact_page(m);
  EXPECT_EQ(s(contacts.title), "Send to Contact");
  expected = {{'a', "No Pictavo posts yet", "",
               "Press X to snap a photo or Num * to record a Reel first."}};
  EXPECT_EQ(rows_of(contacts), expected);
}

// [SECTION] Main page events ------------------------------------------------------------

TEST_F(ModMenuTest, MainTogglesSaveTheSettingsAndRefreshInPlace) {
  open();
  select(ModRow::Screenshots);  // off
  EXPECT_FALSE(state().settings.screenshots);
  // One press makes one save. Checking the saved copy as well as the state shows that the setting
  // was changed before it was handed over for saving.
  ASSERT_EQ(world->saved.size(), 1u);
  EXPECT_FALSE(world->saved[0].screenshots);
  // The key has already had the page built again, so the row shows the new state, and the
  // selection is still on the row that was pressed.
  EXPECT_EQ(row(ModRow::Screenshots).kind, MenuRowKind::toggle(false));
  EXPECT_EQ(top().selected, selected_row_is(ModRow::Screenshots));
  EXPECT_EQ(events(), (std::vector<std::string>{"settings saved", "sound ok"}));

  events().clear();
  // Switching the feature off does not disable the row; choosing it answers with the error sound
  // and a notice, and the screenshot seam is not called.
  select(ModRow::TakeScreenshot);  // while off
  EXPECT_EQ(world->screenshots, 0);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "sound error",
                          "notice Screenshots is off. Turn it on in the Photo/Screenshot menu."}));

  select(ModRow::Screenshots);  // on again
  events().clear();
  select(ModRow::TakeScreenshot);
  EXPECT_EQ(world->screenshots, 1);
  // The count comes from the screenshot just taken and is on another row than the one pressed, so
  // this shows that the whole page was built again, not just the selected row.
  EXPECT_EQ(value(ModRow::ScreenshotSettings), "1 this session");  // built again after the screenshot
  EXPECT_EQ(top().selected, selected_row_is(ModRow::TakeScreenshot));

  events().clear();
  select(ModRow::CleanFrame);  // on: applied, then saved
  EXPECT_TRUE(state().settings.clean_frame);
  // Applications are recorded in a list of their own, so they do not appear in the events compared
  // below.
  EXPECT_EQ(world->clean_frame, (std::vector<std::string>{"on Both"}));
  EXPECT_TRUE(world->saved.back().clean_frame);
  EXPECT_EQ(events(), (std::vector<std::string>{"settings saved", "sound ok"}));
  EXPECT_EQ(row(ModRow::CleanFrame).kind, MenuRowKind::toggle(true));
  EXPECT_EQ(top().selected, selected_row_is(ModRow::CleanFrame));
}

// From the default, both effects, three presses go to depth of field, to vignette and back to
// both. The switch stays off throughout, hence "off" in each record: the mode is applied and saved
// even while the clean frame is not in use.
TEST_F(ModMenuTest, CleanFrameModeCyclesBackToBoth) {
  open();
  const char* values[] = {"Depth of field only", "Vignette only", "Depth of field + vignette"};
  const char* applied[] = {"off DofOnly", "off VignetteOnly", "off Both"};
  for (int press = 0; press < 3; ++press) {
    select(ModRow::CleanFrameMode);
    EXPECT_EQ(value(ModRow::CleanFrameMode), values[press]);
    EXPECT_EQ(world->clean_frame.back(), applied[press]);
    EXPECT_EQ(world->saved.back().clean_frame_mode, state().settings.clean_frame_mode);
  }
  EXPECT_EQ(world->saved.size(), 3u);
  EXPECT_EQ(state().settings.clean_frame_mode, CleanFrameMode::Both);
}

// While Pictavo is off both rows refuse with the same sound and notice and leave the feed
// untouched. Switching it on again makes the same rows work without reopening the menu.
TEST_F(ModMenuTest, PictavoRowsWithTheFeatureOffOrOn) {
  open();
  select(ModRow::Pictavo);  // off
  EXPECT_FALSE(state().settings.pictavo);
  EXPECT_FALSE(world->saved.back().pictavo);
  const std::string off = "notice Pictavo is off. Turn it on in the Photo/Screenshot menu.";
  for (ModRow pictavo_row : {ModRow::SnapPhoto, ModRow::RecordReel}) {
    events().clear();
    select(pictavo_row);
    EXPECT_EQ(events(), (std::vector<std::string>{"sound error", off})) << u32(pictavo_row);
  }
  EXPECT_TRUE(state().feed.posts.empty());
  EXPECT_FALSE(state().feed.reel);

  select(ModRow::Pictavo);  // on again
  select(ModRow::SnapPhoto);
  ASSERT_EQ(state().feed.posts.size(), 1u);
  // The profile of a new post comes from the player's character, which SetUp made Jason.
  EXPECT_EQ(state().feed.posts[0].profile, Profile::Jason);
  EXPECT_EQ(value(ModRow::Pictavo), "1 post");
  EXPECT_EQ(top().selected, selected_row_is(ModRow::SnapPhoto));

  select(ModRow::RecordReel);  // a Reel starts
  ASSERT_TRUE(state().feed.reel);
  EXPECT_EQ(label(ModRow::RecordReel), "Stop Reel");
  // No time passes between the start and the rebuild of the page, so the counter begins at zero.
  EXPECT_EQ(value(ModRow::RecordReel), "REC 00:00");
  // Two seconds, below the 4 s limit of the default length, so it is the second press that ends
  // the Reel and not the limit.
  now += 2000;
  select(ModRow::RecordReel);  // stopped and posted
  EXPECT_FALSE(state().feed.reel);
  EXPECT_EQ(label(ModRow::RecordReel), "Record Reel");
  EXPECT_EQ(value(ModRow::Pictavo), "2 posts");
}

// Switching Pictavo off must not lose a Reel that is still recording: it is posted first, and then
// the setting is saved. Otherwise the recording would stay behind with its own row refusing to
// stop it.
TEST_F(ModMenuTest, PictavoOffWhileRecordingPostsTheReelFirst) {
  open();
  select(ModRow::RecordReel);
  ASSERT_TRUE(state().feed.reel);
  now += 1500;
  events().clear();
  select(ModRow::Pictavo);  // off
  EXPECT_FALSE(state().feed.reel);
  ASSERT_EQ(state().feed.posts.size(), 1u);
  EXPECT_EQ(state().feed.posts[0].kind, PostKind::Reel);
  // The Reel's notice, then the settings saved with Pictavo off.
  ASSERT_GE(events().size(), 3u);
  // Just the last two events are pinned, since what comes before them belongs to posting the Reel.
  // Their place at the end is the point: the save follows the post.
  std::vector<std::string> tail(events().end() - 2, events().end());
  EXPECT_EQ(tail, (std::vector<std::string>{"settings saved", "sound ok"}));
  std::vector<std::string> notices = world->env.notices();
  ASSERT_EQ(notices.size(), 1u);
  // rfind with position 0 tests for a prefix: it finds the text at 0 or not at all. What follows
  // the bracket is left open.
  EXPECT_EQ(notices[0].rfind("Posted Reel (", 0), 0u) << notices[0];
  EXPECT_FALSE(world->saved.back().pictavo);
  EXPECT_EQ(label(ModRow::RecordReel), "Record Reel");
}

// Opening a page and going back are pure navigation: no sound, no notice and no saved settings.
// Back returns to the main page, from which the second page is opened.
TEST_F(ModMenuTest, SubPagesArePushed) {
  open();
  select(ModRow::ScreenshotSettings);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(s(top().title), "Screenshots");
  key(MenuKey::back());
  select(ModRow::FeedPage);
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(s(top().title), "Pictavo");
  EXPECT_TRUE(world->saved.empty());
  EXPECT_TRUE(events().empty());
}

// Hands the events straight to the callbacks instead of going through key(), because most of them
// do not come from one key press. They have to succeed without changing the depth of the stack,
// making a sound or saving.
TEST_F(ModMenuTest, OtherEventsAreIgnored) {
  open();
  MenuContext context{shared, now};
  for (const MenuEvent& e : {MenuEvent::moved(0, 3), MenuEvent::adjusted(0, true),
                             MenuEvent::page_closed(0), MenuEvent::menu_closed(),
                             MenuEvent::search_changed(0, "x"), MenuEvent::activated(9, 0, MenuRowKind::button())}) {
    MenuStack before = stack;
    ASSERT_TRUE(host.callbacks->on_event(context, e, stack).is_ok());
    EXPECT_EQ(stack.size(), before.size()) << s(menu_event_text(e));
  }
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(world->saved.empty());
}

// [SECTION] Screenshot settings events -------------------------------------------------------

TEST_F(ModMenuTest, ScreenshotSettingsRowsSaveOrDoNothing) {
  // The first four presses each change one setting and save it, hence four saves at the end; the
  // fourth save also holds the shutter sound that was switched off by the third.
  open();
  select(ModRow::ScreenshotSettings);
  select(ModRow::ImageFormat);
  EXPECT_EQ(state().settings.format, ImageFormat::Bmp);
  EXPECT_EQ(value(ModRow::ImageFormat), "BMP (24-bit)");
  // The format was changed on another row, yet the example name has its extension already: the
  // whole page is built again after a change.
  EXPECT_EQ(s(row(ModRow::Prefix).description),
            "Example: GTA6_00000000_000000_001.bmp (choose to change it; saved in mods\\zelkor_better_pictavo.toml)");
  select(ModRow::ImageFormat);
  EXPECT_EQ(state().settings.format, ImageFormat::Png);
  select(ModRow::ShutterSound);
  EXPECT_FALSE(state().settings.shutter_sound);
  select(ModRow::SavedToast);
  EXPECT_FALSE(state().settings.toast_notifications);
  ASSERT_EQ(world->saved.size(), 4u);
  EXPECT_FALSE(world->saved[3].toast_notifications);
  EXPECT_FALSE(world->saved[3].shutter_sound);
  EXPECT_EQ(top().selected, selected_row_is(ModRow::SavedToast));

  events().clear();
  // Choosing these rows makes no sound, saves nothing and opens no page. For the folder and the
  // prefix a change comes later, from the answer to a prompt.
  for (ModRow shown : {ModRow::Destination, ModRow::Prefix, ModRow::ThisSession}) select(shown);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(world->saved.size(), 4u);
  EXPECT_EQ(stack.size(), 2u);
}

// [SECTION] Feed options events ----------------------------------------------------------------

TEST_F(ModMenuTest, CyclingOptionsStoresAllFourEachTime) {
  // Each press moves an index on by one and wraps at the end of its list: the lengths go 1, 2, 0
  // and the caption styles 1, 2, 3, 0. Both rows therefore end where they began, which the checks
  // after the loops confirm.
  open();
  select(ModRow::FeedPage);
  const char* lengths[] = {"6s", "10s", "4s"};
  for (int press = 0; press < 3; ++press) {
    events().clear();
    select(ModRow::ReelLength);
    EXPECT_EQ(value(ModRow::ReelLength), lengths[press]);
    EXPECT_EQ(store_value("pictavo.reel_duration_idx"), std::to_string((press + 1) % 3));
    EXPECT_EQ(events(), (std::vector<std::string>{"sound ok"}));
  }
  // Only the length has been changed so far, but the four keys are there: a change to one option
  // stores them together, so the store does not hold a partial set.
  EXPECT_EQ(store_keys(), FEED_OPTION_KEYS);  // all four, in their order
  const char* styles[] = {"Vice Vibes", "Bonnie & Clyde", "Minimal", "Auto Location"};
  for (int press = 0; press < 4; ++press) {
    select(ModRow::CaptionStyle);
    EXPECT_EQ(value(ModRow::CaptionStyle), styles[press]);
    EXPECT_EQ(store_value("pictavo.caption_style_idx"), std::to_string((press + 1) % 4));
  }
  EXPECT_EQ(state().feed.options.caption_style_idx, 0);
  EXPECT_EQ(state().feed.options.reel_duration_idx, 0);
  EXPECT_EQ(top().selected, selected_row_is(ModRow::CaptionStyle));

  select(ModRow::AutoSend);
  EXPECT_TRUE(state().feed.options.auto_send_partner);
  EXPECT_EQ(store_value("pictavo.auto_send_partner"), "true");
  EXPECT_EQ(row(ModRow::AutoSend).kind, MenuRowKind::toggle(true));
  // This option was not touched in the test; its default was stored along with the others.
  EXPECT_EQ(store_value("pictavo.save_gallery_html"), "true");
  EXPECT_TRUE(world->saved.empty());  // the options live in the store, not the settings file
}

// The option is more than a flag for later posts: switching it on writes the gallery page and
// feed.json at once. The counts of 1 also show that switching it off before had written neither.
TEST_F(ModMenuTest, SaveGalleryOnWritesThePageAtOnceOffWritesNothing) {
  open();
  select(ModRow::FeedPage);
  select(ModRow::SaveGallery);  // off
  EXPECT_FALSE(state().feed.options.save_gallery_html);
  EXPECT_TRUE(world->env.writes.empty());
  EXPECT_EQ(store_value("pictavo.save_gallery_html"), "false");
  select(ModRow::SaveGallery);  // on: written now, with no new post
  EXPECT_EQ(world->env.count_writes("gallery.html"), 1);
  EXPECT_EQ(world->env.count_writes("feed.json"), 1);
  EXPECT_EQ(store_value("pictavo.save_gallery_html"), "true");
  EXPECT_EQ(row(ModRow::SaveGallery).kind, MenuRowKind::toggle(true));
}

// The page opens even without posts, but no post becomes the selected one, and its single row
// answers with the error sound and queues nothing.
TEST_F(ModMenuTest, WithoutPostsTheContactPageOnlyPlaysTheErrorSound) {
  open();
  select(ModRow::FeedPage);
  EXPECT_EQ(value(ModRow::SendLatest), "None");
  select(ModRow::SendLatest);
  EXPECT_EQ(s(top().title), "Send to Contact");
  ASSERT_EQ(top().rows.size(), 1u);
  EXPECT_EQ(label(ModRow::NoPosts), "No Pictavo posts yet");
  EXPECT_FALSE(state().feed.selected_post);
  events().clear();
  select(ModRow::NoPosts);
  EXPECT_EQ(events(), (std::vector<std::string>{"sound error"}));
  EXPECT_TRUE(state().feed.pending.empty());
}

// Sending only queues a reaction; it arrives later. Until then the pending entry marks the post as
// sent to that contact, so a second press is refused and the queue still holds one entry.
TEST_F(ModMenuTest, SendingTheSamePostTwice) {
  add_sample_feed();
  open();
  select(ModRow::FeedPage);
  select(ModRow::SendLatest);  // the latest post, Leonida's #4
  EXPECT_EQ(s(top().title), "Send Post #4");
  ASSERT_TRUE(state().feed.selected_post);
  EXPECT_EQ(*state().feed.selected_post, 4u);
  // The rows are addressed by contact index, so the name is checked first: if the list of contacts
  // were reordered, the test would stop there instead of failing on texts further down.
  const u16 cal = 2;  // the contact page lists the contacts by their index
  ASSERT_EQ(s(contact_name(cal)), "Cal Hampton");
  events().clear();
  select(ModRow::Contact, cal);
  EXPECT_EQ(events(), (std::vector<std::string>{"sound ok", "notice Sent Pictavo #4 to Cal Hampton!"}));
  EXPECT_EQ(value(ModRow::Contact, cal), "Sending...");
  EXPECT_EQ(top().selected, *find_row(top(), mod_row_id(ModRow::Contact, cal)));
  events().clear();
  select(ModRow::Contact, cal);
  EXPECT_EQ(events(),
            (std::vector<std::string>{"sound error", "notice Already sent #4 to Cal Hampton."}));
  EXPECT_EQ(state().feed.pending.size(), 1u);
}

// [SECTION] Profiles and posts -------------------------------------------------------------

TEST_F(ModMenuTest, ProfileRowsOpenPostsOrSayWhy) {
  // Walks down the whole chain of pages: main, options, profile and post make four on the stack,
  // and the contact page comes on top of them. The post chosen on the profile stays the one to
  // send, though #4 is newer.
  add_sample_feed();
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseLucia);
  EXPECT_EQ(s(top().title), "@lucia_caminos's Profile");
  events().clear();
  select(ModRow::ProfileBanner);
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "sound ok", "notice @lucia_caminos: 1 photo, 0 reels, 12 likes"}));
  // For a profile's rows the second argument is the post's id, not its place on the page: her only
  // post stands first below the banner, but is found as 3.
  select(ModRow::ProfilePost, 3);  // her one post, #3
  EXPECT_EQ(s(top().title), "Photo #3");
  ASSERT_TRUE(state().feed.selected_post);
  EXPECT_EQ(*state().feed.selected_post, 3u);
  events().clear();
  select(ModRow::PostCaption);  // nothing
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(stack.size(), 4u);
  select(ModRow::PostSend);  // for this post
  EXPECT_EQ(s(top().title), "Send Post #3");
  const u16 jason = 1;
  ASSERT_EQ(s(contact_name(jason)), "Jason");
  // Jason's reaction is already on the post, so the refusal names that; a contact whose reaction
  // is still pending gets the "Already sent" notice instead.
  EXPECT_EQ(value(ModRow::Contact, jason), "Reacted <3");
  events().clear();
  select(ModRow::Contact, jason);
  EXPECT_EQ(events(), (std::vector<std::string>{"sound error", "notice Jason already reacted to #3."}));
}

TEST_F(ModMenuTest, TheNoPostsRowPlaysTheErrorSound) {
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseJason);
  EXPECT_EQ(label(ModRow::NoProfilePosts), "No posts on this profile yet");
  events().clear();
  select(ModRow::NoProfilePosts);
  EXPECT_EQ(events(), (std::vector<std::string>{"sound error"}));
  // Main, options and profile: the placeholder row opened nothing.
  EXPECT_EQ(stack.size(), 3u);
}

// Lucia's post is there to show that the deletion takes just Jason's, and that the feed is not
// empty afterwards although his profile is.
TEST_F(ModMenuTest, DeletingJasonsOnlyPostReturnsToHisEmptyProfile) {
  {
    Feed& feed = state().feed;
    Post jason = post_of(1, Profile::Jason, PostKind::Photo, "Only one", 5);
    jason.media_files.push(String("media/pictavo_1.bmp"));
    add_post(feed, jason);
    add_post(feed, post_of(2, Profile::Lucia, PostKind::Reel, "Lucia's reel", 8));
  }
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseJason);
  select(ModRow::ProfilePost, 1);  // his post, #1
  EXPECT_EQ(s(top().title), "Photo #1");
  events().clear();
  select(ModRow::PostDelete);
  // The post page closes itself along with the deletion, from four pages to three, and the profile
  // below it is built again without the post.
  EXPECT_EQ(stack.size(), 3u);
  EXPECT_EQ(s(top().title), "@jason_duval's Profile");
  EXPECT_EQ(rows_of(top()), (std::vector<Row>{
                               {'a', "@jason_duval | 0 photos · 0 reels · 0 likes", "0 <3",
                                "Vice City to the Keys. Fast cars, late nights, Lucia."},
                               {'a', "No posts on this profile yet", "",
                                "Play as this protagonist and press X or Num * to post."}}));
  // The row that was selected no longer exists, so the selection keeps its place, index 1, where
  // the placeholder row now stands.
  EXPECT_EQ(top().selected, selected_row_is(ModRow::NoProfilePosts)) << "kept where the post was";
  EXPECT_FALSE(state().feed.selected_post);
  EXPECT_EQ(state().feed.posts.size(), 1u);
  // The post stores its file relative to the mod's folder and with forward slashes; for the
  // deletion it becomes a full path under game_folder with backslashes.
  EXPECT_EQ(world->env.deletes, (std::vector<std::string>{"C:\\Game\\mods\\zelkor-pictavo\\media\\pictavo_1.bmp"}));
  EXPECT_EQ(world->env.notices(), (std::vector<std::string>{"Deleted Pictavo #1."}));

  key(MenuKey::back());  // the feed options page again, built again as it is on top again
  EXPECT_EQ(value(ModRow::BrowseJason), "0 posts");
  EXPECT_EQ(value(ModRow::SendLatest), "#2 Reel");
  select(ModRow::SendLatest);  // the selection is cleared: the latest remaining post
  EXPECT_EQ(s(top().title), "Send Post #2");
}

// The menu is not told when a post goes away, so the open contact page is out of date. Choosing a
// contact has to look the post up again by its id, find nothing and refuse, instead of sending a
// post that no longer exists.
TEST_F(ModMenuTest, APostDeletedWhileItsPagesAreOpen) {
  add_sample_feed();
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseJason);
  select(ModRow::ProfilePost, 2);  // Jason's Reel #2, his newest
  select(ModRow::PostSend);
  EXPECT_EQ(s(top().title), "Send Post #2");
  delete_post(state().feed, world->env, 2);  // gone, as by the 120-post cap
  events().clear();
  select(ModRow::Contact, 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"sound error", "notice No Pictavo post selected."}));
  EXPECT_EQ(label(ModRow::NoPosts), "No Pictavo posts yet");  // built again: the selected post is gone
  key(MenuKey::back());  // the post page, built again as it is on top again
  EXPECT_EQ(s(top().title), "Post Not Found");
  EXPECT_EQ(label(ModRow::PostDeleted), "This post was deleted.");
}

// A profile's post rows carry the post's id: a post added or deleted while
// the page is open, or while a page above it is, leaves the selection on the
// same post, and choosing it opens that post.
TEST_F(ModMenuTest, TheSelectionOfAProfileStaysOnItsPostWhenPostsComeAndGo) {
  add_sample_feed();
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseJason);
  MenuContext context{shared, now};
  // Reads the id of the row under the selection. The index alone would not show whether the
  // selection is still on the same post.
  auto selected_post_row = [&]() { return top().rows[top().selected].id; };
  top().selected = *find_row(top(), profile_post_row_id(1));  // his photo #1, the older of two
  // The banner is row 0, the newer #2 is row 1 and #1 is row 2.
  ASSERT_EQ(top().selected, 2u);

  // A photo posted while the page is open comes first: #1 moves down.
  add_post(state().feed, post_of(5, Profile::Jason, PostKind::Photo, "New one", 1));
  // Takes the place of the framework's check of the open page; no key is pressed here, so nothing
  // else would build the page again.
  ASSERT_TRUE(host.callbacks->pages.rebuild_top_if_changed(stack, context));
  // Now the rows are the banner, #5, #2 and #1. Had the index been kept instead of the id, the
  // selection would have slid onto #2.
  EXPECT_EQ(top().selected, 3u);
  EXPECT_EQ(selected_post_row(), profile_post_row_id(1));
  // One above it deleted: #1 moves up.
  delete_post(state().feed, world->env, 2);
  ASSERT_TRUE(host.callbacks->pages.rebuild_top_if_changed(stack, context));
  EXPECT_EQ(top().selected, 2u);
  EXPECT_EQ(selected_post_row(), profile_post_row_id(1));

  // The page current again after the post's page, with a post added meanwhile.
  key(MenuKey::select());
  EXPECT_EQ(s(top().title), "Photo #1");
  add_post(state().feed, post_of(6, Profile::Jason, PostKind::Photo, "Newer", 1));
  key(MenuKey::back());
  EXPECT_EQ(s(top().title), "@jason_duval's Profile");
  EXPECT_EQ(selected_post_row(), profile_post_row_id(1));
  // After #2 was deleted and #6 was added the rows are the banner, #6, #5 and #1, so photo #1 is
  // at index 3.
  EXPECT_EQ(top().selected, 3u);
  key(MenuKey::select());
  EXPECT_EQ(s(top().title), "Photo #1");
}

// Post ids 65536 apart share a row id (its low half): each row still opens
// its own post.
TEST_F(ModMenuTest, PostsWhoseIdsShareTheLowBitsEachOpenTheirOwnPage) {
  add_post(state().feed, post_of(1, Profile::Lucia, PostKind::Photo, "First", 1));
  // 65537 is 65536 + 1, so its low 16 bits are 1, the same as those of the first post.
  add_post(state().feed, post_of(65537, Profile::Lucia, PostKind::Photo, "Far later", 1));
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseLucia);
  ASSERT_EQ(top().rows.size(), 3u);
  EXPECT_EQ(top().rows[1].id, top().rows[2].id);
  // select() finds a row by its id and could not tell these two apart, so the rows are picked by
  // place. Newest first puts #65537 on row 1 and #1 on row 2.
  for (usize row : {1u, 2u}) {
    top().selected = row;
    key(MenuKey::select());
    EXPECT_EQ(s(top().title), row == 1 ? "Photo #65537" : "Photo #1");
    key(MenuKey::back());
  }
}

// The main page counts the whole feed, the browse rows just their own profile, so the same feed
// gives 1, 0 and 0. The post can still be sent, since "Send Latest" does not look at the profile.
TEST_F(ModMenuTest, ALeonidaPostIsCountedButListedOnNeitherProfile) {
  add_post(state().feed, post_of(7, Profile::Leonida, PostKind::Photo, "Somewhere", 3));
  open();
  EXPECT_EQ(value(ModRow::Pictavo), "1 post");
  select(ModRow::FeedPage);
  EXPECT_EQ(value(ModRow::BrowseJason), "0 posts");
  EXPECT_EQ(value(ModRow::BrowseLucia), "0 posts");
  for (ModRow profile_row : {ModRow::BrowseJason, ModRow::BrowseLucia}) {
    select(profile_row);
    EXPECT_EQ(label(ModRow::NoProfilePosts), "No posts on this profile yet");
    key(MenuKey::back());
  }
  select(ModRow::SendLatest);
  EXPECT_EQ(s(top().title), "Send Post #7");
  events().clear();
  select(ModRow::Contact, 0);  // Lucia
  EXPECT_EQ(events(), (std::vector<std::string>{"sound ok", "notice Sent Pictavo #7 to Lucia!"}));
}

// The selected post is part of the feed's state and not of the menu, so emptying the stack and
// opening it again leaves it alone. The four Back keys close the post, the profile, the options
// and the main page.
TEST_F(ModMenuTest, TheSelectedPostSurvivesClosingTheMenu) {
  add_sample_feed();
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseJason);
  select(ModRow::ProfilePost, 1);  // Jason's photo #1, the older of his two
  key(MenuKey::back());
  key(MenuKey::back());
  key(MenuKey::back());
  key(MenuKey::back());
  EXPECT_TRUE(stack.empty());
  open();
  select(ModRow::FeedPage);
  // "Send Latest" picks the latest post again, but the selection was kept
  // until then.
  ASSERT_TRUE(state().feed.selected_post);
  EXPECT_EQ(*state().feed.selected_post, 1u);
  select(ModRow::SendLatest);
  EXPECT_EQ(*state().feed.selected_post, 4u);
}

// [SECTION] Pages that follow the state --------------------------------------------

namespace {

// The results below are collected in this order, so it also decides the order in which the
// expected pages are compared.
constexpr u32 ALL_PAGES[] = {PAGE_MAIN,  PAGE_SCREENSHOTS, PAGE_FEED_OPTIONS, PAGE_PROFILE_OTHER,
                             PAGE_PROFILE_LUCIA, PAGE_POST, PAGE_CONTACT, PAGE_HOTKEYS};

}  // namespace

// mod_page_state gives a number for what a page depends on, and a page is built again when its
// number changes. The test takes the numbers before and after one change and compares which pages
// moved. A page that stays unchanged by error would go on showing old values.
TEST_F(ModMenuTest, WhichStateChangesBuildWhichPageAgain) {
  using Change = std::function<void()>;
  const std::vector<u32> FEED_PAGES = {PAGE_FEED_OPTIONS, PAGE_PROFILE_OTHER, PAGE_PROFILE_LUCIA,
                                       PAGE_POST, PAGE_CONTACT};
  // The main page joins the feed's pages when the number of posts changes, because it shows that
  // number. A pending send or a reaction does not alter it, so those cases leave the main page
  // out.
  std::vector<u32> posts_pages = FEED_PAGES;
  posts_pages.insert(posts_pages.begin(), PAGE_MAIN);
  struct Case {
    const char* what;
    Change change;
    std::vector<u32> pages;  // whose number changes, in the order of ALL_PAGES
  } cases[] = {
      {"nothing", [] {}, {}},
      {"a Reel starts",
       [this] { feed_toggle_reel(state().feed, world->env, true, now); },
       {PAGE_MAIN}},
      {"the Reel's seconds move on",
       [this] {
         feed_toggle_reel(state().feed, world->env, true, now - 1500);
         state().feed.reel->start_ms = now - 2999;  // the baseline saw 2 s; now 3 s have run
         now += 1;
       },
       {PAGE_MAIN}},
      {"a Reel ends by itself at its maximum length",
       [this] { post_reel(state().feed, world->env, now); },
       posts_pages},
      {"a photo is posted", [this] { post_photo(state().feed, world->env, now); },
       posts_pages},
      {"a post is deleted", [this] { delete_post(state().feed, world->env, 1); },
       posts_pages},
      {"a send is made, then its reaction arrives",
       [this] { send_to_contact(state().feed, 1, "Lucia", now); }, FEED_PAGES},
      {"a setting changes",
       [this] { state().settings.format = ImageFormat::Bmp; },
       {PAGE_MAIN, PAGE_SCREENSHOTS}},
      {"a clean-frame hotkey press switches it",
       [this] { state().settings.clean_frame = true; }, {PAGE_MAIN, PAGE_SCREENSHOTS}},
      {"a screenshot is saved by its hotkey",
       [this] { ++state().screenshots.saved_count; }, {PAGE_MAIN, PAGE_SCREENSHOTS}},
      {"a feed option changes",
       [this] { state().feed.options.reel_duration_idx = 2; }, {PAGE_FEED_OPTIONS}},
      {"a hotkey is changed in the game",
       [this] {
         // Builds by hand the call under which an answered hotkey prompt would be applied. The
         // pages expected to change are those that name a key in their texts, such as "press X or
         // Num * to post" on an empty profile.
         ModMenuCall call{state(), cell, world->seams(), shared, now};
         answer_mod_edit(call, ModEdit::Hotkey, SNAP_PHOTO, "F5");
       },
       {PAGE_MAIN, PAGE_PROFILE_OTHER, PAGE_PROFILE_LUCIA, PAGE_CONTACT, PAGE_HOTKEYS,
        PAGE_SCREENSHOTS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state() = ModState();
    // Has to come before SetUp, which overwrites the pointer and replaces the world that the old
    // callbacks' seams point to. `now` is not reset and carries over from case to case.
    free_object(host.callbacks);  // SetUp makes the menu again over a fresh world
    SetUp();
    add_sample_feed();
    // This case needs a Reel running before the first numbers are taken, started 4000 ms ago, the
    // default maximum length. It is recognised by its description, so rewording that text would
    // skip this step.
    if (std::string(c.what).find("ends by itself") != std::string::npos)
      feed_toggle_reel(state().feed, world->env, true, now - 4000);
    std::vector<u64> before;
    for (u32 page : ALL_PAGES) before.push_back(mod_page_state(state(), page, now));
    c.change();
    std::vector<u32> changed;
    for (usize i = 0; i < std::size(ALL_PAGES); ++i)
      if (mod_page_state(state(), ALL_PAGES[i], now) != before[i]) changed.push_back(ALL_PAGES[i]);
    // Puts the expected pages into the order of ALL_PAGES, so the order in which a case lists them
    // does not matter; the hotkey case, for one, names the screenshots page last.
    std::vector<u32> wanted;
    for (u32 page : ALL_PAGES)
      if (std::find(c.pages.begin(), c.pages.end(), page) != c.pages.end()) wanted.push_back(page);
    EXPECT_EQ(changed, wanted);
    // A reaction that arrives changes the feed's pages again, not the main page.
    if (std::string(c.what).find("reaction") != std::string::npos) {
      u64 main = mod_page_state(state(), PAGE_MAIN, now);
      u64 post = mod_page_state(state(), PAGE_POST, now);
      // Delivers at one hour past `now`, late enough for the pending reaction to be due. The
      // numbers are still taken at `now`, so a difference comes from the feed and not from the
      // clock.
      deliver_reactions(state().feed, world->env, now + 60 * 60 * 1000);
      EXPECT_EQ(mod_page_state(state(), PAGE_MAIN, now), main);
      EXPECT_NE(mod_page_state(state(), PAGE_POST, now), post);
    }
  }
}

// rebuild_top_if_changed returns whether it built the page again. Nothing has changed since the
// page was opened, so the first call returns false; without that, the true results below would
// prove little.
TEST_F(ModMenuTest, TheOpenPageFollowsAReelAndAScreenshotByHotkey) {
  open();
  MenuContext context{shared, now};
  EXPECT_FALSE(host.callbacks->pages.rebuild_top_if_changed(stack, context));
  // The Reel's hotkey starts one while the main page is open.
  feed_toggle_reel(state().feed, world->env, true, now);
  EXPECT_TRUE(host.callbacks->pages.rebuild_top_if_changed(stack, context));
  EXPECT_EQ(label(ModRow::RecordReel), "Stop Reel");
  EXPECT_EQ(value(ModRow::RecordReel), "REC 00:00");
  MenuContext later{shared, now + 2100};
  // Only the clock has moved: 2100 ms make two whole seconds, which alters the text. The second
  // call at the same time finds nothing new, so the page is not rebuilt on each check while a Reel
  // runs.
  EXPECT_TRUE(host.callbacks->pages.rebuild_top_if_changed(stack, later));
  EXPECT_EQ(value(ModRow::RecordReel), "REC 00:02");
  EXPECT_FALSE(host.callbacks->pages.rebuild_top_if_changed(stack, later));
  // It ends at its longest: the row is "Record Reel" again and the post counted.
  post_reel(state().feed, world->env, now + 4000);
  // `later` is still at 2100 ms, so this rebuild is caused by the Reel ending and not by time
  // passing.
  EXPECT_TRUE(host.callbacks->pages.rebuild_top_if_changed(stack, later));
  EXPECT_EQ(label(ModRow::RecordReel), "Record Reel");
  EXPECT_EQ(value(ModRow::Pictavo), "1 post");
  // A screenshot by its hotkey.
  ++state().screenshots.saved_count;
  EXPECT_TRUE(host.callbacks->pages.rebuild_top_if_changed(stack, later));
  EXPECT_EQ(value(ModRow::ScreenshotSettings), "1 this session");
}

// [SECTION] Count texts ---------------------------------------------------------------

TEST(CountTexts, TheSingularForOneOnly) {
  struct Case {
    u64 n;
    const char* text;
  } cases[] = {{0, "0 posts"}, {1, "1 post"}, {2, "2 posts"}, {11, "11 posts"}, {21, "21 posts"},
               {4294967295u, "4294967295 posts"}};
  for (const Case& c : cases) EXPECT_EQ(s(count_text(c.n, "post", "posts")), c.text) << c.n;
  EXPECT_EQ(s(count_word(1, "Like", "Likes")), "Like");
  EXPECT_EQ(s(count_word(0, "Like", "Likes")), "Likes");
}

// Gives each profile one post with one like, and adds one reaction and one Reel frame, so the
// counts of one on these pages meet the singular. "0 reels" stands beside them as the plural for
// none.
TEST_F(ModMenuTest, EveryCountOfOneReadsInTheSingular) {
  Feed& feed = state().feed;
  Post photo = post_of(1, Profile::Lucia, PostKind::Photo, "Beach day", 1);
  photo.reactions.push(Reaction{String("Jason"), String("<3")});
  add_post(feed, photo);
  Post reel = post_of(2, Profile::Jason, PostKind::Reel, "Night ride", 1);
  reel.media_files.push(String("media/reel_2_000.bmp"));
  add_post(feed, reel);
  open();
  EXPECT_EQ(value(ModRow::Pictavo), "2 posts");
  select(ModRow::FeedPage);
  EXPECT_EQ(value(ModRow::BrowseJason), "1 post");
  EXPECT_EQ(value(ModRow::BrowseLucia), "1 post");
  select(ModRow::BrowseLucia);
  EXPECT_EQ(label(ModRow::ProfileBanner), "@lucia_caminos | 1 photo" + std::string(DOT) + "0 reels" + DOT + "1 like");
  EXPECT_EQ(value(ModRow::ProfilePost, 1), std::string("18:30 | 1 like") + DOT + "1 <3");
  select(ModRow::ProfileBanner);
  // The notice writes the same three counts as the banner, but with commas instead of the dots.
  EXPECT_EQ(events().back(), "notice @lucia_caminos: 1 photo, 0 reels, 1 like");
  key(MenuKey::back());
  select(ModRow::BrowseJason);
  select(ModRow::ProfilePost, 2);
  EXPECT_EQ(value(ModRow::PostCaption), "18:30 | 1 like");
  EXPECT_EQ(s(row(ModRow::PostCaption).description),
            "@jason_duval | 1 BMP frame | Reactions: No reactions yet");
}

// [SECTION] Folder, prefix and hotkeys edited in the game ------------------------------

TEST_F(ModMenuTest, TheFolderAndThePrefixAreEditedThroughAPromptOverTheMenu) {
  state().settings.output_dir = String("%USERPROFILE%\\Pictures\\Shots");
  open();
  select(ModRow::ScreenshotSettings);
  // Choosing the row does not open the prompt by itself; it leaves a request in shared.prompts.
  // Taking it out here plays the framework's part and also clears the way for the next request.
  auto ask = [&](ModRow row) {
    select(row);
    Opt<PromptRequest> request = shared.prompts.take();
    EXPECT_TRUE(request.has());
    return request;
  };
  // Answers as the framework would; `none` means the prompt was cancelled. Whoever took the
  // request out also owns its handler, so it is freed here after its one answer.
  auto answer = [&](Opt<PromptRequest>& request, Opt<String> text) {
    HookContext context{shared, now};
    EXPECT_TRUE(request->handler->on_answer(context, text).is_ok());
    free_object(request->handler);
  };

  // The folder as stored, %VARS% and all, in a long line with path typing.
  Opt<PromptRequest> folder = ask(ModRow::Destination);
  EXPECT_EQ(s(folder->title), "Destination Folder");
  EXPECT_EQ(s(folder->initial_text), "%USERPROFILE%\\Pictures\\Shots");
  EXPECT_EQ(folder->options.limit, 240u);
  EXPECT_TRUE(folder->options.path_keys);
  EXPECT_TRUE(folder->options.over_menu);
  EXPECT_EQ(folder->options.kind, PromptOptions::Kind::Text);
  answer(folder, String("D:\\Shots\\%USERNAME%"));
  EXPECT_EQ(s(state().settings.output_dir), "D:\\Shots\\%USERNAME%");
  // Two forms of the same folder: the variables are expanded for creating it, while the setting
  // and the file keep the text as typed, so %USERNAME% is still there when the folder is edited
  // next.
  EXPECT_EQ(world->folders.back(), s(expand_env_path("D:\\Shots\\%USERNAME%")));
  EXPECT_EQ(world->saved_exact, std::vector<std::string>{"mod.output_dir=D:\\Shots\\%USERNAME%"});
  EXPECT_EQ(events().back(), "sound ok");

  // A folder that cannot be created: a notice, nothing saved or changed.
  world->folders_fail = true;
  events().clear();
  folder = ask(ModRow::Destination);
  answer(folder, String("Q:\\Nowhere"));
  EXPECT_EQ(s(state().settings.output_dir), "D:\\Shots\\%USERNAME%");
  // Still the one save from the accepted folder. The folder is created before anything is stored,
  // so a failure leaves both the setting and the file as they were.
  EXPECT_EQ(world->saved.size(), 1u);
  EXPECT_EQ(events(), (std::vector<std::string>{"sound error",
                                                "notice Could not create the folder Q:\\Nowhere; nothing was saved."}));
  world->folders_fail = false;

  // Cancel or Escape: nothing changes.
  folder = ask(ModRow::Destination);
  answer(folder, none);
  EXPECT_EQ(world->saved.size(), 1u);

  // The prefix: stored as typed, used as read.
  Opt<PromptRequest> prefix = ask(ModRow::Prefix);
  EXPECT_EQ(s(prefix->title), "Filename Prefix");
  EXPECT_EQ(s(prefix->initial_text), "GTA6_");
  EXPECT_EQ(prefix->options.limit, 40u);
  answer(prefix, String("my:shot*"));
  // The colon and the star, which Windows does not allow in file names, are dropped from the
  // prefix in use. The file still gets "my:shot*" as it was typed.
  EXPECT_EQ(s(state().settings.prefix), "myshot");
  EXPECT_EQ(world->saved_exact.back(), "mod.prefix=my:shot*");
  MenuContext context{shared, now};  // the framework builds the page again after the prompt
  host.callbacks->pages.rebuild_top(stack, context);
  EXPECT_EQ(s(row(ModRow::Prefix).description),
            "Example: myshot00000000_000000_001.png (choose to change it; saved in "
            "mods\\zelkor_better_pictavo.toml)");
}

TEST_F(ModMenuTest, AFolderLongerThanTheLineIsNotOfferedForEditing) {
  // "D:\" has 3 characters, and 3 + 238 = 241 is one more than the prompt takes. Cutting it to 240
  // further down hits the limit exactly, so both sides of it are checked.
  std::string long_folder = "D:\\" + std::string(238, 'f');  // 241 characters
  state().settings.output_dir = String(long_folder.c_str());
  open();
  select(ModRow::ScreenshotSettings);
  EXPECT_EQ(s(row(ModRow::Destination).description),
            long_folder + " (longer than 240 characters: change it in mods\\zelkor_better_pictavo.toml)");
  events().clear();
  select(ModRow::Destination);
  // Refused before a prompt is requested: a line of 240 characters could not hold the folder, and
  // editing a shortened copy would change it unnoticed.
  EXPECT_FALSE(shared.prompts.take().has());
  EXPECT_EQ(events(), std::vector<std::string>{"sound error"});
  // 240 characters are offered.
  state().settings.output_dir = String(long_folder.substr(0, 240).c_str());
  select(ModRow::Destination);
  Opt<PromptRequest> request = shared.prompts.take();
  ASSERT_TRUE(request.has());
  // The prompt is not answered here, but the handler belongs to the test once the request has been
  // taken and still has to be freed.
  free_object(request->handler);
}

TEST_F(ModMenuTest, TheHotkeysPageChangesAKeyOrRefusesOneInUse) {
  open();
  EXPECT_EQ(top().rows.back().id, mod_row_id(ModRow::Hotkeys));
  select(ModRow::Hotkeys);
  EXPECT_EQ(s(top().title), "Hotkeys");
  const char* const HINT =
      "Choose, then press the new key or combination (Escape cancels); saved in "
      "mods\\zelkor_better_pictavo.toml.";
  EXPECT_EQ(rows_of(top()), (std::vector<Row>{
                                {'a', "Snap & Post Photo", "X", HINT},
                                {'a', "Record Reel", "Num *", HINT},
                                {'a', "Take Screenshot", "Pause", HINT},
                                {'a', "Clean Frame", "Num .", HINT},
                            }));
  // Goes through one whole change of a key: choose the row, take the request, answer it, free its
  // handler and rebuild the page. A failed ASSERT leaves only this lambda, which is possible
  // because it returns nothing.
  auto press = [&](u16 action, Opt<String> binding) {
    select(ModRow::HotkeyAction, action);
    Opt<PromptRequest> request = shared.prompts.take();
    ASSERT_TRUE(request.has());
    EXPECT_EQ(request->options.kind, PromptOptions::Kind::Hotkey);
    EXPECT_TRUE(request->options.over_menu);
    EXPECT_EQ(s(request->title), s(mod_action_label(action)));
    HookContext hook{shared, now};
    EXPECT_TRUE(request->handler->on_answer(hook, binding).is_ok());
    free_object(request->handler);
    // The framework builds the page again once the prompt is gone.
    MenuContext context{shared, now};
    host.callbacks->pages.rebuild_top(stack, context);
  };
  // A key of its own: saved as typed, bound at once, every label follows.
  press(SNAP_PHOTO, String("Ctrl+F5"));
  EXPECT_EQ(world->saved_exact, std::vector<std::string>{"keys.snap_photo=Ctrl+F5"});
  // The 0 is the index of SNAP_PHOTO. Binding at once is separate from saving: without it the new
  // key would be in the file but not yet at work in the running game.
  EXPECT_EQ(world->bound, std::vector<std::string>{"0 Ctrl+F5"});
  EXPECT_EQ(value(ModRow::HotkeyAction, SNAP_PHOTO), "Ctrl+F5");
  EXPECT_EQ(events().back(), "sound ok");
  key(MenuKey::back());
  // The main page, back on top, already has the new key, so the labels in the state were updated
  // and not just the text of the hotkeys page.
  EXPECT_EQ(value(ModRow::SnapPhoto), "Ctrl+F5" + std::string(DOT) + "@jason_duval");
  select(ModRow::Hotkeys);

  // A key another action uses: refused with a notice naming it.
  events().clear();
  press(CLEAN_FRAME, String("Pause"));
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "sound error", "notice Pause is already the hotkey of Take Screenshot; nothing was saved."}));
  // The refusal comes before anything is changed: no second save, no second binding, and the row
  // still shows its old key.
  EXPECT_EQ(world->saved_exact.size(), 1u);
  EXPECT_EQ(world->bound.size(), 1u);
  EXPECT_EQ(value(ModRow::HotkeyAction, CLEAN_FRAME), "Num .");
  // Its own key again is no clash; Escape changes nothing.
  press(SNAP_PHOTO, String("Ctrl+F5"));
  // The check for a clash leaves out the action being changed, so choosing its present key goes
  // through and binds again. The cancelled prompt that follows leaves the count at 2.
  EXPECT_EQ(world->bound.size(), 2u);
  press(TAKE_SCREENSHOT, none);
  EXPECT_EQ(world->bound.size(), 2u);
  EXPECT_EQ(value(ModRow::HotkeyAction, TAKE_SCREENSHOT), "Pause");
}

// The post was chosen and is then pushed out by MAX_POSTS newer ones; their ids start at 10 to
// keep clear of the sample's 1 to 4. The page follows the chosen post and does not turn to
// another, so it falls back to its empty form although the feed is full.
TEST_F(ModMenuTest, TheContactPageTitleFollowsAPostTheCapDropped) {
  add_sample_feed();
  open();
  select(ModRow::FeedPage);
  select(ModRow::BrowseJason);
  select(ModRow::ProfilePost, 1);  // Jason's photo #1
  select(ModRow::PostSend);
  EXPECT_EQ(s(top().title), "Send Post #1");
  // New posts while the page is open push #1 past the 120-post cap.
  for (u64 id = 10; id < 10 + MAX_POSTS; ++id)
    add_post(state().feed, post_of(id, Profile::Lucia, PostKind::Photo, "More", 1));
  MenuContext context{shared, now};
  EXPECT_TRUE(host.callbacks->pages.rebuild_top_if_changed(stack, context));
  EXPECT_EQ(s(top().title), "Send to Contact");
  EXPECT_EQ(rows_of(top()).size(), 1u);
  EXPECT_EQ(label(ModRow::NoPosts), "No Pictavo posts yet");
}
