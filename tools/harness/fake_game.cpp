// The fake game (fake_game.h): an image at game_base with the import cells,
// natives, notice box, player, pools and sound player at the places of
// game_profile.h, each answered by a recording fake.
//
// Every place sits where the image's build keeps it (game_image.h), each
// function in the code shape of the profile: its first code bytes, then 48 B8
// <imm64 target> FF E0 (mov rax, target; jmp rax); natives with the
// instruction that loads their hash. The image also has PE headers, the code
// referring to each data place and the native registration.
//
// Sections:
//   [SECTION] Image and thunks
//   [SECTION] Natives
//   [SECTION] Notice box
//   [SECTION] Sound player
//   [SECTION] Player, ped and pools
//   [SECTION] Frames and leftovers
// The player's state with its natives and the entities of the pools are
// player.cpp's; the movie store, the game's language, the timecycle and the control
// routines have files of their own (movie_store.cpp, game_language.cpp,
// timecycle.cpp, controllers.cpp); the key-state buffer is the input's
// (keyboard.cpp).
#include "tools/harness/fake_game.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <utility>

#include "tools/harness/services.h"
#include "tools/harness/timecycle.h"

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// Set by install_game_services, and by FakeGame::build for an image of any kind; null again once
// the services are removed. The thunk and native writers below write through it.
u8* g_image = nullptr;
// Passed with g_image to each writer, so install_game_services sets both before its first write.
GameBuild g_build = GameBuild::Supported;

// [SECTION] Image and thunks ------------------------------------------------------
void write_thunk(u32 offset, const u8 (&code)[8], void* target) {
  write_function(g_image, g_build, offset, code, 8, target);
}

}  // namespace

// Lets code outside this unnamed namespace write a thunk. It writes to the image installed at that
// moment, so it may be called only once install_game_services has set g_image.
void write_game_thunk(u32 offset, const u8 (&code)[8], void* target) { write_thunk(offset, code, target); }

GameBuild installed_game_build() { return g_build; }

