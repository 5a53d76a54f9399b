// The game's movie store through the profile's places ("Movie store" in
// game_profile.h). Its functions are profile places: checked once per load
// of the library, and while any of them differs the store is not found, so
// the menu reports "the movie store isn't where this build keeps it".
// Pointers read from the game pass the game pointer check and the memory
// check before they are followed.
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/ui/movie_store.h"

namespace zelkor {
namespace {

ZK_PER_LOAD GameGuard g_store_guard;  // the store's functions, checked once per load

template <typename Fn>
Fn place(const game::GuardedFunction& function) {
  return reinterpret_cast<Fn>(guarded_address(function));
}

// The store, when its functions are this build's, its cell holds a readable
// object and the object carries the store's type marker.
game::MovieStoreObject* store() {
  u64 base = game_base();
  if (!game_pointer_ok(base)) return nullptr;
  if (!game_guard_check(g_store_guard, "menu movie", game::MOVIE_STORE_FUNCTIONS)) return nullptr;
  u64 cell = game_place_address(game::MOVIE_STORE);
  if (cell == 0 || !game_memory_readable(cell, sizeof(u64))) return nullptr;
  u64 address = *reinterpret_cast<const u64*>(cell);
  if (!game_pointer_ok(address) || !game_memory_readable(address, sizeof(game::MovieStoreObject)))
    return nullptr;
  auto* s = reinterpret_cast<game::MovieStoreObject*>(address);
  return s->type == game::MOVIE_STORE_TYPE ? s : nullptr;
}

bool store_found(void*) { return store() != nullptr; }

bool ui_up(void*) {
  game::MovieStoreObject* s = store();
  return s && s->ui != 0;
}

bool scene_exists(void*, u32 scene_id) {
  game::MovieStoreObject* s = store();
  // Unknown counts as taken: a scene is never created blind.
  return !s || place<game::MovieSceneExistsFn>(game::MOVIE_SCENE_EXISTS)(s, scene_id);
}

bool slot_free(void*) {
  game::MovieStoreObject* s = store();
  return s && s->slots_used < s->slot_count;
}

u32 view_count(void*) {
  game::MovieStoreObject* s = store();
  if (!s || !game_pointer_ok(s->views)) return 0;
  u32 count = s->view_count < game::MOVIE_VIEWS_EXAMINED ? s->view_count : game::MOVIE_VIEWS_EXAMINED;
  return game_memory_readable(s->views, usize(count) * sizeof(u64)) ? count : 0;
}

Opt<game::MovieViewObject> view(void* context, u32 index) {
  game::MovieStoreObject* s = store();
  if (!s || index >= view_count(context)) return none;
  u64 entry = reinterpret_cast<const u64*>(s->views)[index];
  if (!game_pointer_ok(entry) || !game_memory_readable(entry, sizeof(game::MovieViewObject))) return none;
  return *reinterpret_cast<const game::MovieViewObject*>(entry);
}

bool loader_up(void*) {
  game::MovieStoreObject* s = store();
  return s && s->loader != 0;
}

u64 load(void*, const char* name, MovieBytes bytes) {
  game::MovieStoreObject* s = store();
  if (!s) return 0;
  return u64(place<game::MovieLoadFn>(game::MOVIE_LOAD)(s->loader, name, bytes.data, bytes.size));
}

bool take_slot(void*, u64 movie) {
  game::MovieStoreObject* s = store();
  return s && place<game::MovieTakeSlotFn>(game::MOVIE_TAKE_SLOT)(s, reinterpret_cast<void*>(movie)) >= 0;
}

u64 create_instance(void*, u64 movie, u32 width, u32 height) {
  game::MovieStoreObject* s = store();
  if (!s) return 0;
  return u64(place<game::MovieCreateInstanceFn>(game::MOVIE_CREATE_INSTANCE)(
      s, reinterpret_cast<void*>(movie), width, height));
}

u32 create_scene(void*, u32 scene_id, u64 instance) {
  game::MovieStoreObject* s = store();
  if (!s) return game::MOVIE_SCENE_REFUSED;
  return place<game::MovieCreateSceneFn>(game::MOVIE_CREATE_SCENE)(s, scene_id,
                                                                     reinterpret_cast<void*>(instance));
}

bool is_ready(void*, u64 instance) {
  return store() && place<game::MovieIsReadyFn>(game::MOVIE_IS_READY)(reinterpret_cast<void*>(instance));
}

u32 attach(void*, u64 instance) {
  game::MovieStoreObject* s = store();
  if (!s) return game::MOVIE_ATTACH_NOT_READY;
  return place<game::MovieAttachFn>(game::MOVIE_ATTACH)(s, reinterpret_cast<void*>(instance));
}

u32 invoke(void*, u64 instance, const char* path, const game::MovieValueRecord* args, u32 count) {
  if (!store()) return game::MOVIE_CALL_FAILED;
  return place<game::MovieInvokeFn>(game::MOVIE_INVOKE)(reinterpret_cast<void*>(instance), path, args,
                                                          count);
}

void remove_scene(void*, u32 scene_id) {
  if (game::MovieStoreObject* s = store())
    place<game::MovieRemoveSceneFn>(game::MOVIE_REMOVE_SCENE)(s, scene_id);
}

}  // namespace

MovieStoreSeams default_movie_store_seams() {
  return MovieStoreSeams{nullptr, store_found, ui_up, scene_exists, slot_free, view_count, view,
                         loader_up, load, take_slot, create_instance, create_scene, is_ready, attach,
                         invoke, remove_scene};
}

}  // namespace zelkor
