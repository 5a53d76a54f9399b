// The Windows lookup, the keyboard and the file operations on Wine, called
// through the probe DLL (the framework built as for a mod) inside the harness.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/wine_support.h"

using namespace zk_harness;

namespace {

// [SECTION] Probe ------------------------------------------------------------------------
struct Probe {
  // The slots stay null until bind fills them. Each signature here has to match the export of the
  // DLL by hand, because the cast in bind goes through void* and the compiler compares nothing.
  void (*attach)();
  void* (*find_module)(const char*);
  void* (*find_export)(const void*, const char*);
  const void* (*windows_table)();
  u32 (*table_builds)();
  i32 (*game_is_foreground)();
  void (*snapshot)(u8*);
  i32 (*hotkey_matches)(u32);
  i32 (*path_exists)(const char*);
  i32 (*create_folders)(const char*);
  long long (*read_file)(const char*, u64, void*, u64);
  i32 (*write_file_atomic)(const char*, const void*, u64);
  i32 (*game_folder)(char*, u32);
  i32 (*env_var)(const char*, char*, u32);
  i32 (*choose_game_folder_from)(const char*, const char*, char*, u32);
};

// F is deduced from the slot, so the address is cast to that field's own type. The function
// returns void because ASSERT_NE needs that, and a failed one leaves only bind, not its caller.
template <typename F>
void bind(HMODULE module, F& slot, const char* name) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  ASSERT_NE(reinterpret_cast<void*>(slot), nullptr) << name;
}

// One byte per field, with ctrl lowest and key highest: packed(0, 0, 1, 82) is 0x52010000 and
// packed(1, 1, 0, 53) is 0x35000101. Widening to u32 before the shift keeps a key of 128 or more
// out of a signed int's sign bit.
constexpr u32 packed(u8 ctrl, u8 shift, u8 alt, u8 key) {
  return u32(ctrl) | u32(shift) << 8 | u32(alt) << 16 | u32(key) << 24;
}

// GoogleTest builds a new fixture object for each test, so no test sees the Harness or Probe
// object of another. A fatal failure in SetUp skips the test body.
class Win32 : public testing::Test {
 protected:
  void SetUp() override {
    Options options;
    options.dll = exe_dir() + L"\\zelkor_win32_probe.dll";
    // The load has to come first: the module handle that all the bindings look up their names in
    // is taken from the harness afterwards.
    ASSERT_TRUE(harness.load(options)) << harness.error();
    HMODULE m = harness.host().module();
    bind(m, probe.attach, "probe_attach");
    bind(m, probe.find_module, "probe_find_module");
    bind(m, probe.find_export, "probe_find_export");
    bind(m, probe.windows_table, "probe_windows_table");
    bind(m, probe.table_builds, "probe_table_builds");
    bind(m, probe.game_is_foreground, "probe_game_is_foreground");
    bind(m, probe.snapshot, "probe_snapshot");
    bind(m, probe.hotkey_matches, "probe_hotkey_matches");
    bind(m, probe.path_exists, "probe_path_exists");
    bind(m, probe.create_folders, "probe_create_folders");
    bind(m, probe.read_file, "probe_read_file");
    bind(m, probe.write_file_atomic, "probe_write_file_atomic");
    bind(m, probe.game_folder, "probe_game_folder");
    bind(m, probe.env_var, "probe_env_var");
    bind(m, probe.choose_game_folder_from, "probe_choose_game_folder_from");
    // Runs after the last binding and before any test body, so the tests call the other probe
    // functions on an attached DLL.
    probe.attach();
  }

