// Module and export lookup against PE images built in memory, the Windows
// function table, and the keyboard snapshot with the hotkey test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_game.h"
#include "tests/support/fake_host.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/keys.h"
#include "zelkor-rt/sys/win32.h"

using namespace zelkor;
using fake_modules::Damage;
using fake_modules::Export;
using fake_modules::ExportKind;
using fake_modules::Module;
using fake_modules::Process;

namespace {

// The two stubs differ in their answer, so a call shows which export an address belongs to.
int ZK_WINAPI answer_one() { return 1; }
int ZK_WINAPI answer_two() { return 2; }

// The target matters just where a test calls the result; elsewhere the default serves to make the
// name present.
Export fn(const std::string& name, int (ZK_WINAPI* target)() = answer_one) {
  return Export{name, ExportKind::Function, reinterpret_cast<const void*>(target), {}};
}
// The text has the form "module.function" and takes the place of an address in the export.
Export forward(const std::string& name, const std::string& text) {
  return Export{name, ExportKind::Forward, nullptr, text};
}
// The cast fixes the signature, so pass it only addresses of stubs without parameters that return
// int.
int call(void* address) { return reinterpret_cast<int(ZK_WINAPI*)()>(address)(); }

// [SECTION] find_module

TEST(FindModule, MatchesWholeAsciiNamesIgnoringCase) {
  Module k32(u"KERNEL32.DLL", {fn("X")});
  Module user(u"user32.dll", {fn("X")});
  Module odd(u"k\u0165rnel32.dll", {fn("X")});  // low byte of U+0165 is 'e'
  Process process;
  // Added ahead of the real kernel32, so a comparison that cut characters down to their low byte
  // would find this one first and return the wrong base.
  process.add(odd);
  process.add(user);
  process.add(k32);
  process.install();
  struct Case {
    const char* name;
    const void* base;
  } cases[] = {
      {"kernel32.dll", k32.base()}, {"Kernel32.Dll", k32.base()}, {"USER32.DLL", user.base()},
      {"kernel32", nullptr},        {"kernel32.dll ", nullptr},   {"ernel32.dll", nullptr},
      {"", nullptr},                {"gdi32.dll", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(find_module(c.name), c.base) << c.name;
}

TEST(FindModule, TheFirstMatchInMemoryOrderWins) {
  // The names differ in case alone, so both match the query and the order of adding decides.
  Module first(u"dup.dll", {fn("X")});
  Module second(u"DUP.dll", {fn("X")});
  Process process;
  process.add(first);
  process.add(second);
  process.install();
  EXPECT_EQ(find_module("dup.dll"), first.base());
}

TEST(FindModule, WalksAtMost4096Entries) {
  Module target(u"deep.dll", {fn("X")});
  // With 4095 entries in front the module is the 4096th and the last one looked at; with 4096 in
  // front it is one too far.
  for (usize position : {4095u, 4096u}) {  // 0-based place of the module in the list
    Process process;
    // Fillers need a name to be compared but no image, since the walk passes over them.
    for (usize i = 0; i < position; ++i) process.add(u"filler" + std::u16string(1, u'a' + i % 26), nullptr);
    process.add(target);
    process.install();
    EXPECT_EQ(find_module("deep.dll"), position < MODULE_WALK_LIMIT ? target.base() : nullptr)
        << position;
  }
}

TEST(FindModule, NothingWithoutALoaderList) {
  // With the default seams in place of an installed Process there is no list to walk, and the
  // lookup answers null.
  module_seams() = default_module_seams();
  EXPECT_EQ(find_module("kernel32.dll"), nullptr);
}

// [SECTION] find_export

TEST(FindExport, ExactNamesOnly) {
  // One name is a prefix of another and the two have different targets, so a comparison that stops
  // at the shorter length would give the wrong answer and not just a missing one.
  Module m(u"m.dll", {fn("GetEnvironmentVariableW", answer_one), fn("GetEnvironmentVariable", answer_two),
                      fn("Alpha", answer_one)});
  struct Case {
    const char* name;
    int answer;  // 0: not found
  } cases[] = {
      {"GetEnvironmentVariableW", 1}, {"GetEnvironmentVariable", 2}, {"Alpha", 1},
      {"alpha", 0},                   {"Alph", 0},                   {"AlphaBeta", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    void* address = find_export(m.base(), c.name);
    if (c.answer == 0) {
      EXPECT_EQ(address, nullptr) << c.name;
    } else {
      ASSERT_NE(address, nullptr) << c.name;
      EXPECT_EQ(call(address), c.answer) << c.name;
    }
  }
  // The sixth character is a zero byte. A comparison that stops at a zero would take this for
  // "Alpha"; the length of the Str has to count.
  EXPECT_EQ(find_export(m.base(), Str("Alpha\0", 6)), nullptr);
}

TEST(FindExport, BrokenImagesAndEntriesFail) {
  // Each image has one kind of damage around an otherwise good export, so the null result comes
  // from that damage.
  for (Damage damage : {Damage::NoMz, Damage::NoPeSignature, Damage::Pe32Magic,
                        Damage::NoExportDirectory, Damage::NoNames}) {
    Module m(u"m.dll", {fn("F")}, damage);
    EXPECT_EQ(find_export(m.base(), "F"), nullptr) << int(damage);
  }
  // The two bad entries share an image with a good one: they must fail alone and leave "Fine" to
  // be found.
  Module m(u"m.dll", {Export{"Zero", ExportKind::ZeroAddress, nullptr, {}},
                      Export{"Beyond", ExportKind::OrdinalOutOfRange, nullptr, {}}, fn("Fine")});
  EXPECT_EQ(find_export(m.base(), "Zero"), nullptr);
  EXPECT_EQ(find_export(m.base(), "Beyond"), nullptr);
  EXPECT_NE(find_export(m.base(), "Fine"), nullptr);
  EXPECT_EQ(find_export(nullptr, "Fine"), nullptr);
}

TEST(FindExport, ForwardersLeadToTheLoadedModule) {
  // Answers 2, unlike the default stub, so the call below shows that the forwarder led here.
  Module ntdll(u"ntdll.dll", {fn("RtlAllocateHeap", answer_two)});
  Module k32(u"kernel32.dll",
             {forward("HeapAlloc", "NTDLL.RtlAllocateHeap"), forward("ByOrdinal", "NTDLL.#12"),
              forward("NoModule", ".RtlAllocateHeap"), forward("NoFunction", "NTDLL."),
              forward("NoDot", "NTDLLRtlAllocateHeap"), forward("Unloaded", "absent.Function"),
              forward("Missing", "NTDLL.NoSuchFunction"), forward("BadText", "NTDLL.\xFF\xFE"),
              forward("Dotted", "ntdll.dll.RtlAllocateHeap")});
  Process process;
  process.add(k32);
  process.add(ntdll);
  process.install();
  // The forwarder says "NTDLL" while the module is listed as "ntdll.dll", so this also covers the
  // missing extension and the different case.
  void* heap_alloc = find_export(k32.base(), "HeapAlloc");
  ASSERT_NE(heap_alloc, nullptr);
  EXPECT_EQ(heap_alloc, find_export(ntdll.base(), "RtlAllocateHeap"));
  EXPECT_EQ(call(heap_alloc), 2);
  // The module part ends at the first dot: "ntdll" with "dll.RtlAllocateHeap".
  for (const char* name :
       {"ByOrdinal", "NoModule", "NoFunction", "NoDot", "Unloaded", "Missing", "BadText", "Dotted"})
    EXPECT_EQ(find_export(k32.base(), name), nullptr) << name;
}

// m0 forwards to m1, ... to the last, which has the function: five modules
// are followed (depths 0 to 4), a sixth is not.
TEST(FindExport, ForwarderChainsEndAtFiveModules) {
  // Runs up to two modules past the limit. With five, m0 to m4 are visited and m4 has the
  // function; with six it sits in m5, at depth 5, and isn't reached.
  for (usize modules = 1; modules <= 7; ++modules) {
    // Holds pointers, so a Module stays at its address while the vector grows. Declared before the
    // process, it is also destroyed after it.
    std::vector<std::unique_ptr<Module>> chain;
    Process process;
    for (usize i = 0; i < modules; ++i) {
      std::u16string name = u"m" + std::u16string(1, char16_t(u'0' + i)) + u".dll";
      std::string next = "m" + std::to_string(i + 1) + ".Target";
      // Every module but the last forwards to the next, so a found address can come from the last
      // one alone.
      chain.push_back(std::make_unique<Module>(
          name, std::vector<Export>{i + 1 < modules ? forward("Target", next) : fn("Target", answer_two)}));
      process.add(*chain.back());
    }
    process.install();
    void* found = find_export(chain[0]->base(), "Target");
    if (modules <= 5) {
      ASSERT_NE(found, nullptr) << modules;
      EXPECT_EQ(call(found), 2);
    } else {
      EXPECT_EQ(found, nullptr) << modules;
    }
  }
}

TEST(FindExport, AForwarderLoopEnds) {
  // Neither module has the function itself, so there is no right address to find: the lookup must
  // give up and return null.
  Module a(u"a.dll", {forward("F", "b.F")});
  Module b(u"b.dll", {forward("F", "a.F")});
  Process process;
  process.add(a);
  process.add(b);
  process.install();
  EXPECT_EQ(find_export(a.base(), "F"), nullptr);
}

// [SECTION] Windows table

TEST(WindowsTable, BuiltFromKernelbaseKernel32AndUser32) {
  fake_modules::WindowsProcess windows;
  const WindowsTable* table = windows_table();
  ASSERT_NE(table, nullptr);
  // GetCurrentProcessId is only in kernel32: found there after kernelbase.
  EXPECT_EQ(table->GetCurrentProcessId(), 4242u);
  // A changed state shows at once through the same table: the slot is a function that is called,
  // not a stored answer.
  fake_modules::windows_state().current_process_id = 7;
  EXPECT_EQ(table->GetCurrentProcessId(), 7u);
  // A second request returns the same table, and the build count below shows that it was not built
  // again.
  EXPECT_EQ(windows_table(), table);
  EXPECT_EQ(windows_group_builds(WinGroup::System), 1u);
}

TEST(WindowsTable, AllOrNothingAndNeverRebuilt) {
  // These seven functions and the six of the full user32 make up the thirteen slots.
  Module k32(u"kernel32.dll", {fn("VirtualAlloc"), fn("VirtualFree"), fn("VirtualProtect"),
                              fn("FlushInstructionCache"), fn("GetCurrentProcess"),
                              fn("GetCurrentProcessId"), fn("GetEnvironmentVariableW")});
  // Lacks CallWindowProcW and nothing else: one missing function must make the whole table
  // unavailable.
  Module user_missing_one(u"user32.dll", {fn("GetAsyncKeyState"), fn("GetForegroundWindow"),
                                          fn("GetWindowThreadProcessId"), fn("GetWindowLongPtrW"),
                                          fn("SetWindowLongPtrW")});
  Module user_full(u"user32.dll", {fn("GetAsyncKeyState"), fn("GetForegroundWindow"),
                                   fn("GetWindowThreadProcessId"), fn("GetWindowLongPtrW"),
                                   fn("SetWindowLongPtrW"), fn("CallWindowProcW")});
  {
    Process no_user32;
    no_user32.add(k32);
    no_user32.install();
    // Starts a new load, so the lookup below builds from this process and not from an earlier
    // result.
    fake_host::fresh_load();
    EXPECT_EQ(windows_table(), nullptr);
  }
  {
    Process one_missing;
    one_missing.add(k32);
    one_missing.add(user_missing_one);
    one_missing.install();
    fake_host::fresh_load();
    EXPECT_EQ(windows_table(), nullptr);
  }
  Process complete;  // no kernelbase: kernel32 alone serves slots 0 to 6
  complete.add(k32);
  complete.add(user_full);
  complete.install();
  // There was no fresh load since the process with the missing function, so the failed result is
  // kept although a complete set is now installed.
  EXPECT_EQ(windows_table(), nullptr) << "unavailable stays for this mapping";
  // The failed build counts as the one build of this load; asking again did not start a second.
  EXPECT_EQ(windows_group_builds(WinGroup::System), 1u);
  fake_host::fresh_load();
  EXPECT_NE(windows_table(), nullptr);
  // Drops the table built from this test's modules, so that it can't serve a later test.
  fake_host::fresh_load();
}

TEST(WindowsTable, ThreadsAskingAtOnceShareOneBuild) {
  fake_modules::WindowsProcess windows;
  constexpr int THREADS = 8;
  // A starting gate: each thread counts down and then spins until the last has arrived, so the
  // calls to windows_table fall as close together as possible.
  std::atomic<int> waiting{THREADS};
  // One element for each thread, sized beforehand, so the threads write without a lock; they are
  // read after the joins.
  std::vector<const WindowsTable*> seen(THREADS, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i) {
    threads.emplace_back([&, i] {
      --waiting;
      while (waiting.load() > 0) {
      }
      seen[i] = windows_table();
    });
  }
  for (auto& t : threads) t.join();
  for (const WindowsTable* t : seen) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, seen[0]);
  }
  // Equal pointers alone would not rule out a second build into the same place, so the count is
  // checked as well.
  EXPECT_EQ(windows_group_builds(WinGroup::System), 1u);
  EXPECT_EQ(seen[0]->GetCurrentProcessId(), 4242u);
}

// [SECTION] Foreground and snapshot

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    fake_host::install();
    // The library finds the key buffer from the game's base, so this points it at the test's
    // image.
    ZELKOR_LINK.game_base = image_.address(0);
  }
  // Some tests install Churn::read, which must not stay behind for the next test.
  void TearDown() override { keyboard_seams() = default_keyboard_seams(); }
  // Start of two arrays of 256 bytes, one right after the other: key vk of the second is at 256 +
  // vk. The low bit of the counter tells which is current.
  u8* arrays() { return image_.base() + game::KEY_STATE_ARRAYS; }
  void set_counter(u32 value) { image_.put<u32>(game::KEY_STATE_COUNTER, value); }

