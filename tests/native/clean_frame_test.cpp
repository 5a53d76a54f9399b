// The clean frame natively: the modifier file's bytes (also read by Python's
// XML reader), the data-file entry handed to the game, the registration's
// errors, apply and toggle over a fake timecycle at the profile's places,
// the re-apply task on a fake clock, the guard, the old mod and the unload.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/clean_frame/clean_frame.h"
#include "src/clean_frame/clean_frame_file.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/sys/resolver.h"

using namespace zelkor;
namespace fs = std::filesystem;

namespace {

// Copies by length, not up to a NUL, so a stray NUL inside the text would still show up in a
// comparison.
std::string s(Str text) { return std::string(text.data(), text.size()); }

// [SECTION] The file's text, line by line ------------------------------------------
const char* const VIGNETTE_LINE =
    "    <postfx_vignette_intensity>0.000000 0.000000</postfx_vignette_intensity>";
// Shared by two modifiers, zelkor_ndv_no_dof and zelkor_ndv_both, which have to carry the same six
// settings.
const char* const DOF_LINES[6] = {
    "    <postfx_dof_override_fnumber_blend>1.000000 0.000000</postfx_dof_override_fnumber_blend>",
    "    <postfx_dof_fnumber>64.000000 0.000000</postfx_dof_fnumber>",
    "    <postfx_dof_max_plane_coc>0.000000 0.000000</postfx_dof_max_plane_coc>",
    "    <postfx_dof_max_plane_start_dist>0.000000 0.000000</postfx_dof_max_plane_start_dist>",
    "    <postfx_dof_max_plane_end_dist>10000.000000 0.000000</postfx_dof_max_plane_end_dist>",
    "    <postfx_ptfx_dof>0.000000 0.000000</postfx_ptfx_dof>",
};
std::string modifier_line(const char* name) {
  return std::string("  <modifier name=\"") + name +
         "\" description=\"\" groupApplyTag=\"final\" localApplyIndex=\"0\" userFlags=\"0\">";
}

// Spells the file out independently of the library. Two header lines, three for the vignette
// modifier, eight for depth of field, nine for both together and the closing tag make 23 lines,
// the count the byte test checks first.
std::vector<std::string> expected_lines() {
  std::vector<std::string> lines = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                    "<timecycle_modifier_data version=\"1.000000\">",
                                    modifier_line("zelkor_ndv_no_vignette"), VIGNETTE_LINE,
                                    "  </modifier>", modifier_line("zelkor_ndv_no_dof")};
  lines.insert(lines.end(), std::begin(DOF_LINES), std::end(DOF_LINES));
  lines.push_back("  </modifier>");
  lines.push_back(modifier_line("zelkor_ndv_both"));
  lines.push_back(VIGNETTE_LINE);
  lines.insert(lines.end(), std::begin(DOF_LINES), std::end(DOF_LINES));
  lines.push_back("  </modifier>");
  lines.push_back("</timecycle_modifier_data>");
  return lines;
}

// [SECTION] A fake timecycle at the profile's places ----------------------------------
struct FakeTimecycle {
  // What the game does.
  bool has_loader = true;
  // The answer of fake_accepts. False stops a registration before the entry is loaded, whereas
  // loads = false refuses the entry itself.
  bool accepts = true;
  bool loads = true;
  bool has_table = true;
  // A sorted set, so fake_find's index is the alphabetical position: both 0, no_dof 1, no_vignette
  // 2. Erasing a name makes the game not know that modifier.
  std::set<std::string> modifiers = {"zelkor_ndv_both", "zelkor_ndv_no_dof",
                                     "zelkor_ndv_no_vignette"};
  std::function<void(char*, u32)> name_path;  // writes the path; default a short one

  // What it saw.
  std::string named_bytes, named_name;
  // The address the bytes were passed at, kept so that a test can tell the library's own constant
  // from a copy of it.
  const void* named_at = nullptr;
  std::vector<std::string> accepted_paths;
  std::vector<std::string> calls;  // "load", "unload", "SET x", "STRENGTH 1.000", "CLEAR"
  std::vector<game::DataFileEntry*> loaded;  // entries the game holds now
  std::string entry_bytes;                   // the 256 bytes of the last entry loaded
  u64 entry_address = 0;
};
// Global because the fakes are plain functions called by address and get no pointer to the test.
// SetUp assigns a new one, which restores a game that answers everything.
FakeTimecycle g_tc;
// Stand for the game's objects by their addresses alone. The fakes compare against them to notice
// a wrong pointer being passed.
u64 g_loader[2], g_table[2];

// The game's hash is its own business; the fake uses FNV-1a.
u32 fake_hash(const char* text) {
  // The multiplication wraps at 32 bits, as FNV-1a intends. fake_string_hash and fake_find share
  // this function, and that agreement is all the lookup needs.
  u32 h = 2166136261u;
  for (; *text; ++text) h = (h ^ u8(*text)) * 16777619u;
  return h;
}