namespace {

// Memory from here comes from the process heap, so it is given back with HeapFree, as
// remove_game_services does, not with delete.
void* heap_zeroed(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

// [SECTION] Natives ----------------------------------------------------------------
constexpr size_t NATIVE_COUNT = sizeof(game::ALL_NATIVES) / sizeof(game::ALL_NATIVES[0]);

// What the natives answer from. The handlers read it and FakeGame's setters change it; while
// g_natives is null those setters do nothing.
struct NativeState {
  u32 hours = 12, minutes = 0, seconds = 0;
  bool sight_blocked = false;  // GET_SHAPE_TEST_RESULT reports a hit
  // An entry replaces the built-in answer even when its slot list is empty: the native then leaves
  // the caller's result slots alone.
  std::map<u64, std::vector<u64>> programmed;  // by hash: result slots
};
NativeState* g_natives = nullptr;

// Whether `size` bytes at `address` are committed memory this process may write.
bool writable(u64 address, size_t size) {
  MEMORY_BASIC_INFORMATION info{};
  // Address 0 is refused before the query; VirtualQuery returns 0 on failure, which the size
  // comparison turns into false.
  if (address == 0 || VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) != sizeof info) return false;
  const DWORD write = PAGE_READWRITE | PAGE_EXECUTE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_WRITECOPY;
  // The whole range must lie in one region. With a region from 0x10000 of size 0x1000, four bytes
  // at 0x10FFE end at 0x11002, past 0x11000, and are refused.
  u64 region_end = reinterpret_cast<u64>(info.BaseAddress) + info.RegionSize;
  // PAGE_GUARD is a modifier set beside the access bits, so a guarded page would pass the write
  // test alone, and the first touch would raise an exception.
  return info.State == MEM_COMMIT && (info.Protect & write) && !(info.Protect & PAGE_GUARD) &&
         address + size <= region_end;
}

// The probe's result as the game gives it to a call of its shape (the handle
// and four pointers): 2 (ready) and the hit flag through the first pointer;
// a call of another shape gets nothing written.
void shape_test_result(game::NativeCallFrame* frame) {
  // Five arguments are the handle at index 0 and the pointers at 1 to 4; only the pointer at 1 is
  // written through.
  if (frame->argument_count != 5 || !frame->arguments) return;
  if (!writable(frame->arguments[1], 4)) return;
  i32 hit = g_natives->sight_blocked ? 1 : 0;
  std::memcpy(reinterpret_cast<void*>(frame->arguments[1]), &hit, 4);
  // Reached only after the hit flag was written, so a caller that reads 2 here has a valid flag to
  // go with it.
  if (frame->results) frame->results[0] = 2;
}

// The shared body of the native handlers. It copies the arguments, then under the lock records the
// call and picks the results: a programmed answer first, then the clock and timer, then
// player_native. The frame is written after the lock is released.
void on_native(size_t index, game::NativeCallFrame* frame) {
  const game::NativeInfo& info = *game::ALL_NATIVES[index];
  NativeCall call;
  call.name = info.name;
  call.hash = info.hash;
  call.result_count = frame ? frame->result_count : 0;
  call.thread_id = GetCurrentThreadId();
  // A call without a frame is still recorded, with no arguments and a result count of 0, and
  // nothing is answered.
  if (!frame) {
    std::lock_guard<std::mutex> lock(Services::mutex);
    Services::natives.push_back(call);
    return;
  }
  // Caps what is copied from the caller's array: a frame claiming 40 arguments is recorded with
  // its first 32.
  u32 count = frame->argument_count < 32 ? frame->argument_count : 32;
  if (frame->arguments) call.args.assign(frame->arguments, frame->arguments + count);
  std::vector<u64> results;
  {
    // The mutex is a plain std::mutex and stays held through player_native below, so that function
    // must not lock it again.
    std::lock_guard<std::mutex> lock(Services::mutex);
    Services::natives.push_back(call);
    auto it = g_natives->programmed.find(info.hash);
    if (it != g_natives->programmed.end()) {
      results = it->second;
    } else if (info.hash == game::GET_CLOCK_HOURS.hash) {
      results = {g_natives->hours};
    } else if (info.hash == game::GET_CLOCK_MINUTES.hash) {
      results = {g_natives->minutes};
    } else if (info.hash == game::GET_CLOCK_SECONDS.hash) {
      results = {g_natives->seconds};
    } else if (info.hash == game::GET_GAME_TIMER.hash) {
      // Harness time in whole milliseconds, cut to 32 bits: 2,500,999 microseconds gives 2500.
      results = {u32(Services::time_us.load() / 1000)};
    } else {
      player_native(info.hash, call.args, results);
    }
  }
  // At most eight slots are written, and slots beyond the results keep what the caller had in
  // them.
  if (frame->results)
    for (size_t i = 0; i < results.size() && i < 8; ++i) frame->results[i] = results[i];
  // Comes after the general results so that its 2 in slot 0 wins, even over an answer programmed
  // for this hash.
  if (info.hash == game::GET_SHAPE_TEST_RESULT.hash) shape_test_result(frame);
  timecycle_native(info.hash, frame);
}

// A native receives only its frame, which does not say which native was called. One instantiation
// per index of ALL_NATIVES builds that knowledge into the function's address.
template <size_t I>
void WINAPI native_handler(game::NativeCallFrame* frame) {
  on_native(I, frame);
}

template <size_t... I>
void install_natives(std::index_sequence<I...>) {
  // The pack expands in order, so handlers[i] is native_handler<i> and pairs with ALL_NATIVES[i]
  // in the loop below.
  void* handlers[] = {reinterpret_cast<void*>(&native_handler<I>)...};
  for (size_t i = 0; i < sizeof...(I); ++i) write_native(g_image, g_build, *game::ALL_NATIVES[i], handlers[i]);
}

// [SECTION] Notice box ------------------------------------------------------------------
struct NoticeObject {
  char tag[16];
};
// Stays null until set_notice_box first asks for a box, then lives until the services are removed,
// even while the image's cell is null.
NoticeObject* g_notice = nullptr;

// Null gives an empty string, and reading stops after 4096 characters, so text without a
// terminator is cut there.
std::string bounded_text(const char* text) {
  if (!text) return {};
  size_t n = 0;
  while (n < 4096 && text[n]) ++n;
  return std::string(text, n);
}

// The caller has already copied the text into the call, so the lock covers only the move into the
// record.
void record_notice(NoticeCall call) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  Services::notices.push_back(std::move(call));
}