  fake_game::Image image_;
  fake_modules::WindowsProcess windows_;
};

TEST_F(KeyboardTest, ForegroundNeedsAWindowOfThisProcess) {
  fake_modules::WindowsState& state = fake_modules::windows_state();
  EXPECT_TRUE(game_is_foreground());
  state.window_process_id = 99;
  EXPECT_FALSE(game_is_foreground());
  // Puts the matching process id back, so that the missing window is the one reason for the answer
  // below.
  state.window_process_id = state.current_process_id;
  state.foreground_window = nullptr;
  EXPECT_FALSE(game_is_foreground());
}

TEST_F(KeyboardTest, ForegroundSnapshotAsksForCodes8To254) {
  fake_modules::WindowsState& state = fake_modules::windows_state();
  // Takes both edges of the range: 0x07 and 0xFF lie just outside and must stay up although
  // Windows reports them down, while 0x08 and 0xFE lie just inside.
  for (int vk : {0x01, 0x07, 0x08, 0x41, 0xA5, 0xFE, 0xFF}) state.keys_down[vk] = true;
  arrays()[0x42] = 0x80;  // the game's buffer is not read in the foreground
  KeySnapshot keys = snapshot();
  for (int vk = 0; vk < 256; ++vk) {
    bool want = vk == 0x08 || vk == 0x41 || vk == 0xA5 || vk == 0xFE;
    EXPECT_EQ(keys.keys[vk], want ? 0x80 : 0) << vk;
  }
}