// Notes what it was given, then writes the path. With 1536 bytes and f.xml it would be
// "memory:$1536,0:f.xml", the size in decimal. A test's name_path replaces the writing but not the
// noting.
void ZK_WINAPI fake_name(char* out, u32 out_size, const void* bytes, u32 size, const char* name) {
  g_tc.named_bytes.assign(static_cast<const char*>(bytes), size);
  g_tc.named_at = bytes;
  g_tc.named_name = name;
  if (g_tc.name_path) return g_tc.name_path(out, out_size);
  std::snprintf(out, out_size, "memory:$%u,0:%s", size, name);
}
void* ZK_WINAPI fake_loader() { return g_tc.has_loader ? g_loader : nullptr; }
// The path is noted before the answer, so a refused path still counts as having reached the
// loader.
bool ZK_WINAPI fake_accepts(void* loader, const char* path) {
  g_tc.accepted_paths.push_back(path);
  return loader == g_loader && g_tc.accepts;
}
// Copies the entry's 256 bytes at the time of the call, so a test can inspect them even after the
// entry is freed. A refused entry is logged as a call but does not enter the loaded list.
bool ZK_WINAPI fake_load(void* loader, game::DataFileEntry* entry) {
  g_tc.calls.push_back("load");
  g_tc.entry_bytes.assign(reinterpret_cast<const char*>(entry), sizeof(*entry));
  g_tc.entry_address = u64(entry);
  if (loader != g_loader || !g_tc.loads) return false;
  g_tc.loaded.push_back(entry);
  return true;
}
// Giving back an entry that isn't held, or passing the wrong loader, adds a second line to the
// calls, which breaks the exact comparisons in the unload tests.
void ZK_WINAPI fake_unload(void* loader, game::DataFileEntry* entry) {
  g_tc.calls.push_back("unload");
  for (auto it = g_tc.loaded.begin(); it != g_tc.loaded.end(); ++it)
    if (*it == entry && loader == g_loader) {
      g_tc.loaded.erase(it);
      return;
    }
  g_tc.calls.push_back("unload of an entry the game does not hold");
}
u32 ZK_WINAPI fake_string_hash(const char* text) { return fake_hash(text); }
// Returns -1 for a wrong table or an unknown hash. The modifier for both effects sits at index 0,
// so a caller has to treat 0 as found.
i32 ZK_WINAPI fake_find(void* table, u32 hash) {
  if (table != g_table) return -1;
  i32 index = 0;
  for (const std::string& name : g_tc.modifiers) {
    if (fake_hash(name.c_str()) == hash) return index;
    ++index;
  }
  return -1;
}
// The first argument slot holds the address of the name. The text is copied during the call, so
// the log does not depend on how long the caller keeps it.
void ZK_WINAPI fake_set(game::NativeCallFrame* frame) {
  g_tc.calls.push_back("SET " + std::string(reinterpret_cast<const char*>(frame->arguments[0])));
}
void ZK_WINAPI fake_strength(game::NativeCallFrame* frame) {
  f32 value;
  u32 bits = u32(frame->arguments[0]);
  // The float sits in the low 32 bits of a 64-bit slot, so its bits are copied over rather than
  // the number converted. The bits 0x3F800000 come out as "STRENGTH 1.000".
  std::memcpy(&value, &bits, 4);
  char text[32];
  std::snprintf(text, sizeof(text), "STRENGTH %.3f", value);
  g_tc.calls.push_back(text);
}
void ZK_WINAPI fake_clear(game::NativeCallFrame*) { g_tc.calls.push_back("CLEAR"); }

u64 g_image_base = 0;
// Describes the whole image as one region, whatever address is asked about. A return value other
// than zero, the size of the structure, reports success.
u64 ZK_WINAPI fake_virtual_query(void*, const void*, fake_game::Region* out, u64) {
  *out = {};
  out->base = g_image_base;
  out->size = game::IMAGE_SIZE;
  out->state = 0x1000;
  out->protect = 0x40;  // execute, read and write
  return sizeof(fake_game::Region);
}

// The texts shown on screen, oldest first. SetUp empties it, so tests may compare the whole list.
std::vector<std::string> g_notices;
void ZK_WINAPI fake_show(void*, const char* text) { g_notices.push_back(text); }