void WINAPI notice_show(void* object, const char* text) {
  // The last field says whether the call came with the current notice object. The extra test of
  // object matters when no box exists: null would equal the null g_notice and count as a match.
  record_notice({NoticeKind::Show, bounded_text(text), 0, 0, object == g_notice && object});
}
void WINAPI notice_show_for(void* object, f32 seconds, const char* text) {
  record_notice({NoticeKind::ShowFor, bounded_text(text), seconds, 0, object == g_notice && object});
}
void WINAPI notice_clear(void* object, u32 what) {
  record_notice({NoticeKind::Clear, {}, 0, what, object == g_notice && object});
}

// [SECTION] Sound player -------------------------------------------------------------------
struct FakeSound {
  u32 set_hash;
  u32 sound_hash;
  // Cleared by remove_sound; sound_in_set then no longer finds the sound, though its hashes stay
  // in place.
  bool present;
};
struct FakeSoundSet {
  u32 hash;
  bool present;
  FakeSound sounds[2];
};
FakeSoundSet* g_sound_set = nullptr;

// The set's own address serves as the handle that sound_in_set compares, so a removed set or
// another hash gives null.
void* WINAPI sound_set_for_hash(u32 hash) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_sound_set && g_sound_set->present && hash == g_sound_set->hash) return g_sound_set;
  return nullptr;
}
// Returns the address of an element inside g_sound_set, which sound_play_frontend later recognises
// by comparing addresses. The set keeps ownership.
void* WINAPI sound_in_set(void* set, u32 hash) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_sound_set || set != g_sound_set) return nullptr;
  for (FakeSound& s : g_sound_set->sounds)
    if (s.present && s.sound_hash == hash) return &s;
  return nullptr;
}
void WINAPI sound_play_frontend(void* sound) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  // A pointer that matches no sound, null included, is still recorded, as {0, 0}. The present flag
  // is not looked at, so a sound removed after its lookup keeps its hashes in the record.
  SoundPlay play{0, 0};
  if (g_sound_set)
    for (FakeSound& s : g_sound_set->sounds)
      if (sound == &s) play = {s.set_hash, s.sound_hash};
  Services::sounds.push_back(play);
}

// [SECTION] Player, ped and pools -------------------------------------------------------------
constexpr u32 POOL_ITEMS = 8;
// player_ped and set_ped_position step through pool 0 with this constant, so it must stay equal to
// the item_size that make_pool gives kind 0.
constexpr u32 PED_ITEM_SIZE = 0x200;
constexpr u32 OTHER_ITEM_SIZE = 0x100;
// Must be below POOL_ITEMS and differ from INVALID_ITEM_INDEX, or the player's ped would fall
// outside the pool or lack the valid bit.
constexpr u32 PLAYER_PED_INDEX = 2;
constexpr u32 POOL_VALID_BIT = 0x1;
constexpr u32 INVALID_ITEM_INDEX = 5;  // its flags lack the valid bit

// The descriptor points into this same struct for its flags and to a separate allocation for its
// items, so a Pool must not be copied or moved once made.
struct Pool {
  game::PoolDescriptor descriptor;
  u8* items;
  u32 flags[POOL_ITEMS];
};
// Indexed by pool kind; kind 0 holds the peds, the player's among them.
Pool* g_pools[game::POOL_KIND_COUNT] = {};
u8* g_player_object = nullptr;

