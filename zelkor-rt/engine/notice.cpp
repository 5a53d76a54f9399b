/*
 * Shows and removes texts in the game's own notice box by calling game functions at their guarded
 * addresses. Each call looks the box up afresh and does nothing when the box or the function is
 * missing. A text is first copied into a bounded, NUL-terminated stack buffer, and the game gets
 * that copy.
 */
#include "zelkor-rt/engine/notice.h"

#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {
namespace {

// The game's notice box, or null while it does not exist yet (or this build
// lacks its place or the function about to be called).
void* notice_object(const game::GuardedFunction& function) {
  u64 cell = game_place_address(game::NOTICE_OBJECT);
  if (cell == 0 || guarded_address(function) == 0) return nullptr;
  u64 object = *reinterpret_cast<const u64*>(cell);
  return game_pointer_ok(object) ? reinterpret_cast<void*>(object) : nullptr;
}

// Callers get here only after notice_object accepted the same function, so the address is not 0.
template <typename Fn>
Fn function_of(const game::GuardedFunction& function) {
  return reinterpret_cast<Fn>(guarded_address(function));
}

}  // namespace

usize notice_game_text(Str text, char (&out)[NOTICE_TEXT_MAX + 1]) {
  usize n = 0;
  for (char c : text) {
    if (n == NOTICE_TEXT_MAX) break;
    // A dropped NUL uses up no room: a, NUL, b becomes "ab" with length 2.
    if (c != '\0') out[n++] = c;
  }
  out[n] = '\0';
  return n;
}

bool notice_show(Str text) {
  void* notice = notice_object(game::NOTICE_SHOW);
  if (!notice) return false;
  char game_text[NOTICE_TEXT_MAX + 1];
  notice_game_text(text, game_text);
  function_of<game::NoticeShowFn>(game::NOTICE_SHOW)(notice, game_text);
  return true;
}

bool notice_show_for(Str text, u64 ms) {
  void* notice = notice_object(game::NOTICE_SHOW_FOR);
  if (!notice) return false;
  char game_text[NOTICE_TEXT_MAX + 1];
  notice_game_text(text, game_text);
  // Dividing as f32 keeps the fraction: 1500 ms is 1.5 seconds.
  f32 seconds = f32(ms) / 1000.0f;
  function_of<game::NoticeShowForFn>(game::NOTICE_SHOW_FOR)(notice, seconds, game_text);
  return true;
}

void notice_clear() {
  void* notice = notice_object(game::NOTICE_CLEAR);
  if (!notice) return;
  function_of<game::NoticeClearFn>(game::NOTICE_CLEAR)(notice, 4);
}

}  // namespace zelkor