// Builds a fake game image with functions at the profile's places, a state cell, a Shared with its
// scheduler and a temporary game folder. Tests change the settings or the fake game, call apply,
// toggle, release or tick, and then compare the game calls, notices and debug lines that came of
// it.
class CleanFrame : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    cell_ = ModStateRef::make();
    shared_.reset(new Shared());
    ZELKOR_LINK.game_base = image_.address(0);
    g_image_base = image_.address(0);
    fake_files::place(image_);
    image_.place_import("VirtualQueryEx", reinterpret_cast<void*>(fake_virtual_query));
    image_.place_import("GetCurrentProcess", reinterpret_cast<void*>(fake_game::current_process));
    fake_host::fresh_load();
    g_tc = FakeTimecycle();
    // Places set with place_guarded are subject to the build check:
    // AGameBuildThatDiffersIsNeverCalled alters two of them and the whole clean frame goes off.
    // The native handlers further down are set without it, and a missing one is reported by its
    // own name.
    image_.place_guarded(game::MEMORY_FILE_NAME, reinterpret_cast<void*>(fake_name));
    image_.place_guarded(game::DATA_FILE_LOADER, reinterpret_cast<void*>(fake_loader));
    image_.place_guarded(game::DATA_FILE_ACCEPTS, reinterpret_cast<void*>(fake_accepts));
    image_.place_guarded(game::DATA_FILE_LOAD, reinterpret_cast<void*>(fake_load));
    image_.place_guarded(game::DATA_FILE_UNLOAD, reinterpret_cast<void*>(fake_unload));
    image_.place_guarded(game::STRING_HASH, reinterpret_cast<void*>(fake_string_hash));
    image_.place_guarded(game::TIMECYCLE_FIND_MODIFIER, reinterpret_cast<void*>(fake_find));
    image_.put<u64>(game::TIMECYCLE_MODIFIER_TABLE, u64(g_table));
    image_.place_function(game::SET_TIMECYCLE_MODIFIER.handler, reinterpret_cast<void*>(fake_set));
    image_.place_function(game::SET_TIMECYCLE_MODIFIER_STRENGTH.handler,
                          reinterpret_cast<void*>(fake_strength));
    image_.place_function(game::CLEAR_TIMECYCLE_MODIFIER.handler, reinterpret_cast<void*>(fake_clear));
    image_.place_function(game::NOTICE_SHOW, reinterpret_cast<void*>(fake_show));
    image_.put<u64>(game::NOTICE_OBJECT, u64(notice_box_));
    g_notices.clear();

    // A game folder with a mods folder, so that the toggle's save lands.
    std::string pattern = (fs::temp_directory_path() / "zk-cleanframe-XXXXXX").string();
    // mkdtemp replaces the X's in the string it is given, so the pattern must be writable and
    // holds the folder's real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    game_ = pattern;
    fs::create_directories(game_ / "mods");
    std::string exe = (game_ / "GTA6.exe").string();
    // The settings are saved in the mods folder beside this path. The executable itself is not
    // created; its name is enough to find the folder.
    fake_host::set_module_file_name(std::u16string(exe.begin(), exe.end()));
    // Drops the lines logged while setting up, so that a test sees just those of its own actions.
    fake_host::take_debug_lines();
  }
  void TearDown() override {
    // The fake's entries are the test's to free now (the game would keep them).
    {
      // The inner block ends the borrow before shared_ is destroyed, since a pending task in its
      // scheduler holds a reference to this same state. After a release() the file is already none
      // and there is no block left to free.
      auto state = cell_.borrow();
      state->clean_frame.task = none;
      if (state->clean_frame.file) mem_free(state->clean_frame.file->block);
      state->clean_frame.file = none;
    }
    shared_.reset();
    fs::remove_all(game_);
    fake_host::fresh_load();
    fake_host::install();
  }

  // Runs a case of a table on a fresh fixture.
  void fresh() {
    // TearDown has to run first because SetUp overwrites game_, and the old folder could then no
    // longer be removed. The pairs stay balanced: the framework's own TearDown cleans up after the
    // last fresh().
    TearDown();
    SetUp();
  }
  void with_state(const std::function<void(ModState&)>& change) {
    auto state = cell_.borrow();
    change(*state);
  }
  // The time passed here starts the five-second beat: apply(1000) makes the first re-apply due at
  // 6000. It does not move the clock in shared_, which tick() does.
  void apply(u64 now = 1000) {
    auto state = cell_.borrow();
    apply_clean_frame(*state, cell_, *shared_, now);
  }
  void toggle(u64 now = 1000) {
    auto state = cell_.borrow();
    toggle_clean_frame(*state, cell_, *shared_, now);
  }
  void release() {
    auto state = cell_.borrow();
    release_clean_frame(*state, *shared_);
  }
  // Changes the settings alone, with no notice, no save and no game call. The game sees the change
  // at the next apply() or when the task runs.
  void set_on(bool on, CleanFrameMode mode = CleanFrameMode::Both) {
    with_state([&](ModState& s) {
      s.settings.clean_frame = on;
      s.settings.clean_frame_mode = mode;
    });
  }
  // A snapshot for looking at, so that tests need not hold a borrow. The block pointer is left out
  // on purpose of the copied fields, which means the copy must not be used to free or unregister
  // the file.
  CleanFrameState clean_frame() {
    auto state = cell_.borrow();
    CleanFrameState copy;
    copy.applied = state->clean_frame.applied;
    copy.task = state->clean_frame.task;
    if (state->clean_frame.file) {
      ModifierFile file;
      file.path = state->clean_frame.file->path;
      file.entry = state->clean_frame.file->entry;
      copy.file = static_cast<ModifierFile&&>(file);
    }
    return copy;
  }
  // Runs the timers due at `now` and returns the game calls they made.
  std::vector<std::string> tick(u64 now) {
    // Cleared first, so the result holds the calls of this run and not those of earlier steps.
    g_tc.calls.clear();
    shared_->now_ms = now;
    shared_->scheduler.run_due(*shared_, now);
    return g_tc.calls;
  }
  // Gives an empty text when the file does not exist, so a missing save fails the caller's search
  // for its setting.
  std::string settings_file() {
    std::ifstream in(game_ / "mods" / "zelkor_better_pictavo.toml");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Declared before shared_ and so destroyed after it, which keeps the game's places in existence
  // while the scheduler is taken down.
  fake_game::Image image_;
  u64 notice_box_[4] = {};
  fs::path game_;
  // SetUp replaces this with a new cell for each run. With no task pending the fixture is its one
  // holder, which is what a reference count of 1 in the tests means.
  ModStateRef cell_ = ModStateRef::make();
  std::unique_ptr<Shared> shared_;
};

