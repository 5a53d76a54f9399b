// The tick reads only the keys some reader of its snapshot uses. Over a
// table of bindings, menu states and held keys, every reader sees on that
// snapshot exactly what it sees on a snapshot of every key: press detection,
// the open menu's keys, the keys that keep the game's controls blocked, and
// the opening menu's keyboard word (read whole).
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
    EXPECT_EQ(full_calls, 247u);
    if (c.menu == MenuState::Closed) EXPECT_LE(part_calls, 15u);
    EXPECT_LT(part_calls, full_calls);

    // Press detection.
    for (const Hotkey& h : all_bindings(*rt))
      EXPECT_EQ(hotkey_matches(part, h), hotkey_matches(full, h)) << runtime_test::str(format_key_binding(h));
    // The open menu's keys, with the input memory it has now.
    MenuHost& host = rt->menus->host(0);
    MenuInput a = host.input, b = host.input;
    Vec<u32> from_full, from_part;
    u32 dropped_full = collect_menu_keys(a, full, 0, now, from_full);
    u32 dropped_part = collect_menu_keys(b, part, 0, now, from_part);
    if (c.menu == MenuState::Open) {
      EXPECT_TRUE(from_part == from_full);
      EXPECT_EQ(dropped_part, dropped_full);
    }
    // The keys that keep the game's controls blocked after a menu.
    if (c.menu == MenuState::JustClosed)
      EXPECT_EQ(menu_keys_held(part, host.open_bindings, 0, 0),
                menu_keys_held(full, host.open_bindings, 0, 0));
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

TEST(KeyReads, TheSetsOfEachReader) {
  KeySet set{};
  add_hotkey(set, Hotkey{0, 0, 0, 6});  // Pause
  // Pause, and Ctrl, Shift and Alt with both variants each.
  EXPECT_EQ(set.count(), 10u);
  for (u8 vk : {0x13, 0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}) EXPECT_TRUE(set.has(vk)) << int(vk);
  KeySet menu{};
  add_menu_keys(menu);
  EXPECT_EQ(menu.count(), 86u + 6u + 2u);  // and the path keys Semicolon and Backslash
  KeySet navigation{};
  add_navigation_keys(navigation);
  EXPECT_EQ(navigation.count(), 15u);
  EXPECT_EQ(KeySet::every_key().count(), 247u);
}
