// The tick reads only the keys some reader of its snapshot uses, and while
// the game is in front Ctrl, Shift and Alt only when a hotkey's key is down.
// Over a table of bindings, menu states and held keys, every reader sees on
// the keys in use, and on the tick's own read of them, exactly what it sees
// on a snapshot of every key: press detection, the open menu's keys, the keys
// that keep the game's controls blocked, and the opening menu's keyboard
// word (read whole).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/native/runtime_test_support.h"
#include "tests/support/fake_modules.h"
#include "zelkor-rt/engine/keyboard.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/link.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;
using runtime_test::make;

namespace {

struct Nothing final : Action {
  Status run(ActionContext&) override { return Status::ok(); }
};

struct OnePage final : MenuCallbacks {
  Result<MenuPage> open(MenuContext&) override {
    Vec<MenuRow> rows;
    rows.push(MenuRow::button("Row"));
    MenuPage page = MenuPage::make(1, "Page", static_cast<Vec<MenuRow>&&>(rows));
    page.with_search();
    return page;
  }
  Status on_event(MenuContext&, const MenuEvent&, MenuStack&) override { return Status::ok(); }
};

void declare(Registrar& r) {
  r.register_action("shot", Vec<Hotkey>(), make<Nothing>());
  r.register_action("photo", Vec<Hotkey>(), make<Nothing>());
  r.add_menu(make<OnePage>());
}
const ModDefinition MOD = {{"zelkor-keys-test", "1", "Zelkor Community", "keys"}, 1, declare};

void no_block() {}

enum class MenuState { Closed, Open, JustClosed };

std::vector<Hotkey> all_bindings(const Runtime& rt) {
  std::vector<Hotkey> out;
  for (u32 i = 0; i < rt.registry.size(); ++i)
    for (const Hotkey& h : rt.registry.entry(i).hotkeys) out.push_back(h);
  return out;
}

}  // namespace

