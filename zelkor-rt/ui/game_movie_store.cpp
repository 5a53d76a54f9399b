// The game's movie store through the profile's places ("Movie store" in
// game_profile.h). Its functions are profile places: checked once per load
// of the library, and while any of them differs the store is not found, so
// the menu reports "the movie store isn't where this build keeps it".
// Pointers read from the game pass the game pointer check and the memory
// check before they are followed.
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/ui/movie_store.h"

namespace zelkor {
namespace {

template <typename Fn>
Fn place(const game::GuardedFunction& function) {
  return reinterpret_cast<Fn>(guarded_address(function));
}

class GameMovieStore final : public MovieStoreAccess {
 public:
  bool store_found() override { return store() != nullptr; }
  bool ui_up() override {
    game::MovieStoreObject* s = store();
    return s && s->ui != 0;
  }
  bool scene_exists(u32 scene_id) override {
    game::MovieStoreObject* s = store();
    // Unknown counts as taken: a scene is never created blind.
    return !s || place<game::MovieSceneExistsFn>(game::MOVIE_SCENE_EXISTS)(s, scene_id);
  }
  bool slot_free() override {
    game::MovieStoreObject* s = store();
    return s && s->slots_used < s->slot_count;
  }
  u32 view_count() override {
    game::MovieStoreObject* s = store();
    if (!s || !game_pointer_ok(s->views)) return 0;
    u32 count = s->view_count < game::MOVIE_VIEWS_EXAMINED ? s->view_count : game::MOVIE_VIEWS_EXAMINED;
    return game_memory_readable(s->views, usize(count) * sizeof(u64)) ? count : 0;
  }
  Opt<game::MovieViewObject> view(u32 index) override {
    game::MovieStoreObject* s = store();
    if (!s || index >= view_count()) return none;
    u64 entry = reinterpret_cast<const u64*>(s->views)[index];
    if (!game_pointer_ok(entry) || !game_memory_readable(entry, sizeof(game::MovieViewObject))) return none;
    return *reinterpret_cast<const game::MovieViewObject*>(entry);
  }
  bool loader_up() override {
    game::MovieStoreObject* s = store();
    return s && s->loader != 0;
  }
  u64 load(const char* name, MovieBytes bytes) override {
    game::MovieStoreObject* s = store();
    if (!s) return 0;
    return u64(place<game::MovieLoadFn>(game::MOVIE_LOAD)(s->loader, name, bytes.data, bytes.size));
  }
  bool take_slot(u64 movie) override {
    game::MovieStoreObject* s = store();
    return s && place<game::MovieTakeSlotFn>(game::MOVIE_TAKE_SLOT)(s, reinterpret_cast<void*>(movie)) >= 0;
  }
  u64 create_instance(u64 movie, u32 width, u32 height) override {
    game::MovieStoreObject* s = store();
    if (!s) return 0;
    return u64(place<game::MovieCreateInstanceFn>(game::MOVIE_CREATE_INSTANCE)(
        s, reinterpret_cast<void*>(movie), width, height));
  }
  u32 create_scene(u32 scene_id, u64 instance) override {
    game::MovieStoreObject* s = store();
    if (!s) return game::MOVIE_SCENE_REFUSED;
    return place<game::MovieCreateSceneFn>(game::MOVIE_CREATE_SCENE)(s, scene_id,
                                                                       reinterpret_cast<void*>(instance));
  }
  bool is_ready(u64 instance) override {
    return store() && place<game::MovieIsReadyFn>(game::MOVIE_IS_READY)(reinterpret_cast<void*>(instance));
  }
  u32 attach(u64 instance) override {
    game::MovieStoreObject* s = store();
    if (!s) return game::MOVIE_ATTACH_NOT_READY;
    return place<game::MovieAttachFn>(game::MOVIE_ATTACH)(s, reinterpret_cast<void*>(instance));
  }
  u32 invoke(u64 instance, const char* path, const game::MovieValueRecord* args, u32 count) override {
    if (!store()) return game::MOVIE_CALL_FAILED;
    return place<game::MovieInvokeFn>(game::MOVIE_INVOKE)(reinterpret_cast<void*>(instance), path, args,
                                                            count);
  }
  void remove_scene(u32 scene_id) override {
    if (game::MovieStoreObject* s = store())
      place<game::MovieRemoveSceneFn>(game::MOVIE_REMOVE_SCENE)(s, scene_id);
  }

 private:
  // The store, when its functions are this build's, its cell holds a
  // readable object and the object carries the store's type marker.
  game::MovieStoreObject* store() {
    u64 base = game_base();
    if (!game_pointer_ok(base)) return nullptr;
    if (!game_guard_check(guard_, "menu movie", game::MOVIE_STORE_FUNCTIONS)) return nullptr;
    u64 cell = base + game::MOVIE_STORE;
    if (!game_memory_readable(cell, sizeof(u64))) return nullptr;
    u64 address = *reinterpret_cast<const u64*>(cell);
    if (!game_pointer_ok(address) || !game_memory_readable(address, sizeof(game::MovieStoreObject)))
      return nullptr;
    auto* s = reinterpret_cast<game::MovieStoreObject*>(address);
    return s->type == game::MOVIE_STORE_TYPE ? s : nullptr;
  }

  GameGuard guard_{};  // the store's functions, checked once
};

}  // namespace

MovieStoreAccess* new_game_movie_store() { return alloc_object<GameMovieStore>(); }

}  // namespace zelkor