Pool* make_pool(u32 kind) {
  Pool* pool = static_cast<Pool*>(heap_zeroed(sizeof(Pool)));
  u32 item_size = kind == 0 ? PED_ITEM_SIZE : OTHER_ITEM_SIZE;
  pool->items = static_cast<u8*>(heap_zeroed(item_size * POOL_ITEMS));
  for (u32 i = 0; i < POOL_ITEMS; ++i) {
    // Kinds are 0x20 apart and a pool has 8 items, so no two items share a generation. Kind 1,
    // item 2 gives 0x32, and shifted by 17 with the valid bit its flags are 0x640001.
    u32 generation = 0x10 + kind * 0x20 + i;
    pool->flags[i] = (generation << 17) | (i == INVALID_ITEM_INDEX ? 0 : POOL_VALID_BIT);
  }
  pool->descriptor.items = reinterpret_cast<u64>(pool->items);
  pool->descriptor.item_size = item_size;
  pool->descriptor.item_count = POOL_ITEMS;
  pool->descriptor.flags = pool->flags;
  pool->descriptor.mask = POOL_VALID_BIT;
  return pool;
}

// Null before the pools are made and after they are freed, which write_ped relies on to do nothing
// then.
u8* player_ped() { return g_pools[0] ? g_pools[0]->items + PLAYER_PED_INDEX * PED_ITEM_SIZE : nullptr; }

}  // namespace

// Bounds are checked but the valid bit is not, so item 5 has an address here too.
u8* pool_item(u32 kind, u32 index) {
  if (kind >= game::POOL_KIND_COUNT || !g_pools[kind] || index >= POOL_ITEMS) return nullptr;
  return g_pools[kind]->items + u64(index) * g_pools[kind]->descriptor.item_size;
}
// Points at the live flags that the descriptor also exposes: a write through it is seen by whoever
// reads the pool from the image.
u32* pool_flags(u32 kind, u32 index) {
  if (kind >= game::POOL_KIND_COUNT || !g_pools[kind] || index >= POOL_ITEMS) return nullptr;
  return &g_pools[kind]->flags[index];
}
// An unknown or absent kind counts 0 items, so a loop over it does not run.
u32 pool_items(u32 kind) { return kind < game::POOL_KIND_COUNT && g_pools[kind] ? POOL_ITEMS : 0; }
u8* player_ped_item() { return player_ped(); }

// [SECTION] Image and thunks (installation) -----------------------------------------------------
void write_guarded_thunk(const game::GuardedFunction& function, void* target) {
  write_thunk(function.offset, function.code, target);
}

// Fills a full image. The order matters: g_image and g_build come before the first thunk, and the
// pools before the player object, which stores a pointer into pool 0.
bool install_game_services(u8* image, GameBuild build) {
  g_image = image;
  g_build = build;
  write_image_headers(image, build);
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    // These cells get the real kernel32 functions, so calls through them reach the system and not
    // a recording fake.
    void* fn = reinterpret_cast<void*>(GetProcAddress(kernel32, cell.function()));
    std::memcpy(image + at_build(cell.offset), &fn, 8);
  }
  // on_native uses g_natives without a null test, so it must exist before any installed native is
  // called.
  g_natives = new NativeState();
  install_natives(std::make_index_sequence<NATIVE_COUNT>());
  write_native_registration(image, build);
  write_data_references(image, build);

  g_notice = nullptr;
  write_guarded_thunk(game::NOTICE_SHOW, reinterpret_cast<void*>(&notice_show));
  write_guarded_thunk(game::NOTICE_SHOW_FOR, reinterpret_cast<void*>(&notice_show_for));
  write_guarded_thunk(game::NOTICE_CLEAR, reinterpret_cast<void*>(&notice_clear));

  g_sound_set = static_cast<FakeSoundSet*>(heap_zeroed(sizeof(FakeSoundSet)));
  g_sound_set->hash = game::FRONTEND_SOUND_SET;
  g_sound_set->present = true;
  g_sound_set->sounds[0] = {game::FRONTEND_SOUND_SET, game::FRONTEND_SOUND_SUCCESS, true};
  g_sound_set->sounds[1] = {game::FRONTEND_SOUND_SET, game::FRONTEND_SOUND_ERROR, true};
  write_thunk(game::SOUND_SET_FOR_HASH.offset, game::SOUND_SET_FOR_HASH.code,
              reinterpret_cast<void*>(&sound_set_for_hash));
  write_thunk(game::SOUND_IN_SET.offset, game::SOUND_IN_SET.code,
              reinterpret_cast<void*>(&sound_in_set));
  write_thunk(game::SOUND_PLAY_FRONTEND.offset, game::SOUND_PLAY_FRONTEND.code,
              reinterpret_cast<void*>(&sound_play_frontend));

  for (u32 kind = 0; kind < game::POOL_KIND_COUNT; ++kind) {
    g_pools[kind] = make_pool(kind);
    game::PoolDescriptor* d = &g_pools[kind]->descriptor;
    // The cell holds the address of the descriptor inside the Pool, not of the items; the game's
    // code goes through the descriptor to reach them.
    std::memcpy(image + at_build(game::ENTITY_POOLS[kind]), &d, 8);
  }
  g_player_object = static_cast<u8*>(heap_zeroed(0x100));
  u8* ped = player_ped();
  // The stored address is item 2 of the ped pool, 0x400 bytes into its items.
  std::memcpy(g_player_object + game::PLAYER_PED, &ped, 8);
  install_player(image);
  install_movie_store(image);
  install_controllers(image);
  install_timecycle(image);
  install_game_language(image);
  return true;
}