TEST_F(KeyboardTest, BackgroundSnapshotReadsTheArrayTheCounterSelects) {
  fake_modules::windows_state().window_process_id = 99;  // another program is in front
  // Windows reports A down as well. The second snapshot expects A up, which shows that these
  // states are not mixed into the game's.
  fake_modules::windows_state().keys_down[0x41] = true;
  arrays()[0x41] = 0x80;        // array 0: A
  arrays()[256 + 0x5A] = 0x81;  // array 1: Z
  // 6 is even and selects array 0; 7 below is odd and selects array 1.
  set_counter(6);
  KeySnapshot keys = snapshot();
  EXPECT_EQ(keys.keys[0x41], 0x80);
  EXPECT_EQ(keys.keys[0x5A], 0);
  set_counter(7);
  keys = snapshot();
  EXPECT_EQ(keys.keys[0x41], 0);
  // The byte arrives as it is, low bit included, and is not reduced to 0x80.
  EXPECT_EQ(keys.keys[0x5A], 0x81);
}

TEST_F(KeyboardTest, WithoutTheTableTheGameBufferIsRead) {
  // Without modules there is no Windows table to ask. The fresh load is needed too, since a table
  // already built would be kept.
  module_seams() = default_module_seams();
  fake_host::fresh_load();
  arrays()[0x13] = 0x80;
  set_counter(0);
  EXPECT_EQ(snapshot().keys[0x13], 0x80);
}