// Turns a braced list of literals into the vector type of the recorded calls, so the two can be
// compared directly.
std::vector<std::string> strings(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

}  // namespace

// [SECTION] The file and the modes ---------------------------------------------------------

TEST(CleanFrameFile, BytesAreTheFileLineByLine) {
  // Each line, the last one included, ends in a single newline, so a missing final newline or a
  // carriage return would fail the comparison.
  std::string expected;
  for (const std::string& line : expected_lines()) expected += line + "\n";
  ASSERT_EQ(expected_lines().size(), 23u);
  EXPECT_EQ(s(clean_frame_xml()), expected);
  EXPECT_STREQ(CLEAN_FRAME_FILE_NAME, "zelkor_clean_frame.xml");
}

TEST(CleanFrameFile, PythonsXmlReaderFindsTheThreeModifiers) {
  // The process id in the name keeps test processes running at the same time from writing to the
  // same file.
  fs::path file = fs::temp_directory_path() / ("zk-clean-frame-" + std::to_string(getpid()) + ".xml");
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before Python opens the file. Binary mode keeps the newlines as they are.
  std::ofstream(file, std::ios::binary) << s(clean_frame_xml());
  // Both paths are quoted in case they contain spaces. Error output joins the normal output, so a
  // Python traceback appears in the failure message.
  std::string command = std::string("python3 \"") + ZK_SOURCE_DIR +
                        "/tests/tools/check_clean_frame_xml.py\" \"" + file.string() + "\" 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe)) output += buffer;
  // Waits for the script to end and gives its status, where 0 is success. The output has been read
  // to its end by then, so the script cannot be stuck on a full pipe.
  int status = pclose(pipe);
  fs::remove(file);
  EXPECT_EQ(status, 0) << output;
  // Asks for the script's closing sentence as well as the status, so a run that checked nothing
  // would not pass.
  EXPECT_NE(output.find("reads as three modifiers with their parameters"), std::string::npos) << output;
}