// Also runs for images that never had services, through FakeGame::free, hence the null tests. No
// native may be called from here on, since g_natives goes away.
void remove_game_services() {
  remove_player();
  remove_movie_store();
  // Needs the image address, so it runs before g_image is cleared below and while free() still
  // keeps the memory.
  remove_key_churn(g_image);
  remove_controllers();
  remove_game_language();
  delete g_natives;
  g_natives = nullptr;
  remove_timecycle();
  for (Pool*& pool : g_pools) {
    if (!pool) continue;
    // The pointer to the items lives in the Pool, so the items are freed first.
    HeapFree(GetProcessHeap(), 0, pool->items);
    HeapFree(GetProcessHeap(), 0, pool);
    pool = nullptr;
  }
  if (g_player_object) HeapFree(GetProcessHeap(), 0, g_player_object);
  g_player_object = nullptr;
  if (g_notice) HeapFree(GetProcessHeap(), 0, g_notice);
  g_notice = nullptr;
  if (g_sound_set) HeapFree(GetProcessHeap(), 0, g_sound_set);
  g_sound_set = nullptr;
  g_image = nullptr;
  g_build = GameBuild::Supported;
}

bool FakeGame::build(ImageKind kind, GameBuild build, std::string& error) {
  kind_ = kind;
  build_ = build;
  // The thunks are executed where they are written, so the pages need both write and execute
  // access. VirtualAlloc hands them out zeroed, so a cell not yet written reads as null.
  image_ = static_cast<u8*>(VirtualAlloc(nullptr, SIZE_T(game::IMAGE_SIZE), MEM_RESERVE | MEM_COMMIT,
                                         PAGE_EXECUTE_READWRITE));
  if (!image_) {
    error = "cannot reserve the game image (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  g_image = image_;
  if (kind_ == ImageKind::Full) install_game_services(image_, build_);
  // Back to the default ped before write_ped copies it into the pool, so a rebuilt game does not
  // inherit the previous position or model.
  ped_state_ = PedState{};
  if (kind_ == ImageKind::Full) write_ped();
  return true;
}

// The services go first because they still use the image; a second call finds image_ null and does
// nothing.
void FakeGame::free() {
  if (!image_) return;
  remove_game_services();
  VirtualFree(image_, 0, MEM_RELEASE);
  image_ = nullptr;
}

// [SECTION] Notice box (control) ------------------------------------------------------------------
void FakeGame::set_notice_box(bool exists) {
  if (kind_ != ImageKind::Full) return;
  // The object is made once and reused, so a box that is hidden and shown again has the same
  // address and the notice fakes still match it.
  if (exists && !g_notice) {
    g_notice = static_cast<NoticeObject*>(heap_zeroed(sizeof(NoticeObject)));
    std::memcpy(g_notice->tag, "notice box", 11);
  }
  void* value = exists ? g_notice : nullptr;
  std::memcpy(image_ + at_build(game::NOTICE_OBJECT), &value, 8);
}

std::vector<NoticeCall> FakeGame::notices() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return Services::notices;
}