TEST_F(KeyboardTest, NoGameToReadGivesNoKeys) {
  // With no window in front the snapshot turns to the game's buffer, where a key is down; the
  // empty results below therefore come from the build and base checks.
  fake_modules::windows_state().foreground_window = nullptr;
  arrays()[0x13] = 0x80;
  ZELKOR_LINK.game_timestamp = 0x12345678;  // the buffer's place belongs to one build
  EXPECT_EQ(snapshot().keys[0x13], 0);
  // The supported build is put back, so that the zero base alone is tested next.
  ZELKOR_LINK.game_timestamp = SUPPORTED_GAME_TIMESTAMP;
  ZELKOR_LINK.game_base = 0;
  EXPECT_EQ(snapshot().keys[0x13], 0);
}

// The counter reader stands in for a game thread that flips the buffer
// while the library copies it: the n-th copy sees exactly key 'A' + n down.
struct Churn {
  static inline u8* arrays = nullptr;
  // Counts readings over the whole test run unless reset, so a test sets it to 0 before it takes a
  // snapshot.
  static inline u32 reads = 0;
  static inline u32 stable_after = 0;  // copies that change; 0: every copy changes
  static u32 read(void*, const volatile u32* counter) {
    u32 n = ++reads;
    // Two readings frame a copy, one before and one after: readings 1 and 2 belong to copy 1, 7
    // and 8 to copy 4.
    u32 copy = (n + 1) / 2;
    bool before_copy = n % 2 == 1;
    if (before_copy) {
      // Clears both arrays before a copy, so the one key set in the selected array tells which
      // copy was taken.
      memset(arrays, 0, 512);
      arrays[(*counter & 1) * 256 + 'A' + copy] = 0x80;
      arrays[(1 - (*counter & 1)) * 256 + 'a'] = 0x80;  // the other array: never taken
    }
    // Adding n makes the two readings of a copy differ. From a counter of 2 the fourth copy sees 9
    // and then 10; the even n of the second reading keeps the counter's low bit, so that reading
    // selects the array filled above.
    if (stable_after == 0 || copy <= stable_after) return *counter + n;  // moves every read
    return *counter;
  }
};