TEST(CleanFrameFile, EachModeSetsItsModifierUnderItsLabel) {
  struct Case {
    CleanFrameMode mode;
    const char* modifier;
    const char* label;
  } cases[] = {
      {CleanFrameMode::Both, "zelkor_ndv_both", "Depth of field + vignette"},
      {CleanFrameMode::DofOnly, "zelkor_ndv_no_dof", "Depth of field only"},
      {CleanFrameMode::VignetteOnly, "zelkor_ndv_no_vignette", "Vignette only"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(clean_frame_mode_info(c.mode).modifier, c.modifier);
    EXPECT_STREQ(clean_frame_mode_info(c.mode).label, c.label);
    // Every modifier a mode sets is defined by the file.
    EXPECT_NE(s(clean_frame_xml()).find(std::string("name=\"") + c.modifier + "\""), std::string::npos);
  }
}

// [SECTION] The data-file entry ----------------------------------------------------------------

TEST(DataFileEntry, PathAtZeroTypeAt144TheRestZero) {
  alignas(16) u8 raw[256];
  // Fills the entry with a value that is not expected anywhere, so a byte the function forgets to
  // write shows up as 0xAB instead of passing for zero.
  std::memset(raw, 0xAB, sizeof(raw));
  auto* entry = reinterpret_cast<game::DataFileEntry*>(raw);
  fill_data_file_entry(*entry, "memory:$1536,0:zelkor_clean_frame.xml");
  std::string path = "memory:$1536,0:zelkor_clean_frame.xml";
  for (usize i = 0; i < 256; ++i) {
    // The type is a 32-bit 25 stored low byte first: byte 144 is 25 and bytes 145 to 147 are zero
    // like the rest.
    u8 want = i < path.size() ? u8(path[i]) : 0;
    if (i == 144) want = 25;
    EXPECT_EQ(raw[i], want) << "byte " << i;
  }
  // The longest path keeps its NUL at 127.
  std::string longest(127, 'p');
  // Written over the first entry, not a new buffer. The 127 characters take bytes 0 to 126 and
  // leave byte 127 for the NUL.
  fill_data_file_entry(*entry, Str(longest.data(), longest.size()));
  EXPECT_EQ(raw[126], 'p');
  EXPECT_EQ(raw[127], 0);
  EXPECT_EQ(raw[144], 25);
}

TEST_F(CleanFrame, TheGameGetsTheFileFromMemoryAndAnAlignedEntry) {
  Str xml = clean_frame_xml();
  // Calls the registration directly, without settings or a task, to look at what the game
  // receives. The caller owns the result and gives it back itself further down.
  Result<ModifierFile> file = register_modifier_file(CLEAN_FRAME_FILE_NAME, xml.data(), xml.size());
  ASSERT_TRUE(file.is_ok()) << s(file.error().log_text());
  // The buffer named is the library's own constant, in place, exactly.
  EXPECT_EQ(g_tc.named_at, static_cast<const void*>(xml.data()));
  EXPECT_EQ(g_tc.named_bytes, s(xml));
  EXPECT_EQ(g_tc.named_name, "zelkor_clean_frame.xml");
  std::string path = "memory:$" + std::to_string(xml.size()) + ",0:zelkor_clean_frame.xml";
  EXPECT_EQ(g_tc.accepted_paths, std::vector<std::string>{path});
  EXPECT_EQ(s(file.value().path), path);
  // The entry the game loaded: aligned, the path at 0, the type 25 at 144.
  EXPECT_EQ(g_tc.entry_address % 16, 0u);
  EXPECT_EQ(g_tc.entry_address, u64(file.value().entry));
  ASSERT_EQ(g_tc.entry_bytes.size(), 256u);
  // Built from a C string, so it stops at the first NUL and compares the path without the zeros
  // behind it.
  EXPECT_EQ(std::string(g_tc.entry_bytes.c_str()), path);
  u32 type;
  std::memcpy(&type, g_tc.entry_bytes.data() + 144, 4);
  EXPECT_EQ(type, 25u);
  EXPECT_TRUE(unregister_modifier_file(file.value()));
  EXPECT_TRUE(g_tc.loaded.empty());
  EXPECT_EQ(file.value().entry, nullptr);
}

TEST_F(CleanFrame, RegistrationErrors) {
  struct Case {
    const char* what;
    std::string name;
    // Prepares the fake game for the case. In the bad UTF-8 path the byte C3 calls for a
    // continuation byte but is followed by "(". The fakes that fill with 'p' write no NUL, so the
    // accepted 127-byte path relies on the registration clearing its buffer beforehand.
    std::function<void()> game;
    const char* error;  // log text; empty: registered
    // Whether the path gets as far as the loader's check. The 65-byte name must fail before that
    // by its own limit: its path would be 12 + 65 = 77 bytes, well within the 127 allowed for
    // paths.
    bool reaches_loader;
  } cases[] = {
      {"a 64-byte name", std::string(64, 'n'), [] {}, "", true},
      {"a 65-byte name", std::string(65, 'n'), [] {}, "invalid argument: the name is at most 64 bytes",
       false},
      {"a path that is not UTF-8", "f.xml",
       [] { g_tc.name_path = [](char* out, u32) { std::strcpy(out, "memory:\xC3(:f.xml"); }; },
       "invalid argument: the name isn't UTF-8", false},
      {"a 127-byte path", "f.xml",
       [] { g_tc.name_path = [](char* out, u32) { std::memset(out, 'p', 127); }; }, "", true},
      {"a 128-byte path", "f.xml",
       [] { g_tc.name_path = [](char* out, u32) { std::memset(out, 'p', 128); }; },
       "invalid argument: the path is at most 127 bytes, without NULs", false},
      {"no NUL in the whole buffer", "f.xml",
       [] { g_tc.name_path = [](char* out, u32 size) { std::memset(out, 'p', size); }; },
       "invalid argument: the path is at most 127 bytes, without NULs", false},
      {"no loader", "f.xml", [] { g_tc.has_loader = false; }, "nothing found", false},
      {"the path refused", "f.xml", [] { g_tc.accepts = false; }, "nothing found", true},
      {"the entry refused", "f.xml", [] { g_tc.loads = false; }, "nothing found", true},
  };
  for (const Case& c : cases) {
    // Resets the fake between cases without a new fixture, which is enough because the
    // registration is called directly and leaves nothing in the mod's state.
    g_tc = FakeTimecycle();
    c.game();
    Result<ModifierFile> file = register_modifier_file(Str(c.name.data(), c.name.size()), "x", 1);
    if (*c.error) {
      ASSERT_FALSE(file.is_ok()) << c.what;
      EXPECT_EQ(s(file.error().log_text()), c.error) << c.what;
      // A failed registration must not leave an entry with the game, since the caller gets no
      // record with which to take it back.
      EXPECT_TRUE(g_tc.loaded.empty()) << c.what;
    } else {
      ASSERT_TRUE(file.is_ok()) << c.what << ": " << s(file.error().log_text());
      EXPECT_EQ(g_tc.loaded.size(), 1u) << c.what;
      unregister_modifier_file(file.value());
    }
    EXPECT_EQ(!g_tc.accepted_paths.empty(), c.reaches_loader) << c.what;
  }
}

// [SECTION] Apply, toggle and the re-apply task ---------------------------------------------------

TEST_F(CleanFrame, ToggleOnAndOffWithTheirNoticesAndTheSavedSetting) {
  toggle(1000);
  // The order matters: the file has to be loaded before its modifier can be found and set, and the
  // strength applies to the modifier just set.
  EXPECT_EQ(g_tc.calls, strings({"load", "SET zelkor_ndv_both", "STRENGTH 1.000"}));
  EXPECT_EQ(g_notices, strings({"Clean frame on: Depth of field + vignette"}));
  EXPECT_NE(settings_file().find("clean_frame = \"true\""), std::string::npos) << settings_file();
  CleanFrameState on = clean_frame();
  EXPECT_TRUE(on.applied);
  ASSERT_TRUE(on.task.has());
  EXPECT_TRUE(shared_->scheduler.is_pending(*on.task));
  EXPECT_EQ(cell_.reference_count(), 2u);  // the task holds the state too

  g_tc.calls.clear();
  toggle(2000);
  // Switching off makes a single game call. The entry stays loaded, so switching on again later
  // needs no new registration.
  EXPECT_EQ(g_tc.calls, strings({"CLEAR"}));
  EXPECT_EQ(g_notices.back(), "Clean frame off: game default");
  EXPECT_NE(settings_file().find("clean_frame = \"false\""), std::string::npos) << settings_file();
  CleanFrameState off = clean_frame();
  EXPECT_FALSE(off.applied);
  EXPECT_FALSE(off.task.has());
  EXPECT_EQ(shared_->scheduler.pending_count(), 0u);
  EXPECT_EQ(cell_.reference_count(), 1u);
  // The file stays registered until unload.
  EXPECT_TRUE(off.file.has());
  EXPECT_EQ(g_tc.loaded.size(), 1u);
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

TEST_F(CleanFrame, OnOffOnRegistersTheFileOnce) {
  toggle(1000);
  toggle(2000);
  g_tc.calls.clear();
  toggle(3000);
  EXPECT_EQ(g_tc.calls, strings({"SET zelkor_ndv_both", "STRENGTH 1.000"}));
  // The accepted paths are not cleared between the toggles, so one entry covers all three of them.
  EXPECT_EQ(g_tc.accepted_paths.size(), 1u);
  EXPECT_EQ(g_tc.loaded.size(), 1u);
  EXPECT_EQ(shared_->scheduler.pending_count(), 1u);
}

TEST_F(CleanFrame, ChangingTheModeWhileOnSetsTheNewModifierWithoutAClear) {
  set_on(true);
  apply(1000);
  // The task's id is kept to show that later applications go on with the same task instead of
  // scheduling another beside it.
  u64 task = *clean_frame().task;
  struct Step {
    CleanFrameMode mode;
    const char* set;
  } steps[] = {
      {CleanFrameMode::DofOnly, "SET zelkor_ndv_no_dof"},
      {CleanFrameMode::VignetteOnly, "SET zelkor_ndv_no_vignette"},
      {CleanFrameMode::Both, "SET zelkor_ndv_both"},
  };
  for (const Step& step : steps) {
    g_tc.calls.clear();
    set_on(true, step.mode);
    apply(2000);
    // No CLEAR in between: setting a modifier replaces the one before, and the strength is set
    // again with each application.
    EXPECT_EQ(g_tc.calls, strings({step.set, "STRENGTH 1.000"}));
  }
  // Still the one task, and the re-apply follows the mode.
  EXPECT_EQ(*clean_frame().task, task);
  EXPECT_EQ(shared_->scheduler.pending_count(), 1u);
  set_on(true, CleanFrameMode::DofOnly);
  // Due at 6000, five seconds after the first application at 1000; the applications at 2000 have
  // not moved the beat. The task sets the modifier alone, without its strength.
  EXPECT_EQ(tick(6000), strings({"SET zelkor_ndv_no_dof"}));
}

TEST_F(CleanFrame, TheTaskSetsTheModifierAgainEveryFiveSeconds) {
  set_on(true);
  apply(1000);
  // The run at 16050 was due at 16000, and the next one stays at 21000 rather than moving to
  // 21050. After the stall whole periods have been missed, so they are not made up: the run at
  // 60000 starts a new beat, with 65000 next and not 61000.
  struct Tick {
    u64 now;
    bool sets;
  } ticks[] = {
      {1016, false}, {5999, false}, {6000, true},   // first 5 s after the application
      {6016, false}, {10999, false}, {11000, true},  // then every 5 s
      {16050, true},                                 // a late frame...
      {20999, false}, {21000, true},                 // ...keeps the beat
      {60000, true},                                 // after a stall: once,
      {60016, false}, {64999, false}, {65000, true},  // then 5 s on
  };
  for (const Tick& t : ticks)
    EXPECT_EQ(tick(t.now), t.sets ? strings({"SET zelkor_ndv_both"}) : strings({})) << t.now;
  // Turned off behind the task's back (as a settings change would before
  // its application): the task ends at its next run, untouched game.
  set_on(false);
  EXPECT_TRUE(tick(70000).empty());
  EXPECT_FALSE(clean_frame().task.has());
  EXPECT_EQ(shared_->scheduler.pending_count(), 0u);
  // The ended task has let go of its reference to the state, leaving the fixture's own.
  EXPECT_EQ(cell_.reference_count(), 1u);
}

TEST_F(CleanFrame, ErrorsAreLoggedOncePerApplicationAndTheSettingStaysOn) {
  const char* const not_found = "zelkor: photo-screenshot: clean frame: nothing found";
  struct Case {
    const char* what;
    std::function<void()> game;
    const char* line;
    // The two lists differ where the file was registered before the error: it is kept, so the
    // second application does not load it again. A refused entry leaves no registration behind,
    // hence "load" both times, and a refused path never gets to the load.
    std::vector<std::string> first, again;  // game calls of two applications
  } cases[] = {
      {"the path refused", [] { g_tc.accepts = false; }, not_found, {}, {}},
      {"the entry refused", [] { g_tc.loads = false; }, not_found, {"load"}, {"load"}},
      // Registered once; the modifier is looked up at each application.
      {"no such modifier", [] { g_tc.modifiers.erase("zelkor_ndv_both"); }, not_found, {"load"}, {}},
      {"no modifier table", [this] { image_.put<u64>(game::TIMECYCLE_MODIFIER_TABLE, 0); }, not_found,
       {"load"}, {}},
      {"SET_TIMECYCLE_MODIFIER missing",
       [this] { std::memset(image_.base() + game::SET_TIMECYCLE_MODIFIER.handler, 0, 16); },
       "zelkor: photo-screenshot: clean frame: not supported in this build yet: "
       "SET_TIMECYCLE_MODIFIER",
       {"load"}, {}},
  };
  for (const Case& c : cases) {
    fresh();
    // Follows fresh(), because SetUp restores the fake game and would undo the fault. Closures
    // that use image_ stay valid, as fresh() renews the contents of the same fixture object.
    c.game();
    toggle(1000);
    EXPECT_EQ(g_tc.calls, c.first) << c.what;
    std::vector<std::string> lines = fake_host::take_debug_lines();
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.back(), c.line) << c.what;
    // Other lines may come before it, but this one appears a single time, even though one toggle
    // passes through several steps.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1) << c.what;
    EXPECT_EQ(g_notices, strings({"Clean frame on: Depth of field + vignette"})) << c.what;
    CleanFrameState after = clean_frame();
    EXPECT_FALSE(after.applied) << c.what;
    EXPECT_FALSE(after.task.has()) << c.what;
    // The setting records what the player asked for and applied records what the game has, so an
    // error changes the second and not the first.
    EXPECT_TRUE(cell_.borrow()->settings.clean_frame) << c.what;
    // The next application tries again, and says so again.
    g_tc.calls.clear();
    apply(2000);
    EXPECT_EQ(g_tc.calls, c.again) << c.what;
    EXPECT_EQ(fake_host::take_debug_lines(), strings({c.line})) << c.what;
  }
}

TEST_F(CleanFrame, AMissingStrengthNativeIsLoggedAndTheModifierStaysSet) {
  // Zeroes the start of the handler, so that this native counts as missing while the one that sets
  // the modifier still works.
  std::memset(image_.base() + game::SET_TIMECYCLE_MODIFIER_STRENGTH.handler, 0, 16);
  set_on(true);
  apply(1000);
  EXPECT_EQ(g_tc.calls, strings({"load", "SET zelkor_ndv_both"}));
  std::vector<std::string> lines = fake_host::take_debug_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "zelkor: photo-screenshot: clean frame: not supported in this build yet: "
            "SET_TIMECYCLE_MODIFIER_STRENGTH");
  // The modifier has been set by then, so it counts as applied: the task must go on renewing it,
  // and switching off must clear it.
  EXPECT_TRUE(clean_frame().applied);
  EXPECT_TRUE(clean_frame().task.has());
}

