#include "zelkor-rt/engine/sound.h"

#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/guard.h"

namespace zelkor {
namespace {

ZK_PER_LOAD GameGuard g_sound_guard;
constexpr const game::GuardedFunction* SOUND_PLAYER[] = {
    &game::SOUND_SET_FOR_HASH, &game::SOUND_IN_SET, &game::SOUND_PLAY_FRONTEND};

}  // namespace

void play_frontend_sound(FrontendSound sound) {
  if (!game_guard_check(g_sound_guard, "front-end sounds", SOUND_PLAYER)) return;
  auto set_for_hash =
      reinterpret_cast<game::SoundSetForHashFn>(guarded_address(game::SOUND_SET_FOR_HASH));
  auto sound_in_set = reinterpret_cast<game::SoundInSetFn>(guarded_address(game::SOUND_IN_SET));
  auto play = reinterpret_cast<game::SoundPlayFrontendFn>(guarded_address(game::SOUND_PLAY_FRONTEND));
  // Sets and sounds are opaque game objects handed straight back to the
  // game; null means there is no such set or sound.
  void* set = set_for_hash(game::FRONTEND_SOUND_SET);
  if (!set) return;
  void* found = sound_in_set(set, sound == FrontendSound::Success ? game::FRONTEND_SOUND_SUCCESS
                                                                  : game::FRONTEND_SOUND_ERROR);
  if (!found) return;
  play(found);
}

}  // namespace zelkor