TEST_F(KeyboardTest, ACounterChangingDuringEveryCopyUsesTheFourthCopy) {
  fake_modules::windows_state().foreground_window = nullptr;
  Churn::arrays = arrays();
  Churn::reads = 0;
  Churn::stable_after = 0;
  set_counter(2);  // even + 8 reads: the last reading (2 + 8) selects array 0
  keyboard_seams().read_key_counter = Churn::read;
  KeySnapshot keys = snapshot();
  EXPECT_EQ(Churn::reads, 8u) << "four copies, two readings each";
  // The fourth copy set 'A' + 4, which is E. The neighbours A to D and F must be up, or an earlier
  // copy or a mixture was used.
  for (int k = 'A'; k <= 'F'; ++k) EXPECT_EQ(keys.keys[k], k == 'A' + 4 ? 0x80 : 0) << char(k);
  EXPECT_EQ(keys.keys['a'], 0);
}

TEST_F(KeyboardTest, TheFirstSteadyCopyIsTaken) {
  fake_modules::windows_state().foreground_window = nullptr;
  Churn::arrays = arrays();
  Churn::reads = 0;
  Churn::stable_after = 1;  // the first copy changes, the second holds
  // The first copy reads 2 and then 3 and is dropped; the second reads 1 twice and is taken. An
  // odd counter also puts array 1 to use.
  set_counter(1);
  keyboard_seams().read_key_counter = Churn::read;
  KeySnapshot keys = snapshot();
  EXPECT_EQ(Churn::reads, 4u);
  // Copy 2 is marked by 'A' + 2, which is C; B would mean that the changing first copy had been
  // kept.
  EXPECT_EQ(keys.keys['A' + 2], 0x80);
  EXPECT_EQ(keys.keys['A' + 1], 0);
}