TEST_F(CleanFrame, AGameBuildThatDiffersIsNeverCalled) {
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* guard_line;
  } cases[] = {
      {"other code at a place",
       [this] { image_.base()[game::DATA_FILE_LOAD.offset + 3] ^= 0xFF; },
       "zelkor: game: data-file load at +0x1c0e7e0 does not match this game build; clean frame off"},
      {"nothing at a place",
       [this] { std::memset(image_.base() + game::STRING_HASH.offset, 0, 20); },
       "zelkor: game: string hash at +0x12b6f40 cannot be read; clean frame off"},
  };
  const char* const off =
      "zelkor: photo-screenshot: clean frame: not supported in this build yet: the game's "
      "timecycle modifiers";
  for (const Case& c : cases) {
    fresh();
    c.change();
    toggle(1000);
    EXPECT_TRUE(g_tc.calls.empty()) << c.what;
    // Not even the path function has been called, although its own place is intact: one place that
    // differs rules out the whole set.
    EXPECT_TRUE(g_tc.named_name.empty()) << c.what;
    EXPECT_EQ(fake_host::take_debug_lines(), strings({c.guard_line, off})) << c.what;
    EXPECT_EQ(g_notices, strings({"Clean frame on: Depth of field + vignette"})) << c.what;
    // The check is made once: later applications only say the clean frame is off.
    apply(2000);
    EXPECT_EQ(fake_host::take_debug_lines(), strings({off})) << c.what;
    // Off needs no profile place: nothing was applied, so nothing is cleared.
    toggle(3000);
    EXPECT_TRUE(g_tc.calls.empty()) << c.what;
    EXPECT_EQ(g_notices.back(), "Clean frame off: game default") << c.what;
  }
}