// The texts of Show and ShowFor calls in the order they came; a Clear does not take earlier texts
// out.
std::vector<std::string> FakeGame::notice_texts() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  std::vector<std::string> out;
  for (const auto& n : Services::notices)
    if (n.kind != NoticeKind::Clear) out.push_back(n.text);
  return out;
}

// [SECTION] Natives and sounds (control) ------------------------------------------------------------
void FakeGame::set_clock_time(u32 hours, u32 minutes, u32 seconds) {
  if (!g_natives) return;
  std::lock_guard<std::mutex> lock(Services::mutex);
  g_natives->hours = hours;
  g_natives->minutes = minutes;
  g_natives->seconds = seconds;
}

namespace {
// The float's bits go in the low half of the slot and the high half is zero: 1.0 becomes
// 0x3F800000. Converting the value instead would store 1.
u64 float_slot(f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}
}  // namespace

// Works through the programmed results, so the camera holds until it is set again. The rotation
// slots are pitch, roll, yaw, in that order.
void FakeGame::set_camera(f32 x, f32 y, f32 z, f32 pitch, f32 roll, f32 yaw, f32 fov) {
  set_native_result(game::GET_FINAL_RENDERED_CAM_COORD.hash, {float_slot(x), float_slot(y), float_slot(z)});
  set_native_result(game::GET_FINAL_RENDERED_CAM_ROT.hash, {float_slot(pitch), float_slot(roll), float_slot(yaw)});
  set_native_result(game::GET_FINAL_RENDERED_CAM_FOV.hash, {float_slot(fov)});
}

void FakeGame::set_line_of_sight_blocked(bool blocked) {
  if (!g_natives) return;
  std::lock_guard<std::mutex> lock(Services::mutex);
  g_natives->sight_blocked = blocked;
}

// Replaces the whole earlier answer for this hash and takes precedence over the clock, the timer
// and player_native.
void FakeGame::set_native_result(u64 hash, const std::vector<u64>& slots) {
  if (!g_natives) return;
  std::lock_guard<std::mutex> lock(Services::mutex);
  g_natives->programmed[hash] = slots;
}

std::vector<NativeCall> FakeGame::native_calls() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return Services::natives;
}

std::vector<NativeCall> FakeGame::native_calls(const std::string& name) const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  std::vector<NativeCall> out;
  for (const auto& c : Services::natives)
    if (c.name == name) out.push_back(c);
  return out;
}

std::vector<SoundPlay> FakeGame::sounds() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return Services::sounds;
}

void FakeGame::remove_sound(u32 sound_hash) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_sound_set) return;
  for (FakeSound& s : g_sound_set->sounds)
    if (s.sound_hash == sound_hash) s.present = false;
}

void FakeGame::remove_sound_set() {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_sound_set) g_sound_set->present = false;
}

// [SECTION] Player, ped and pools (control) -------------------------------------------------------------
void FakeGame::set_player(bool exists) {
  if (kind_ != ImageKind::Full) return;
  void* value = exists ? g_player_object : nullptr;
  std::memcpy(image_ + at_build(game::PLAYER_POINTER), &value, 8);
}

// Takes any value, null or a bad address included. ped_address and ped_handle do not read this
// pointer and go on describing the real ped.
void FakeGame::set_player_ped_pointer(u64 raw) {
  if (g_player_object) std::memcpy(g_player_object + game::PLAYER_PED, &raw, 8);
}

void FakeGame::write_ped() {
  u8* ped = player_ped();
  if (!ped) return;
  std::memcpy(ped + game::PED_MODEL_ID, &ped_state_.model, 8);
  f32 forward[2] = {ped_state_.forward_x, ped_state_.forward_y};
  f32 position[3] = {ped_state_.x, ped_state_.y, ped_state_.z};
  std::memcpy(ped + game::PED_FORWARD, forward, sizeof(forward));
  std::memcpy(ped + game::PED_POSITION, position, sizeof(position));
}