// [SECTION] key_down and hotkey_matches

KeySnapshot held(std::initializer_list<int> vks) {
  // Starts with all keys up; the braces zero the array.
  KeySnapshot keys{};
  for (int vk : vks) keys.keys[vk] = 0x80;
  return keys;
}

TEST(KeyDown, ModifiersCountByEitherSide) {
  struct Case {
    std::initializer_list<int> vks;
    // The game's own key code, not the Windows one in vks: the A key is 0x41 for Windows and 30
    // here.
    u8 code;
    bool down;
  } cases[] = {
      {{0x10}, KEY_SHIFT, true}, {{0xA0}, KEY_SHIFT, true}, {{0xA1}, KEY_SHIFT, true},
      {{0x11}, KEY_CTRL, true},  {{0xA2}, KEY_CTRL, true},  {{0xA3}, KEY_CTRL, true},
      {{0x12}, KEY_ALT, true},   {{0xA4}, KEY_ALT, true},   {{0xA5}, KEY_ALT, true},
      {{0xA2}, KEY_SHIFT, false}, {{0xA5}, KEY_CTRL, false}, {{0xA1}, KEY_ALT, false},
      {{0x13}, 6, true},          {{0x7B}, 82, true},        {{0x6A}, 66, true},
      {{0xBE}, 85, true},         {{0x41}, 30, true},        {{0x42}, 30, false},
      {{0xA0}, 0, false},  // variants count only for the three modifiers
  };
  for (const Case& c : cases) EXPECT_EQ(key_down(held(c.vks), c.code), c.down) << int(c.code);
  KeySnapshot low{};
  // All bits but the top one are set, so a test for a nonzero byte would wrongly call the key
  // down.
  low.keys[0x13] = 0x7F;  // only bit 7 means down
  EXPECT_FALSE(key_down(low, 6));
}

TEST(HotkeyMatches, ModifiersMustMatchExactly) {
  // The fields are ctrl, shift, alt and then the key code, so {1, 0, 0, 53} is Ctrl with X.
  const Hotkey pause{0, 0, 0, 6};
  const Hotkey ctrl_x{1, 0, 0, 53};
  const Hotkey alt_f12{0, 0, 1, 82};
  // The key is itself a modifier. Holding it also counts as Ctrl held, so the ctrl flag must be
  // set for the exact match to succeed.
  const Hotkey ctrl_alone{1, 0, 0, KEY_CTRL};
  struct Case {
    Hotkey hotkey;
    std::initializer_list<int> vks;
    bool match;
  } cases[] = {
      {pause, {0x13}, true},
      {pause, {0x13, 0xA4}, false},         // Alt held blocks a hotkey without Alt
      {pause, {0x13, 0xA1}, false},
      {pause, {0x13, 0x11}, false},
      {ctrl_x, {0x58, 0xA3}, true},
      {ctrl_x, {0x58, 0xA2, 0xA0}, false},  // Ctrl+Shift+X held
      {ctrl_x, {0x58}, false},
      {alt_f12, {0x7B, 0xA5}, true},        // right Alt satisfies Alt
      {alt_f12, {0x7B, 0x12}, true},
      {alt_f12, {0x7B}, false},
      {ctrl_alone, {0xA3}, true},
      {ctrl_alone, {0xA3, 0xA4}, false},
  };
  for (const Case& c : cases) {
    // A failure prints the three flags as digits and then the key: Ctrl+X shows as "100 key 53".
    EXPECT_EQ(hotkey_matches(held(c.vks), c.hotkey), c.match)
        << int(c.hotkey.ctrl) << int(c.hotkey.shift) << int(c.hotkey.alt) << " key "
        << int(c.hotkey.key);
  }
}

}  // namespace