TEST_F(CleanFrame, WithTheOldModInstalledNothingHappens) {
  with_state([](ModState& s) { s.old_clean_frame_mod = true; });
  // Tried in each way the clean frame can be reached: the toggle, an application with the setting
  // on, and the release at unload.
  toggle(1000);
  set_on(true);
  apply(1000);
  release();
  EXPECT_TRUE(g_tc.calls.empty());
  EXPECT_TRUE(g_tc.named_name.empty());
  EXPECT_TRUE(g_notices.empty());
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
  EXPECT_FALSE(fs::exists(game_ / "mods" / "zelkor_better_pictavo.toml"));
  EXPECT_EQ(shared_->scheduler.pending_count(), 0u);
  // Installed while the clean frame was on (a state the start cannot leave,
  // but the menu's application may meet): the modifier is taken back.
  with_state([](ModState& s) { s.old_clean_frame_mod = false; });
  // The setting is still on from above, so with the old mod gone this applies the modifier and
  // starts the task that the next application has to undo.
  apply(2000);
  with_state([](ModState& s) { s.old_clean_frame_mod = true; });
  g_tc.calls.clear();
  apply(3000);
  EXPECT_EQ(g_tc.calls, strings({"CLEAR"}));
  EXPECT_EQ(shared_->scheduler.pending_count(), 0u);
}