TEST(KeyReads, EveryReaderSeesWhatAFullReadShows) {
  struct Case {
    const char* name;
    const char* bindings;  // the [keys] section
    MenuState menu;
    std::initializer_list<u8> held;  // virtual keys down
  } cases[] = {
      {"idle", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::Closed, {}},
      {"a hotkey held", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::Closed, {0x13}},
      {"right Ctrl with its key", "shot = \"Ctrl+F10\"\nphoto = \"Alt+X\"\n", MenuState::Closed, {0xA3, 0x79}},
      {"left Alt only", "shot = \"Ctrl+F10\"\nphoto = \"Alt+X\"\n", MenuState::Closed, {0xA4, 0x58}},
      {"right Shift blocks a plain hotkey", "shot = \"F9\"\nphoto = \"Shift+F9\"\n", MenuState::Closed, {0xA1, 0x78}},
      {"a modifier alone as the hotkey", "shot = \"Ctrl\"\nphoto = \"none\"\n", MenuState::Closed, {0xA2}},
      {"keys nobody reads", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::Closed, {0x51, 0x26, 0x1B}},
      {"typing in an open menu", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::Open, {0xA1, 0x41, 0xBD, 0x6E}},
      {"walking an open menu", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::Open, {0x68, 0x22, 0x0D, 0x60}},
      {"Escape after closing", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::JustClosed, {0x1B}},
      {"the open binding after closing", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::JustClosed, {0x75, 0xA2}},
      {"a typing key after closing", "shot = \"Pause\"\nphoto = \"F7\"\n", MenuState::JustClosed, {0x51}},
      {"modifiers without a hotkey's key", "shot = \"Ctrl+F10\"\nphoto = \"Shift+Alt+X\"\n", MenuState::Closed, {0xA2, 0xA1, 0xA5}},
      {"every modifier with a hotkey's key", "shot = \"Ctrl+F10\"\nphoto = \"Shift+Alt+X\"\n", MenuState::Closed, {0xA3, 0xA0, 0xA4, 0x58}},
      {"a modifier hotkey with another modifier", "shot = \"Alt\"\nphoto = \"none\"\n", MenuState::Closed, {0xA5, 0x10}},
  };
  fake_modules::WindowsProcess windows;
  fake_modules::WindowsState& win = fake_modules::windows_state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string embedded = std::string("[zelkor]\nlog_file = false\n[keys]\nmenu = \"Ctrl+F6\"\n") + c.bindings;
    mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
    mem_copy(ZELKOR_LINK.embedded_config, embedded.data(), embedded.size());
    Runtime* rt = start_runtime(MOD, StartMode::FirstCall, 1);
    ASSERT_NE(rt, nullptr);
    rt->menus->seams.block_game_controls = no_block;
    const u64 now = 10000;
    for (bool& down : win.keys_down) down = false;
    if (c.menu != MenuState::Closed) open_menu(*rt->menus, 0, rt->shared, now - 100);
    if (c.menu == MenuState::JustClosed) open_menu(*rt->menus, 0, rt->shared, now - 50);
    for (u8 vk : c.held) win.keys_down[vk] = true;

    win.async_key_calls = 0;
    KeySnapshot full = snapshot();
    u32 full_calls = win.async_key_calls;
    win.async_key_calls = 0;
    KeySnapshot part = snapshot(keys_in_use(*rt, now));
    u32 part_calls = win.async_key_calls;
    win.async_key_calls = 0;
    KeySnapshot tick{};
    read_keys_in_use(*rt, now, true, tick);
    u32 tick_calls = win.async_key_calls;
    EXPECT_EQ(full_calls, 247u);
    if (c.menu == MenuState::Closed) EXPECT_LE(part_calls, 15u);
    EXPECT_LT(part_calls, full_calls);
    EXPECT_LE(tick_calls, part_calls);
    // With no hotkey's key down, the modifiers are not asked for.
    bool hotkey_key_down = false;
    for (u8 vk : c.held) hotkey_key_down = hotkey_key_down || rt->hotkey_keys.has(vk);
    if (c.menu == MenuState::Closed && !hotkey_key_down)
      EXPECT_EQ(tick_calls, u32(rt->hotkey_keys.count()));

    MenuHost& host = rt->menus->host(0);
    for (const KeySnapshot* read : {&part, &tick}) {
      SCOPED_TRACE(read == &part ? "the keys in use" : "the tick's read");
      // Press detection.
      for (const Hotkey& h : all_bindings(*rt))
        EXPECT_EQ(hotkey_matches(*read, h), hotkey_matches(full, h)) << runtime_test::str(format_key_binding(h));
      // The open menu's keys, with the input memory it has now.
      MenuInput a = host.input, b = host.input;
      Vec<u32> from_full, from_read;
      u32 dropped_full = collect_menu_keys(a, full, 0, now, from_full);
      u32 dropped_read = collect_menu_keys(b, *read, 0, now, from_read);
      if (c.menu == MenuState::Open) {
        EXPECT_TRUE(from_read == from_full);
        EXPECT_EQ(dropped_read, dropped_full);
      }
      // The keys that keep the game's controls blocked after a menu.
      if (c.menu == MenuState::JustClosed)
        EXPECT_EQ(menu_keys_held(*read, host.open_bindings, 0, 0),
                  menu_keys_held(full, host.open_bindings, 0, 0));
    }
    // An opening reads every key: its keyboard word is the full one.
    InputSnapshot opening = read_every_input(*rt->menus->input, now);
    EXPECT_TRUE(mem_equal(opening.keys.keys, full.keys, 256));
    EXPECT_EQ(keyboard_busy(opening.keys.keys), c.held.size() > 0);
    EXPECT_EQ(opening.pad.keyboard_busy, c.held.size() > 0);
    free_object(rt);
  }
  mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
  for (bool& down : win.keys_down) down = false;
  (void)fake_host::take_debug_lines();
}