  // Only builds the path and creates nothing. The name may hold backslashes, as in
  // "no\\such\\feed.json", and the folders in it need not exist.
  std::string game_file(const std::string& name) {
    return narrow(harness.host().game_dir()) + "\\" + name;
  }
  // One byte per virtual key code, hence 256. The tests index it with VK_ values or capital
  // letters and expect 0x80 for a held key and 0 for one that is up.
  std::vector<u8> keys() {
    std::vector<u8> out(256);
    probe.snapshot(out.data());
    return out;
  }
  // A negative count becomes "(absent)", so an unset variable can be told from one returned with
  // length 0. The string is built from the count and does not rely on a terminator.
  std::string env(const char* name) {
    char buffer[512];
    i32 n = probe.env_var(name, buffer, sizeof buffer);
    return n < 0 ? std::string("(absent)") : std::string(buffer, size_t(n));
  }

  Harness harness;
  Probe probe{};
};

// [SECTION] Modules and exports ------------------------------------------------------------
TEST_F(Win32, FindsTheLoadedSystemModulesAndTheirExports) {
  // GetModuleHandleW and the lookup under test find modules that are already in the process, so
  // user32 is brought in first.
  ASSERT_NE(LoadLibraryW(L"user32.dll"), nullptr);
  // The probe gets the name in mixed case on purpose, while the wide name goes to Windows for the
  // reference answer. A lookup that compares case exactly would miss some of these modules.
  struct Case {
    const char* module;
    const wchar_t* wide;
    std::vector<const char*> functions;
  } cases[] = {
      {"kernelbase.dll", L"kernelbase.dll", {"GetEnvironmentVariableW", "VirtualAlloc", "CreateFileW"}},
      {"KERNEL32.DLL", L"kernel32.dll",
       {"GetCurrentProcessId", "GetLocalTime", "LoadLibraryW", "GetEnvironmentVariableW",
        // forwarded to ntdll in Wine
        "HeapAlloc", "AcquireSRWLockExclusive", "ReleaseSRWLockExclusive"}},
      {"User32.dll", L"user32.dll", {"GetAsyncKeyState", "GetForegroundWindow", "CallWindowProcW"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    HMODULE real = GetModuleHandleW(c.wide);
    ASSERT_NE(real, nullptr);
    void* base = probe.find_module(c.module);
    EXPECT_EQ(base, reinterpret_cast<void*>(real));
    for (const char* f : c.functions) {
      // GetProcAddress follows forwarders. For a forwarded name the probe must therefore return
      // the final function in the other module, not the address of the forwarder entry in this
      // one.
      void* want = reinterpret_cast<void*>(GetProcAddress(real, f));
      ASSERT_NE(want, nullptr) << f;
      EXPECT_EQ(probe.find_export(base, f), want) << f;
    }
    EXPECT_EQ(probe.find_export(base, "NoSuchFunctionAnywhere"), nullptr);
    // Export names are case-sensitive. In the user32 pass this differs from a name found just
    // above by case alone, so a lookup that folds case for exports as it does for modules would
    // fail here.
    EXPECT_EQ(probe.find_export(base, "getasynckeystate"), nullptr);
  }
  // The module is loaded, yet the name without its extension must not match. GetModuleHandleW is
  // more lenient and adds ".dll" by itself.
  EXPECT_EQ(probe.find_module("kernel32"), nullptr);
  EXPECT_EQ(probe.find_module("no_such_module.dll"), nullptr);
}

TEST_F(Win32, TheWindowsTableHoldsTheRealFunctions) {
  ASSERT_NE(LoadLibraryW(L"user32.dll"), nullptr);
  const void* const* table = static_cast<const void* const*>(probe.windows_table());
  ASSERT_NE(table, nullptr);
  // The order is that of the table's slots: slot i must hold names[i]. A slot added, removed or
  // moved in the table needs the same change here, in the bound of 13, in the split at 7 and in
  // the index 5 used below.
  const char* names[13] = {"VirtualAlloc",        "VirtualFree",
                           "VirtualProtect",      "FlushInstructionCache",
                           "GetCurrentProcess",   "GetCurrentProcessId",
                           "GetEnvironmentVariableW", "GetAsyncKeyState",
                           "GetForegroundWindow", "GetWindowThreadProcessId",
                           "GetWindowLongPtrW",   "SetWindowLongPtrW",
                           "CallWindowProcW"};
  HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  for (int i = 0; i < 13; ++i) {
    void* want;
    // The first seven names come from the kernel modules and the rest from user32. kernelbase is
    // asked before kernel32, and the order matters because the two modules can give different
    // addresses for the same name.
    if (i < 7) {
      want = reinterpret_cast<void*>(GetProcAddress(kernelbase, names[i]));
      if (!want) want = reinterpret_cast<void*>(GetProcAddress(kernel32, names[i]));
    } else {
      want = reinterpret_cast<void*>(GetProcAddress(user32, names[i]));
    }
    EXPECT_EQ(table[i], want) << names[i];
  }
  // Calls one entry through the table, so the test also shows that a slot can be used as a
  // function and not just that its address compares equal.
  auto pid = reinterpret_cast<DWORD (*)()>(const_cast<void*>(table[5]));
  EXPECT_EQ(pid(), GetCurrentProcessId());
}

TEST_F(Win32, ThreadsAskingForTheTableAtOnceShareOneBuild) {
  ASSERT_NE(LoadLibraryW(L"user32.dll"), nullptr);
  constexpr int THREADS = 8;
  // A start gate: each thread counts itself in and spins until the count is 0. Without it the
  // first thread could finish the build before the last one had started, and the race would not be
  // tested.
  std::atomic<int> waiting{THREADS};
  std::vector<const void*> seen(THREADS, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < THREADS; ++i)
    threads.emplace_back([&, i] {
      --waiting;
      while (waiting.load() > 0) {
      }
      // The vector has its full size before the threads start and each thread writes its own
      // element, so no lock is needed. The results are read after all the joins.
      seen[i] = probe.windows_table();
    });
  for (auto& t : threads) t.join();
  for (const void* t : seen) {
    EXPECT_NE(t, nullptr);
    EXPECT_EQ(t, seen[0]);
  }
  // Equal pointers alone would not rule out a second build into the same storage, so the number of
  // builds is checked too.
  EXPECT_EQ(probe.table_builds(), 1u);
}

// [SECTION] Keyboard ------------------------------------------------------------------------
class Keyboard : public Win32 {
 protected:
  // A fatal failure in Win32::SetUp returns from that function only, so it has to be asked for
  // here before going on. Keys are released first because key state sent to the system can outlast
  // the test that sent it.
  void SetUp() override {
    Win32::SetUp();
    if (HasFatalFailure()) return;
    release_test_keys();
    ASSERT_TRUE(window.open(320, 240));
  }
  // GoogleTest runs this after a failed body or a failed SetUp as well, so it undoes everything a
  // test may have left on, whether or not the test got that far.
  void TearDown() override {
    release_test_keys();
    harness.input().set_key_counter_churn(false);
    window.close();
  }
  // Holds the keys (SendInput), checks, releases them in reverse.
  template <typename Check>
  void with_keys(std::initializer_list<u8> vks, Check check) {
    // Keys go down in the order listed, so callers put modifiers before the main key. The checks
    // run between the two settle calls, while all the keys read as held.
    for (u8 vk : vks) send_key(vk, true);
    settle(vks, true);
    check();
    // An initializer_list has no rbegin of its own, so the codes are copied to a vector to walk
    // them backwards.
    std::vector<u8> order(vks);
    for (auto it = order.rbegin(); it != order.rend(); ++it) send_key(*it, false);
    settle(vks, false);
  }
  // Under a loaded machine Wine can take a moment to show sent keys to GetAsyncKeyState;
  // the checks start once every key reads as sent (a bounded wait, then the check fails on
  // its own if Windows never agreed).
  static void settle(std::initializer_list<u8> vks, bool down) {
    // At most 200 passes with 5 ms of sleep, about one second. Messages are pumped on each pass so
    // that the window keeps handling its input during the wait.
    for (int tries = 0; tries < 200; ++tries) {
      GameWindow::pump();
      bool all = true;
      // The 0x8000 bit says the key is down now. The low bits are masked out, since they can be
      // set for a key that is already up again.
      for (u8 vk : vks) all = all && (((GetAsyncKeyState(vk) & 0x8000) != 0) == down);
      if (all) return;
      Sleep(5);
    }
  }
  GameWindow window;
};

// The two sources are made to disagree: F5 is down in Windows only and Q in the game's buffer
// only. The snapshot must show F5 and not Q, which proves which source was read.
TEST_F(Keyboard, InTheForegroundKeysComeFromGetAsyncKeyState) {
  ASSERT_EQ(probe.game_is_foreground(), 1);
  harness.input().set_game_key('Q', true);  // the game's buffer is not read now
  with_keys({VK_F5}, [&] {
    std::vector<u8> k = keys();
    EXPECT_EQ(k[VK_F5], 0x80);
    EXPECT_EQ(k['Q'], 0);
  });
  EXPECT_EQ(keys()[VK_F5], 0) << "released";
}

TEST_F(Keyboard, RightAltSatisfiesAltAndAltBlocksAHotkeyWithoutIt) {
  ASSERT_EQ(probe.game_is_foreground(), 1);
  // These are the hotkey's own key codes, not virtual key codes: 82 is matched while VK_F12 is
  // sent, and 53 below while 'X' is sent. Mixing the two numberings would make the checks
  // meaningless.
  const u8 F12 = 82, PAUSE = 6;
  with_keys({VK_RMENU, VK_F12}, [&] {
    EXPECT_EQ(probe.hotkey_matches(packed(0, 0, 1, F12)), 1) << "Alt+F12 with right Alt";
    EXPECT_EQ(probe.hotkey_matches(packed(0, 0, 0, F12)), 0) << "F12 while Alt is held";
  });
  with_keys({VK_PAUSE}, [&] {
    EXPECT_EQ(probe.hotkey_matches(packed(0, 0, 0, PAUSE)), 1);
    EXPECT_EQ(probe.hotkey_matches(packed(0, 0, 1, PAUSE)), 0);
  });
  // Modifiers have to match exactly in both directions. With Ctrl and Shift held, 0x35000101
  // matches and 0x35000001, which lacks the Shift byte, does not.
  with_keys({VK_LCONTROL, VK_LSHIFT, 'X'}, [&] {
    EXPECT_EQ(probe.hotkey_matches(packed(1, 1, 0, 53)), 1);
    EXPECT_EQ(probe.hotkey_matches(packed(1, 0, 0, 53)), 0) << "Ctrl+X while Ctrl+Shift+X is held";
  });
}

TEST_F(Keyboard, InTheBackgroundKeysComeFromTheGameBuffer) {
  // Hiding the window takes the foreground away from the game; the next line confirms it, since
  // otherwise the test would exercise the other source.
  window.hide();
  ASSERT_EQ(probe.game_is_foreground(), 0);
  harness.input().set_game_key('B', true);
  // F6 really is down here, because settle has seen it through GetAsyncKeyState. A 0 in the
  // snapshot therefore means that the system state was left out, not that the key arrived late.
  with_keys({VK_F6}, [&] {
    std::vector<u8> k = keys();
    EXPECT_EQ(k['B'], 0x80);
    EXPECT_EQ(k[VK_F6], 0) << "a key pressed for another program";
  });
  // The next snapshot has to follow the buffer at once, so a result kept from the call before
  // would fail.
  harness.input().set_game_key('B', false);
  EXPECT_EQ(keys()['B'], 0);
}

TEST_F(Keyboard, ACounterChangingDuringEveryCopyUsesTheFourthCopy) {
  window.hide();
  ASSERT_EQ(probe.game_is_foreground(), 0);
  harness.input().set_key_counter_churn(true, 'A');
  std::vector<u8> k = keys();
  // Taken right after the single snapshot so that the count belongs to it. Eight reads are two for
  // each of four copies, one before and one after, so the retries stop at the fourth although the
  // counter never held still.
  u32 reads = harness.input().key_counter_reads();
  harness.input().set_key_counter_churn(false);
  EXPECT_EQ(reads, 8u);
  // Of the letters A to H only 'A' + 4, which is 'E', may be down. The other seven are checked as
  // well, so a snapshot with more than one of them set fails.
  for (int vk = 'A'; vk <= 'H'; ++vk) EXPECT_EQ(k[vk], vk == 'A' + 4 ? 0x80 : 0) << char(vk);
}

// [SECTION] Files --------------------------------------------------------------------------
TEST_F(Win32, WriteAtomicReplacesThroughATemporaryFile) {
  std::string target = game_file("feed.json");
  ASSERT_EQ(probe.write_file_atomic(target.c_str(), "first", 5), 1);
  EXPECT_EQ(read_file(widen(target)), "first");
  std::string stale = target + ".tmp";
  // Leaves an empty file under the temporary name, as an interrupted write could. The next write
  // must cope with it and leave nothing there. The handle shares nothing, so it is closed before
  // that write.
  HANDLE h = CreateFileW(widen(stale).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The explicit length of 4 keeps the NUL and what follows it; without it the string would end
  // after "a". The bytes are not valid UTF-8 either, so the write has to go by count and change
  // nothing.
  std::string bytes("a\0b\xFF", 4);
  ASSERT_EQ(probe.write_file_atomic(target.c_str(), bytes.data(), bytes.size()), 1);
  EXPECT_EQ(read_file(widen(target)), bytes);
  EXPECT_FALSE(file_exists(widen(stale)));
}

TEST_F(Win32, WriteAtomicIntoAMissingFolderFails) {
  std::string target = game_file("no\\such\\feed.json");
  EXPECT_EQ(probe.write_file_atomic(target.c_str(), "x", 1), 0);
  // The first missing folder is checked, not just the file: a write does not create parents. That
  // is left to create_folders.
  EXPECT_FALSE(file_exists(widen(game_file("no"))));
}

TEST_F(Win32, AFailedTemporaryWriteLeavesTheOldFile) {
  for (WriteMode mode : {WriteMode::Fail, WriteMode::Short}) {
    std::string target = game_file("settings.toml");
    ASSERT_EQ(probe.write_file_atomic(target.c_str(), "old", 3), 1);
    // Set after "old" is written normally and put back to Normal before the checks, so that the
    // failure hits the second write alone and the next pass can write its own "old".
    harness.host().set_write_mode(mode);
    EXPECT_EQ(probe.write_file_atomic(target.c_str(), "new contents", 12), 0);
    harness.host().set_write_mode(WriteMode::Normal);
    EXPECT_EQ(read_file(widen(target)), "old");
    EXPECT_FALSE(file_exists(widen(target + ".tmp")));
  }
}

// MoveFileExW fails while another handle holds the target open. With that
// handle sharing writes, the in-place fallback gets through; without, it
// fails too and the old file stays.
TEST_F(Win32, AMoveOntoAnOpenTargetFallsBackToWritingInPlace) {
  // holder_share is what the open handle lets others do with the file in the meantime; result and
  // after are what the write must return and leave behind under it.
  struct Case {
    DWORD holder_share;
    int result;
    const char* after;
  } cases[] = {
      {FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 1, "new"},
      {FILE_SHARE_READ, 0, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder_share);
    std::string target = game_file("store.txt");
    ASSERT_EQ(probe.write_file_atomic(target.c_str(), "old", 3), 1);
    HANDLE holder = CreateFileW(widen(target).c_str(), GENERIC_READ, c.holder_share, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(probe.write_file_atomic(target.c_str(), "new", 3), c.result);
    // Closed before the contents are read and before the next pass, whose first write of "old"
    // must not meet a handle from this one.
    CloseHandle(holder);
    EXPECT_EQ(read_file(widen(target)), c.after);
    EXPECT_FALSE(file_exists(widen(target + ".tmp")));
  }
}

// Writing in place truncates the target first: when that write then comes up
// short, the old bytes go back. The temporary file's write is WriteFile #1
// where the move is refused by a holder; where folders stand at all three
// temporary names, the in-place write is the first.
TEST_F(Win32, AShortInPlaceWritePutsTheOldBytesBack) {
  struct Case {
    const char* what;
    bool folder_at_temporary;
    // The number of the WriteFile call to cut short, counted from 1.
    u32 in_place_write;
  } cases[] = {{"target held open", false, 2}, {"folder at the temporary path", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = game_file("store.txt");
    ASSERT_EQ(probe.write_file_atomic(target.c_str(), "old contents", 12), 1);
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.folder_at_temporary) {
      for (const char* name : {".tmp", ".1.tmp", ".2.tmp"})
        ASSERT_TRUE(CreateDirectoryW(widen(target + name).c_str(), nullptr));
    } else {
      holder = CreateFileW(widen(target).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    // Just that one write is meant to come up short. Putting the old bytes back happens after it
    // and has to succeed for the test to pass.
    harness.host().set_write_mode(WriteMode::Short, c.in_place_write);
    // The new text has 23 bytes and the old one 12, so a restore that did not also bring the
    // length back could show up as a tail in the comparison below.
    EXPECT_EQ(probe.write_file_atomic(target.c_str(), "new and longer contents", 23), 0);
    harness.host().set_write_mode(WriteMode::Normal);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    // The blocking folders go before the last check, so that anything still found at ".tmp" would
    // be a file left by the write.
    if (c.folder_at_temporary)
      for (const char* name : {".tmp", ".1.tmp", ".2.tmp"}) RemoveDirectoryW(widen(target + name).c_str());
    EXPECT_EQ(read_file(widen(target)), "old contents");
    EXPECT_FALSE(file_exists(widen(target + ".tmp")));
  }
}

// A folder at "{target}.tmp" (where CreateFileW cannot make a file): the
// bytes go to "{target}.1.tmp" and are moved over the target. With every
// write failing or coming up short, that temporary file goes and the target
// keeps its bytes - it was once written in place, emptied and not put back.
TEST_F(Win32, ABlockedTemporaryPathUsesTheNextNameBesideTheTarget) {
  std::string target = game_file("feed.json");
  ASSERT_EQ(probe.write_file_atomic(target.c_str(), "three posts", 11), 1);
  ASSERT_TRUE(CreateDirectoryW(widen(target + ".tmp").c_str(), nullptr));
  for (WriteMode mode : {WriteMode::Fail, WriteMode::Short}) {
    harness.host().set_write_mode(mode);
    EXPECT_EQ(probe.write_file_atomic(target.c_str(), "four posts", 10), 0);
    harness.host().set_write_mode(WriteMode::Normal);
    EXPECT_EQ(read_file(widen(target)), "three posts");
    EXPECT_FALSE(file_exists(widen(target + ".1.tmp")));
  }
  // Writes work again but the folder still stands at ".tmp", so this success has to come by way of
  // the next name.
  ASSERT_EQ(probe.write_file_atomic(target.c_str(), "four posts", 10), 1);
  EXPECT_EQ(read_file(widen(target)), "four posts");
  EXPECT_FALSE(file_exists(widen(target + ".1.tmp")));
  // RemoveDirectoryW succeeds only on a folder that exists and is empty, so this shows both that
  // the folder survived and that nothing was put into it.
  EXPECT_TRUE(RemoveDirectoryW(widen(target + ".tmp").c_str())) << "the folder is left as it was";
}

// A read-only target refuses the move and the in-place write alike: the call
// fails, the old bytes stay and the temporary file is gone.
TEST_F(Win32, AReadOnlyTargetIsLeftUnchanged) {
  std::string target = game_file("readonly.toml");
  ASSERT_EQ(probe.write_file_atomic(target.c_str(), "old", 3), 1);
  // Set after the first write, which has to create the file normally.
  ASSERT_TRUE(SetFileAttributesW(widen(target).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(probe.write_file_atomic(target.c_str(), "new contents", 12), 0);
  DWORD attributes = GetFileAttributesW(widen(target).c_str());
  SetFileAttributesW(widen(target).c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
  // INVALID_FILE_ATTRIBUTES has all bits set, so for a missing file the read-only test on the next
  // line would pass by itself. This check rules that out.
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(read_file(widen(target)), "old");
  EXPECT_FALSE(file_exists(widen(target + ".tmp")));
}

TEST_F(Win32, ReadFileStopsAtTheLimit) {
  std::string target = game_file("big.bin");
  std::string bytes(70000, '\0');
  // i * 31 alone repeats every 256 bytes; adding i / 977 shifts the pattern, so data from a wrong
  // offset is noticed. Bytes 744 and 1000, which are 256 apart, come out as 24 and 25.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 31 + i / 977) & 0xFF);
  ASSERT_EQ(probe.write_file_atomic(target.c_str(), bytes.data(), bytes.size()), 1);
  std::vector<char> out(70000);
  // The limit of 65536 is below both the file and the buffer size of 70000, so the limit is what
  // ends the read. In the next call it is above them, and the whole file comes back.
  EXPECT_EQ(probe.read_file(target.c_str(), 65536, out.data(), out.size()), 65536);
  EXPECT_EQ(std::string(out.data(), 65536), bytes.substr(0, 65536));
  EXPECT_EQ(probe.read_file(target.c_str(), 100000, out.data(), out.size()), 70000);
  // A missing file gives -1, which no byte count can be, so it differs from a file with nothing in
  // it.
  EXPECT_EQ(probe.read_file(game_file("missing.bin").c_str(), 10, out.data(), out.size()), -1);
}

TEST_F(Win32, CreateFoldersBuildsTheChainAndFailsOnAMissingDrive) {
  std::string target = game_file("Pictures\\Shots\\2024");
  EXPECT_EQ(probe.create_folders(target.c_str()), 1);
  DWORD attributes = GetFileAttributesW(widen(target).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(probe.path_exists(target.c_str()), 1);
  // The failure expected below depends on this drive being absent, so the test stops here if the
  // machine has one.
  ASSERT_EQ(GetFileAttributesW(L"Q:\\"), INVALID_FILE_ATTRIBUTES) << "Q: must not exist here";
  EXPECT_EQ(probe.create_folders("Q:\\Pictures\\Shots"), 0);
}

// The GetModuleFileNameW cell re-pointed at a module whose path is longer
// than the 520-unit buffer: Wine cuts it and reports the buffer size.
std::wstring g_long_module_path;
// Copies at most size units and adds the terminator only if there is room. With a path of 600 and
// a size of 520 it fills all 520, writes no terminator and returns 520; a path of 10 returns 10.
// The path is a global because a plain function pointer cannot carry state.
DWORD WINAPI long_module_file_name(HMODULE, LPWSTR buffer, DWORD size) {
  DWORD n = 0;
  for (; n < size && n < g_long_module_path.size(); ++n) buffer[n] = g_long_module_path[n];
  if (n < size) buffer[n] = 0;
  return n;
}

TEST_F(Win32, GameFolderOfAModulePathOf520UnitsIsEmpty) {
  char buffer[1200];
  i32 n = probe.game_folder(buffer, sizeof buffer);
  std::string exe_folder(buffer, size_t(n > 0 ? n : 0));
  // Must stay ahead of back(), which is undefined on the empty string that a count of 0 or less
  // produces.
  ASSERT_GT(n, 3);
  EXPECT_EQ(exe_folder.back(), '\\');
  // The harness names its game executable inside the game folder.
  EXPECT_EQ(widen(exe_folder), harness.host().game_dir() + L"\\");

  // The real answer of GetModuleFileNameW for a long path, through the cell.
  std::wstring deep = L"\\\\?\\" + harness.host().game_dir();
  while (deep.size() < 540) {
    deep += L"\\" + std::wstring(60, L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  std::wstring copy = deep + L"\\copy.dll";
  ASSERT_TRUE(CopyFileW((exe_dir() + L"\\zelkor_win32_probe.dll").c_str(), copy.c_str(), FALSE));
  // Maps the copy without running its DllMain or loading its imports; it is needed only as a
  // module with a long path.
  HMODULE deep_module = LoadLibraryExW(copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(deep_module, nullptr) << GetLastError();
  std::vector<wchar_t> real(2048);
  DWORD real_length = GetModuleFileNameW(deep_module, real.data(), DWORD(real.size()));
  ASSERT_GE(real_length, 520u);
  DWORD cut = GetModuleFileNameW(deep_module, real.data(), 520);
  EXPECT_EQ(cut, 520u) << "Wine reports a cut name with the buffer size";
  FreeLibrary(deep_module);

  g_long_module_path.assign(real.data(), real_length);
  using ModuleNameFn = DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD);
  ModuleNameFn* cell = reinterpret_cast<ModuleNameFn*>(harness.host().link()->get_module_file_name_w);
  // The real pointer is put back straight after the one call and before the check. Nothing in
  // between can return early, so the replacement does not stay in the cell for later calls.
  ModuleNameFn saved = *cell;
  *cell = long_module_file_name;
  n = probe.game_folder(buffer, sizeof buffer);
  *cell = saved;
  // A length equal to the buffer size means the name may be cut, and a folder taken from a cut
  // name would be wrong, so the answer is empty.
  EXPECT_EQ(n, 0);
}

TEST_F(Win32, EnvironmentVariables) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZK_SET", L"caf\u00e9"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZK_EMPTY", L""));
  // The two sides of the limit: 255 characters come back whole, while 256 count as absent instead
  // of being cut. The 512-byte buffer in env is larger than both, so the limit seen is that of the
  // lookup.
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZK_LONG", std::wstring(256, L'v').c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZK_FITS", std::wstring(255, L'v').c_str()));
  SetEnvironmentVariableW(L"ZK_UNSET", nullptr);
  // The single wide character U+00E9 must come back as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(env("ZK_SET"), "caf\xC3\xA9");
  EXPECT_EQ(env("ZK_EMPTY"), "(absent)");
  EXPECT_EQ(env("ZK_LONG"), "(absent)");
  EXPECT_EQ(env("ZK_FITS"), std::string(255, 'v'));
  EXPECT_EQ(env("ZK_UNSET"), "(absent)");
}

// Unsets the variable however the test ends: the mod's own tests read it.
struct UnsetAtEnd {
  // Holds the pointer, not a copy, so the name has to outlive the object; a string literal does.
  const wchar_t* name;
  ~UnsetAtEnd() { SetEnvironmentVariableW(name, nullptr); }
};

TEST_F(Win32, AHotReloadCopyFolderInZelkorGameDirMeansItsParent) {
  // Declared before the variable is first set, so its destructor also runs when an ASSERT below
  // leaves the test early.
  UnsetAtEnd unset{L"ZELKOR_GAME_DIR"};
  char buffer[1024];
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZELKOR_GAME_DIR", L"D:\\Game\\.zelkor-rt-3"));
  // Neither candidate exists: the first one, cleaned.
  i32 n = probe.choose_game_folder_from(nullptr, "Q:\\missing\\", buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)), "D:\\Game");

  // A real folder with mods wins over the executable folder.
  std::string game = game_file("Game");
  ASSERT_EQ(probe.create_folders((game + "\\mods").c_str()), 1);
  // Upper case, a two-digit number and a trailing backslash must all still be recognised:
  // "Game\\.ZELKOR-RT-12\\" becomes "Game". The copy folder itself is not created in this test,
  // only its parent with "mods".
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZELKOR_GAME_DIR", widen(game + "\\.ZELKOR-RT-12\\").c_str()));
  // Unlike "Q:\\missing\\" above, this folder does exist, so the environment variable has to win
  // against a real candidate.
  std::string exe = narrow(exe_dir()) + "\\";
  n = probe.choose_game_folder_from(nullptr, exe.c_str(), buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, size_t(n > 0 ? n : 0)), game);
}

}  // namespace
