#include "zelkor-rt/engine/keyboard.h"

#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/win32.h"
#include "zelkor-rt/sys/windows_constants.h"

namespace zelkor {

namespace {

constexpr usize KEY_STATE_COPIES = 4;

ZK_PER_LOAD PerLoadSeams<KeyboardSeams> g_seams;

u32 read_counter(const volatile u32* counter) {
  const KeyboardSeams& seams = keyboard_seams();
  return seams.read_key_counter(seams.context, counter);
}

u32 read_counter_as_is(void*, const volatile u32* counter) { return *counter; }

// The left variant of a modifier's key code; the right one follows it.
u8 left_variant(u8 code) {
  return code == KEY_SHIFT ? win::VK_LSHIFT : code == KEY_CTRL ? win::VK_LCONTROL
       : code == KEY_ALT   ? win::VK_LMENU  : 0;
}

bool byte_down(const KeySnapshot& keys, u8 vk) { return (keys.keys[vk] & 0x80) != 0; }

// One call per wanted key: under Wine each costs microseconds, so a frame
// reads only what its readers look at.
void snapshot_async(const WindowsTable& table, const KeySet& wanted, KeySnapshot& out) {
  for (u32 word = 0; word < 4; ++word) {
    u64 bits = wanted.words[word];
    while (bits != 0) {
      u32 vk = word * 64 + u32(__builtin_ctzll(bits));
      bits &= bits - 1;
      if (vk < 8 || vk > 254) continue;
      if (table.GetAsyncKeyState(i32(vk)) & 0x8000) out.keys[vk] = 0x80;
    }
  }
}

// The game keeps two arrays and flips a counter; a copy counts when the
// counter reads the same before and after it.
void snapshot_game_buffer(u64 arrays_address, u64 counter_address, KeySnapshot& out) {
  const volatile u8* arrays = reinterpret_cast<const volatile u8*>(arrays_address);
  const volatile u32* counter = reinterpret_cast<const volatile u32*>(counter_address);
  u8 copy[512];
  u32 after = 0;
  for (usize attempt = 0; attempt < KEY_STATE_COPIES; ++attempt) {
    u32 before = read_counter(counter);
    for (usize i = 0; i < sizeof(copy); ++i) copy[i] = arrays[i];
    after = read_counter(counter);
    if (before == after) break;
  }
  mem_copy(out.keys, copy + (after & 1) * 256, 256);
}

}  // namespace

KeySet KeySet::every_key() {
  KeySet set{};
  for (u32 vk = 8; vk <= 254; ++vk) set.add(u8(vk));
  return set;
}

usize KeySet::count() const {
  // Not __builtin_popcountll: without -mpopcnt it is a libgcc call.
  usize n = 0;
  for (u64 w : words)
    for (; w != 0; w &= w - 1) ++n;
  return n;
}

void add_key_code(KeySet& set, u8 code) {
  u8 vk = key_vk(code);
  if (vk == 0) return;
  set.add(vk);
  u8 left = left_variant(code);
  if (left != 0) {
    set.add(left);
    set.add(u8(left + 1));
  }
}

void add_hotkey(KeySet& set, Hotkey hotkey) {
  add_key_code(set, hotkey.key);
  add_key_code(set, KEY_CTRL);
  add_key_code(set, KEY_SHIFT);
  add_key_code(set, KEY_ALT);
}

KeySnapshot snapshot() { return snapshot(KeySet::every_key()); }

KeySnapshot snapshot(const KeySet& wanted) { return snapshot(wanted, game_is_foreground()); }

KeySnapshot snapshot(const KeySet& wanted, bool game_in_front) {
  KeySnapshot out;
  mem_set(out.keys, 0, sizeof(out.keys));
  if (game_in_front) {
    // In front means the table was there to ask (game_is_foreground).
    if (const WindowsTable* table = windows_table()) snapshot_async(*table, wanted, out);
    return out;
  }
  // Where this build keeps the buffer (none before its places are known).
  u64 arrays = game_place_address(game::KEY_STATE_ARRAYS);
  u64 counter = game_place_address(game::KEY_STATE_COUNTER);
  if (arrays == 0 || counter == 0) return out;
  snapshot_game_buffer(arrays, counter, out);
  return out;
}

bool any_down(const KeySnapshot& keys, const KeySet& set) {
  for (u32 vk = 0; vk < 256; ++vk)
    if (set.has(u8(vk)) && byte_down(keys, u8(vk))) return true;
  return false;
}

bool key_down(const KeySnapshot& keys, u8 code) {
  u8 vk = key_vk(code);
  if (vk == 0) return false;
  if (byte_down(keys, vk)) return true;
  u8 left = left_variant(code);
  return left != 0 && (byte_down(keys, left) || byte_down(keys, u8(left + 1)));
}

bool hotkey_matches(const KeySnapshot& keys, Hotkey hotkey) {
  return key_down(keys, hotkey.key) && key_down(keys, KEY_CTRL) == (hotkey.ctrl != 0) &&
         key_down(keys, KEY_SHIFT) == (hotkey.shift != 0) &&
         key_down(keys, KEY_ALT) == (hotkey.alt != 0);
}

KeyboardSeams default_keyboard_seams() { return {nullptr, read_counter_as_is}; }

KeyboardSeams& keyboard_seams() { return g_seams.get(default_keyboard_seams); }

}  // namespace zelkor