// Moves any ped of the pool and returns its handle, or 0 for an index out of range. For the
// player's ped, ped_state_ is not updated, so the next write_ped puts the old position back.
u32 FakeGame::set_ped_position(u32 index, f32 x, f32 y, f32 z) {
  if (!g_pools[0] || index >= POOL_ITEMS) return 0;
  u8* ped = g_pools[0]->items + index * PED_ITEM_SIZE;
  f32 position[3] = {x, y, z};
  std::memcpy(ped + game::PED_POSITION, position, sizeof(position));
  return (g_pools[0]->flags[index] & game::POOL_HANDLE_FLAG_BITS) | index;
}

u64 FakeGame::ped_address() const { return reinterpret_cast<u64>(player_ped()); }

u32 FakeGame::ped_handle() const {
  if (!g_pools[0]) return 0;
  // A handle joins the flag bits chosen by POOL_HANDLE_FLAG_BITS with the item's index, as in
  // set_ped_position; changing the item's flags can therefore change its handle.
  return (g_pools[0]->flags[PLAYER_PED_INDEX] & game::POOL_HANDLE_FLAG_BITS) | PLAYER_PED_INDEX;
}

game::PoolDescriptor* FakeGame::pool(u32 kind) {
  return kind < game::POOL_KIND_COUNT && g_pools[kind] ? &g_pools[kind]->descriptor : nullptr;
}

u64 FakeGame::pool_item_address(u32 kind, u32 index) const {
  if (kind >= game::POOL_KIND_COUNT || !g_pools[kind]) return 0;
  // Computed from the live descriptor, so changes made through pool() to its items or item size
  // show up here.
  return g_pools[kind]->descriptor.items + u64(index) * g_pools[kind]->descriptor.item_size;
}

// Overwrites only the image's pointer to the descriptor. The pool itself stays, and writing the
// address that pool() returns restores the link.
void FakeGame::set_pool_cell(u32 kind, u64 raw) {
  if (kind < game::POOL_KIND_COUNT && image_) std::memcpy(image_ + at_build(game::ENTITY_POOLS[kind]), &raw, 8);
}

// [SECTION] Frames and leftovers --------------------------------------------------------------------
void FakeGame::frame_passed() {
  u32 held = Services::controls_held.load();
  // Swaps only if the count is still the one just read. If controls_disable_all_for stores 10
  // while this would turn 3 into 2, the exchange fails and the new 10 stands.
  if (held > 0) Services::controls_held.compare_exchange_strong(held, held - 1);
}

// Lists in words what is still in effect, empty when nothing is. It holds no lock itself, since
// notices() takes the mutex.
std::vector<std::string> FakeGame::leftovers() const {
  std::vector<std::string> out;
  for (u32 scene : movie_scenes()) out.push_back("movie scene " + std::to_string(scene));
  if (kind_ == ImageKind::Full) {
    TimecycleState timecycle = timecycle_state();
    if (!timecycle.modifier.empty()) out.push_back("timecycle modifier " + timecycle.modifier);
    if (timecycle.files_held > 0)
      out.push_back(std::to_string(timecycle.files_held) + " modifier file(s) held");
  }
  std::vector<NoticeCall> calls = notices();
  // Only the last notice call decides: Show then Clear leaves nothing, while a ShowFor in last
  // place is reported whatever its duration.
  if (!calls.empty() && calls.back().kind != NoticeKind::Clear)
    out.push_back("notice on screen: " + calls.back().text);
  PlayerFakeState player = player_state();
  if (player.invincible) out.push_back("player invincible");
  if (player.weapon_slots != 0) out.push_back("player's weapon-slot limit " + std::to_string(player.weapon_slots));
  if (u32 held = controls_held_frames())
    out.push_back("player's controls held for " + std::to_string(held) + " frame(s)");
  return out;
}

}  // namespace zk_harness