// Whether the game is in front is asked once per tick, and the keyboard and
// the controllers are both read with that answer; an opening menu's fresh
// snapshot asks once more, for itself.
TEST(KeyReads, ATickAsksOnceWhetherTheGameIsInFront) {
  struct Case {
    const char* name;
    bool in_front;
    std::initializer_list<u8> held;  // virtual keys down
    u32 asks;                        // GetForegroundWindow calls of the tick
    bool menu_opens;
  } cases[] = {
      {"in front, idle", true, {}, 1, false},
      {"in front, a hotkey held", true, {0x13}, 1, false},
      {"behind another program, a hotkey held", false, {0x13}, 1, false},
      {"in front, the menu's binding opens it", true, {0xA2, 0x75}, 2, true},
  };
  fake_modules::WindowsProcess windows;
  fake_modules::WindowsState& win = fake_modules::windows_state();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string embedded =
        "[zelkor]\nlog_file = false\n[keys]\nmenu = \"Ctrl+F6\"\nshot = \"Pause\"\n";
    mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
    mem_copy(ZELKOR_LINK.embedded_config, embedded.data(), embedded.size());
    Runtime* rt = start_runtime(MOD, StartMode::FirstCall, 1);
    ASSERT_NE(rt, nullptr);
    rt->menus->seams.block_game_controls = no_block;
    for (bool& down : win.keys_down) down = false;
    for (u8 vk : c.held) win.keys_down[vk] = true;
    win.window_process_id = c.in_front ? win.current_process_id : win.current_process_id + 1;
    win.foreground_calls = 0;
    win.async_key_calls = 0;
    (void)fake_host::take_debug_lines();
    frame_tick(*rt, 10000, 1);
    EXPECT_EQ(win.foreground_calls, c.asks);
    EXPECT_EQ(rt->frame_input.game_in_front, c.in_front);
    // Windows' keys only while in front: the tick's keys in use, and every
    // key for an opening menu.
    const u32 tick_keys = u32(keys_in_use(*rt, 10000).count());
    if (!c.in_front) EXPECT_EQ(win.async_key_calls, 0u);
    else if (!c.menu_opens) EXPECT_LE(win.async_key_calls, tick_keys);
    else EXPECT_GT(win.async_key_calls, tick_keys);
    bool opened = false;
    for (const std::string& line : fake_host::take_debug_lines())
      opened = opened || line.find("menu opened; ") != std::string::npos;
    EXPECT_EQ(opened, c.menu_opens);
    free_object(rt);
  }
  mem_set(ZELKOR_LINK.embedded_config, 0, EMBEDDED_CONFIG_SIZE);
  for (bool& down : win.keys_down) down = false;
  win.window_process_id = win.current_process_id;
  (void)fake_host::take_debug_lines();
}

TEST(KeyReads, TheSetsOfEachReader) {
  KeySet set{};
  add_hotkey(set, Hotkey{0, 0, 0, 6});  // Pause
  // Pause, and Ctrl, Shift and Alt with both variants each.
  EXPECT_EQ(set.count(), 10u);
  for (u8 vk : {0x13, 0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}) EXPECT_TRUE(set.has(vk)) << int(vk);
  KeySet menu{};
  add_menu_keys(menu);
  EXPECT_EQ(menu.count(), 86u + 6u + 2u);  // and the path keys Semicolon and Backslash
  KeySet every_code{};  // what key_down reads for every key code, and the path keys
  for (u8 code = 0; code < KEY_COUNT; ++code) add_key_code(every_code, code);
  every_code.add(VK_SEMICOLON_KEY);
  every_code.add(VK_BACKSLASH_KEY);
  for (usize w = 0; w < 4; ++w) EXPECT_EQ(menu.words[w], every_code.words[w]) << w;
  KeySet navigation{};
  add_navigation_keys(navigation);
  EXPECT_EQ(navigation.count(), 15u);
  for (u8 vk : {0x25, 0x26, 0x27, 0x28, 0x0D, 0x1B, 0x08, 0x21, 0x22, 0x60, 0x62, 0x64, 0x65, 0x66, 0x68})
    EXPECT_TRUE(navigation.has(vk)) << int(vk);
  EXPECT_EQ(KeySet::every_key().count(), 247u);
}