// [SECTION] Unload -----------------------------------------------------------------------------------

TEST_F(CleanFrame, UnloadClearsTheModifierAndHandsTheEntryBack) {
  set_on(true);
  apply(1000);
  // at() throws when nothing was loaded, so a failed application shows up here and not as a bad
  // read.
  game::DataFileEntry* entry = g_tc.loaded.at(0);
  g_tc.calls.clear();
  release();
  // The modifier is cleared before its file is handed back, so the game is not left using a
  // modifier whose definition has gone.
  EXPECT_EQ(g_tc.calls, strings({"CLEAR", "unload"}));
  EXPECT_TRUE(g_tc.loaded.empty());
  EXPECT_NE(entry, nullptr);
  CleanFrameState after = clean_frame();
  EXPECT_FALSE(after.applied);
  EXPECT_FALSE(after.task.has());
  EXPECT_FALSE(after.file.has());
  EXPECT_EQ(shared_->scheduler.pending_count(), 0u);
  EXPECT_EQ(cell_.reference_count(), 1u);
  // Nothing is left to give back.
  g_tc.calls.clear();
  // A second release finds no applied modifier, task or file, so it must make no call; a second
  // unload would hand back an entry the game no longer holds.
  release();
  EXPECT_TRUE(g_tc.calls.empty());
  EXPECT_TRUE(fake_host::take_debug_lines().empty());
}

TEST_F(CleanFrame, UnloadWhileOffStillHandsTheEntryBack) {
  toggle(1000);
  toggle(2000);
  g_tc.calls.clear();
  release();
  // No CLEAR this time, because the second toggle has already taken the modifier off; the file's
  // registration outlives that.
  EXPECT_EQ(g_tc.calls, strings({"unload"}));
  EXPECT_TRUE(g_tc.loaded.empty());
}

TEST_F(CleanFrame, AnEntryTheGameCannotTakeBackIsLeftToIt) {
  set_on(true);
  apply(1000);
  // Noted before the release, which forgets the file without freeing it. The test needs the
  // address to free the block itself at the end.
  void* block = cell_.borrow()->clean_frame.file->block;
  // Without a loader the entry cannot be handed back. Freeing its memory anyway would leave the
  // game with a pointer to freed memory, so the block has to stay.
  g_tc.has_loader = false;
  g_tc.calls.clear();
  release();
  EXPECT_EQ(g_tc.calls, strings({"CLEAR"}));
  EXPECT_EQ(fake_host::take_debug_lines(),
            strings({"zelkor: photo-screenshot: clean frame: the game's data-file loader is gone; "
                     "the modifier file stays with the game"}));
  EXPECT_FALSE(clean_frame().file.has());
  // The game still holds the entry, and it is still there to be read.
  ASSERT_EQ(g_tc.loaded.size(), 1u);
  // Reads through the pointer the game kept, which works because the release left the block
  // allocated.
  EXPECT_EQ(std::string(g_tc.loaded[0]->path).rfind("memory:$", 0), 0u);
  // Drops the fake's pointer before the memory behind it is freed.
  g_tc.loaded.clear();
  mem_free(block);
}
