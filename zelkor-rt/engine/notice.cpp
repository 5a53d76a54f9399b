#include "zelkor-rt/engine/notice.h"

#include "zelkor-rt/engine/game_profile.h"
#include "zelkor-rt/engine/natives.h"

namespace zelkor {
namespace {

// The game's notice box, or null while it does not exist yet.
void* notice_object(u64 base) {
  if (!game_pointer_ok(base)) return nullptr;
  u64 object = *reinterpret_cast<const u64*>(base + game::NOTICE_OBJECT);
  return game_pointer_ok(object) ? reinterpret_cast<void*>(object) : nullptr;
}

}  // namespace

usize notice_game_text(Str text, char (&out)[NOTICE_TEXT_MAX + 1]) {
  usize n = 0;
  for (char c : text) {
    if (n == NOTICE_TEXT_MAX) break;
    if (c != '\0') out[n++] = c;
  }
  out[n] = '\0';
  return n;
}

bool notice_show(Str text) {
  u64 base = game_base();
  void* notice = notice_object(base);
  if (!notice) return false;
  char game_text[NOTICE_TEXT_MAX + 1];
  notice_game_text(text, game_text);
  reinterpret_cast<game::NoticeShowFn>(base + game::NOTICE_SHOW)(notice, game_text);
  return true;
}

bool notice_show_for(Str text, u64 ms) {
  u64 base = game_base();
  void* notice = notice_object(base);
  if (!notice) return false;
  char game_text[NOTICE_TEXT_MAX + 1];
  notice_game_text(text, game_text);
  f32 seconds = f32(ms) / 1000.0f;
  reinterpret_cast<game::NoticeShowForFn>(base + game::NOTICE_SHOW_FOR)(notice, seconds, game_text);
  return true;
}

void notice_clear() {
  u64 base = game_base();
  void* notice = notice_object(base);
  if (!notice) return;
  reinterpret_cast<game::NoticeClearFn>(base + game::NOTICE_CLEAR)(notice, 4);
}

}  // namespace zelkor
