// The fake game's movie store, at the places of game_profile.h ("Movie
// store"): the store object with its type marker, UI object, loader, slots
// and views; scenes; a loader that checks the movie's header and keeps the
// bytes it is handed; and a record of every root call with its typed
// arguments. Each step can be told to succeed, say not ready, or fail.
//
// Sections:
//   [SECTION] State
//   [SECTION] The store's functions
//   [SECTION] Installation
//   [SECTION] Control and records (FakeGame)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "tools/harness/services.h"
#include "zelkor-rt/ui/menu_movie.h"
#include "zelkor-rt/ui/speech_movie.h"

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// [SECTION] State ---------------------------------------------------------------------------
constexpr u32 DEFAULT_SLOTS = 8;
constexpr u32 MAX_ARGS = 64;          // arguments read from one call
constexpr size_t MAX_TEXT = 1 << 18;  // bytes read from one string argument (four pictures of the overlay fit)
constexpr u32 MOVIE_MAGIC = 0x564F4D46;     // "FMOV": a movie the fake loader made
constexpr u32 INSTANCE_MAGIC = 0x534E4946;  // "FINS": an instance it made

// Handed to the mod as an opaque pointer. It refers to its load by index and not by address,
// because the loads vector may move its records when it grows.
struct FakeMovie {
  u32 magic;
  u32 load_index;  // into MovieStoreState::loads
};
// An instance starts outside any scene. create_scene() sets in_scene, attach() needs that and sets
// attached, and invoke() needs attached before a call can be done; remove_scene() clears both
// flags.
struct FakeInstance {
  u32 magic;
  u32 load_index;
  u32 scene_id;
  bool in_scene;
  bool attached;
};

// Everything the fake store knows, from install_movie_store() to remove_movie_store(). The
// game-side functions and the FakeGame methods reach it under Services::mutex. The helpers that
// take no lock themselves, such as answer(), write_store_fields() and movie_of(), rely on their
// caller holding it; locking again in them would lock a std::mutex twice on one thread.
struct MovieStoreState {
  game::MovieStoreObject* store = nullptr;
  u8* ui = nullptr;
  u8* loader = nullptr;
  u64* views = nullptr;  // MOVIE_VIEWS_EXAMINED + 8 cells, so a count past the examined limit is there
  std::vector<game::MovieViewObject*> view_objects;
  std::map<MovieStep, MovieAnswer> answers;
  std::map<u32, FakeInstance*> scenes;
  std::set<u32> taken;  // scene ids the game holds for others
  std::vector<FakeMovie*> movies;
  std::vector<FakeInstance*> instances;
  std::vector<MovieLoadRecord> loads;
  std::vector<MovieRootCall> calls;
  u32 removals = 0;
};
MovieStoreState* g_movies = nullptr;

// A step nobody has set answers Ok, so the map holds only what a test or scenario changed.
MovieAnswer answer(MovieStep step) {
  auto it = g_movies->answers.find(step);
  return it == g_movies->answers.end() ? MovieAnswer::Ok : it->second;
}

void* heap_zeroed(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }

// The data-level answers live in the store object itself.
void write_store_fields() {
  // The mod reads these fields straight from memory with no call in between, so answers for Store,
  // Ui, Slots and Loader have to be written here ahead of time; the other steps look up their
  // answer when they are called.
  game::MovieStoreObject* s = g_movies->store;
  s->type = answer(MovieStep::Store) == MovieAnswer::Ok ? game::MOVIE_STORE_TYPE : 0x45564F4D;
  s->ui = answer(MovieStep::Ui) == MovieAnswer::Ok ? reinterpret_cast<u64>(g_movies->ui) : 0;
  s->loader = answer(MovieStep::Loader) == MovieAnswer::Ok ? reinterpret_cast<u64>(g_movies->loader) : 0;
  s->slot_count = DEFAULT_SLOTS;
  // A refusal fills the store, 8 of 8. Back at ok, a full count is replaced by the number of
  // scenes really held: with 2 scenes it returns to 2. A count below the limit is left alone, so
  // slots taken in the meantime are kept.
  if (answer(MovieStep::Slots) != MovieAnswer::Ok) s->slots_used = s->slot_count;
  else if (s->slots_used >= s->slot_count) s->slots_used = u32(g_movies->scenes.size());
  u32 n = 0;
  for (game::MovieViewObject* v : g_movies->view_objects) g_movies->views[n++] = reinterpret_cast<u64>(v);
  s->view_count = n;
  s->views = reinterpret_cast<u64>(g_movies->views);
}

bool ours(game::MovieStoreObject* store) { return g_movies && store == g_movies->store; }

// Compares addresses without reading through p, so a pointer the store did not hand out is refused
// and not dereferenced.
FakeInstance* instance_of(void* p) {
  if (!g_movies) return nullptr;
  for (FakeInstance* i : g_movies->instances)
    if (i == p) return i;
  return nullptr;
}

// Returns an empty string for a good header. The checks cover the three signature bytes, the
// version byte and the little-endian total length at offset 4: a 20-byte buffer whose length field
// says 16 gives "declares 16 bytes of 20".
std::string header_problem(const u8* bytes, u64 size) {
  if (!bytes || size < 8) return "shorter than a header";
  if (std::memcmp(bytes, "GFX", 3) != 0) return "signature is not GFX";
  if (bytes[3] != 10) return "format version " + std::to_string(bytes[3]) + ", not 10";
  u32 declared = 0;
  std::memcpy(&declared, bytes + 4, 4);
  if (declared != size) return "declares " + std::to_string(declared) + " bytes of " + std::to_string(size);
  return {};
}

// The length test comes first, so a string without a terminator is cut at MAX_TEXT and not read
// beyond it. Null gives an empty string.
std::string bounded(const char* text) {
  if (!text) return {};
  size_t n = 0;
  while (n < MAX_TEXT && text[n]) ++n;
  return std::string(text, n);
}

// [SECTION] The store's functions ------------------------------------------------------------
bool WINAPI scene_exists(game::MovieStoreObject* store, u32 scene_id) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!ours(store)) return false;
  return g_movies->scenes.count(scene_id) || g_movies->taken.count(scene_id);
}

// Refused loads are recorded as well, with the reason in header_problem, so a test can see what
// the mod tried. A bad header refuses the movie even when the step's answer is ok.
void* WINAPI load_movie(u64 loader, const char* name, const u8* bytes, u64 size) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_movies || loader != reinterpret_cast<u64>(g_movies->loader)) return nullptr;
  MovieLoadRecord record;
  record.name = bounded(name);
  record.header_problem = header_problem(bytes, size);
  // Keeps a copy, since invoke() searches the bytes long after this call returns. Sizes of 256 MiB
  // and more are not copied.
  if (bytes && size && size < (u64(1) << 28)) record.bytes.assign(bytes, bytes + size);
  bool refused = answer(MovieStep::Load) != MovieAnswer::Ok || !record.header_problem.empty();
  record.accepted = !refused;
  g_movies->loads.push_back(record);
  if (refused) return nullptr;
  FakeMovie* movie = static_cast<FakeMovie*>(heap_zeroed(sizeof(FakeMovie)));
  movie->magic = MOVIE_MAGIC;
  // The record was pushed just above, so its index is the last one. Records are never removed from
  // loads, which keeps this index valid for as long as the state lives.
  movie->load_index = u32(g_movies->loads.size() - 1);
  g_movies->movies.push_back(movie);
  return movie;
}

// Reads g_movies without a test, so callers check ours() first.
FakeMovie* movie_of(void* p) {
  for (FakeMovie* m : g_movies->movies)
    if (m == p) return m;
  return nullptr;
}

// The slot number is the count before the call: with 3 in use it returns 3 and leaves 4. At 8 of 8
// it returns -1, the same as for a foreign store or movie.
i32 WINAPI take_slot(game::MovieStoreObject* store, void* movie) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!ours(store) || !movie_of(movie) || answer(MovieStep::Slot) != MovieAnswer::Ok) return -1;
  if (store->slots_used >= store->slot_count) return -1;
  return i32(store->slots_used++);
}

void* WINAPI create_instance(game::MovieStoreObject* store, void* movie, u32 width, u32 height) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  FakeMovie* m = ours(store) ? movie_of(movie) : nullptr;
  if (!m || answer(MovieStep::Instance) != MovieAnswer::Ok) return nullptr;
  FakeInstance* i = static_cast<FakeInstance*>(heap_zeroed(sizeof(FakeInstance)));
  i->magic = INSTANCE_MAGIC;
  i->load_index = m->load_index;
  // The size is noted on the load's record, so a second instance of the same movie overwrites that
  // of the first.
  g_movies->loads[m->load_index].width = width;
  g_movies->loads[m->load_index].height = height;
  g_movies->instances.push_back(i);
  return i;
}

// A scene id can be used once at a time, whether by the mod or by an id marked through
// take_movie_scene(), and an instance can be in one scene at a time. The no-memory answer is given
// before any of these checks.
u32 WINAPI create_scene(game::MovieStoreObject* store, u32 scene_id, void* instance) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  FakeInstance* i = ours(store) ? instance_of(instance) : nullptr;
  MovieAnswer a = answer(MovieStep::Scene);
  if (a == MovieAnswer::NoMemory) return game::MOVIE_SCENE_NO_MEMORY;
  if (!i || a != MovieAnswer::Ok || i->in_scene || g_movies->scenes.count(scene_id) ||
      g_movies->taken.count(scene_id))
    return game::MOVIE_SCENE_REFUSED;
  i->scene_id = scene_id;
  i->in_scene = true;
  g_movies->scenes[scene_id] = i;
  g_movies->loads[i->load_index].scene_id = scene_id;
  return game::MOVIE_SCENE_CREATED;
}

// Needs the instance to be in a scene, whatever the answer set for the step; attaching is not
// needed yet.
bool WINAPI is_ready(void* instance) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  FakeInstance* i = instance_of(instance);
  return i && i->in_scene && answer(MovieStep::Ready) == MovieAnswer::Ok;
}

u32 WINAPI attach(game::MovieStoreObject* store, void* instance) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  FakeInstance* i = ours(store) ? instance_of(instance) : nullptr;
  MovieAnswer a = answer(MovieStep::Attach);
  if (a == MovieAnswer::NotReady) return game::MOVIE_ATTACH_NOT_READY;
  // An unknown instance, or one that create_scene() has not placed, gets the no-memory result too.
  if (!i || !i->in_scene || a != MovieAnswer::Ok) return game::MOVIE_ATTACH_NO_MEMORY;
  i->attached = true;
  return game::MOVIE_ATTACHED;
}

MovieValue read_value(const game::MovieValueRecord& r) {
  MovieValue v;
  v.kind = r.kind;
  switch (r.kind) {
    // Only the low byte counts for a bool: bits of 0x100 read as false.
    case game::MOVIE_VALUE_BOOL: v.integer = (r.bits & 0xFF) ? 1 : 0; break;
    // Narrowing to 32 bits before the signed cast keeps negative numbers: 0xFFFFFFFF becomes -1,
    // and stray upper bits are dropped.
    case game::MOVIE_VALUE_I32: v.integer = i32(u32(r.bits)); break;
    case game::MOVIE_VALUE_U32: v.integer = u32(r.bits); break;
    // Copies the bit pattern; a plain conversion would turn the bits into a huge number instead of
    // the double they encode.
    case game::MOVIE_VALUE_DOUBLE: std::memcpy(&v.number, &r.bits, 8); break;
    // The bits are a pointer into the caller's memory, so the text is copied during the call and
    // the record stays valid afterwards.
    case game::MOVIE_VALUE_STRING: v.text = bounded(reinterpret_cast<const char*>(r.bits)); break;
    default: break;
  }
  return v;
}


// Each call is recorded whatever its outcome, failed ones included, so tests can check attempts as
// well as successes.
u32 WINAPI invoke(void* instance, const char* path, const game::MovieValueRecord* args, u32 count) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  FakeInstance* i = instance_of(instance);
  MovieRootCall call;
  std::string full = bounded(path);
  // The record holds the name without its prefix, "root.NAME" as "NAME". The check below uses the
  // full path, so a path lacking the prefix is recorded but fails.
  call.function = full.rfind("root.", 0) == 0 ? full.substr(5) : full;
  call.clock_ms = Services::time_us.load() / 1000;
  if (i) {
    call.movie = g_movies->loads[i->load_index].name;
    call.scene_id = i->scene_id;
  }
  // Arguments past MAX_ARGS are left out of the record and do not change the result; a null args
  // pointer records none.
  for (u32 n = 0; args && n < count && n < MAX_ARGS; ++n) call.args.push_back(read_value(args[n]));
  // A root function of the library's movies (zelkor-rt/ui/menu_movie.h,
  // speech_movie.h) that the loaded movie's script names: the menu movie
  // refuses the speech movie's function and the other way round.
  bool known = false;
  for (const char* f : zelkor::MENU_MOVIE_FUNCTIONS) known = known || full == std::string("root.") + f;
  known = known || full == std::string("root.") + zelkor::SPEECH_MOVIE_SHOW;
  if (known && i) {
    const std::vector<u8>& bytes = g_movies->loads[i->load_index].bytes;
    const std::string name = full.substr(5);
    // The name is looked for as raw bytes anywhere in the movie that was loaded, so the answer
    // depends on the movie's content and not only on the lists of names.
    known = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) != bytes.end();
  }
  MovieAnswer a = answer(MovieStep::Call);
  u32 result = game::MOVIE_CALL_DONE;
  // Failure is decided first: an unknown function on an instance that is not attached is failed,
  // not "not ready", and a mod that retries on "not ready" would not wait for it.
  if (!i || !known || a == MovieAnswer::Fail || a == MovieAnswer::NoMemory) result = game::MOVIE_CALL_FAILED;
  else if (!i->attached || a == MovieAnswer::NotReady) result = game::MOVIE_CALL_NOT_READY;
  call.outcome = result == game::MOVIE_CALL_DONE ? "done" : result == game::MOVIE_CALL_NOT_READY ? "not ready" : "failed";
  g_movies->calls.push_back(call);
  return result;
}

// Ids marked through take_movie_scene() are not in scenes, so removing one changes nothing. The
// instance itself stays allocated until remove_movie_store() and, with its flags cleared, can be
// put into a scene again.
void WINAPI remove_scene(game::MovieStoreObject* store, u32 scene_id) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!ours(store)) return;
  auto it = g_movies->scenes.find(scene_id);
  if (it == g_movies->scenes.end()) return;
  it->second->in_scene = false;
  it->second->attached = false;
  g_movies->scenes.erase(it);
  // The test for zero keeps the unsigned count from wrapping round.
  if (store->slots_used) --store->slots_used;
  ++g_movies->removals;
}

}  // namespace

// [SECTION] Installation -----------------------------------------------------------------------
void install_movie_store(u8* image) {
  // The order matters here: write_store_fields() stores the addresses of the UI object, loader and
  // views, so all of them must exist before it runs.
  g_movies = new MovieStoreState();
  g_movies->store = static_cast<game::MovieStoreObject*>(heap_zeroed(sizeof(game::MovieStoreObject)));
  g_movies->ui = static_cast<u8*>(heap_zeroed(64));
  g_movies->loader = static_cast<u8*>(heap_zeroed(64));
  g_movies->views = static_cast<u64*>(heap_zeroed(sizeof(u64) * (game::MOVIE_VIEWS_EXAMINED + 8)));
  auto* view = static_cast<game::MovieViewObject*>(heap_zeroed(sizeof(game::MovieViewObject)));
  *view = {1920, 1080};
  g_movies->view_objects.push_back(view);
  write_store_fields();
  game::MovieStoreObject* cell = g_movies->store;
  // The image holds a pointer to the store, so the 8 bytes written are its address and not the
  // object.
  std::memcpy(image + at_build(game::MOVIE_STORE), &cell, 8);
  // Each thunk sends a game function's place in the image to its fake; the fakes need the WINAPI
  // convention and the parameter lists the mod calls them with.
  write_game_thunk(game::MOVIE_SCENE_EXISTS.offset, game::MOVIE_SCENE_EXISTS.code, reinterpret_cast<void*>(&scene_exists));
  write_game_thunk(game::MOVIE_LOAD.offset, game::MOVIE_LOAD.code, reinterpret_cast<void*>(&load_movie));
  write_game_thunk(game::MOVIE_TAKE_SLOT.offset, game::MOVIE_TAKE_SLOT.code, reinterpret_cast<void*>(&take_slot));
  write_game_thunk(game::MOVIE_CREATE_INSTANCE.offset, game::MOVIE_CREATE_INSTANCE.code,
                   reinterpret_cast<void*>(&create_instance));
  write_game_thunk(game::MOVIE_CREATE_SCENE.offset, game::MOVIE_CREATE_SCENE.code, reinterpret_cast<void*>(&create_scene));
  write_game_thunk(game::MOVIE_IS_READY.offset, game::MOVIE_IS_READY.code, reinterpret_cast<void*>(&is_ready));
  write_game_thunk(game::MOVIE_ATTACH.offset, game::MOVIE_ATTACH.code, reinterpret_cast<void*>(&attach));
  write_game_thunk(game::MOVIE_INVOKE.offset, game::MOVIE_INVOKE.code, reinterpret_cast<void*>(&invoke));
  write_game_thunk(game::MOVIE_REMOVE_SCENE.offset, game::MOVIE_REMOVE_SCENE.code, reinterpret_cast<void*>(&remove_scene));
}

void remove_movie_store() {
  if (!g_movies) return;
  // The lists live inside the state, so their objects are freed before the state itself is
  // deleted. Scenes need no pass of their own, as they point at instances already in the list.
  auto free = [](void* p) { if (p) HeapFree(GetProcessHeap(), 0, p); };
  for (FakeMovie* m : g_movies->movies) free(m);
  for (FakeInstance* i : g_movies->instances) free(i);
  for (game::MovieViewObject* v : g_movies->view_objects) free(v);
  free(g_movies->store);
  free(g_movies->ui);
  free(g_movies->loader);
  free(g_movies->views);
  delete g_movies;
  g_movies = nullptr;
}

// [SECTION] Control and records (FakeGame) ---------------------------------------------------------
bool FakeGame::set_movie_answer(MovieStep step, MovieAnswer a) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_movies || !movie_step_takes(step, a)) return false;
  g_movies->answers[step] = a;
  write_store_fields();
  return true;
}

bool FakeGame::add_movie_view(u32 width, u32 height) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  // The limit is the number of cells allocated for views; one more would make write_store_fields()
  // write past the end of the array.
  if (!g_movies || g_movies->view_objects.size() >= game::MOVIE_VIEWS_EXAMINED + 8) return false;
  auto* view = static_cast<game::MovieViewObject*>(heap_zeroed(sizeof(game::MovieViewObject)));
  *view = {width, height};
  g_movies->view_objects.push_back(view);
  write_store_fields();
  return true;
}

void FakeGame::clear_movie_views() {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (!g_movies) return;
  for (game::MovieViewObject* v : g_movies->view_objects) HeapFree(GetProcessHeap(), 0, v);
  // The list has to be empty before write_store_fields() runs, since that takes view_count and the
  // cells from it. The default 1920 by 1080 view goes too, leaving a store with no views.
  g_movies->view_objects.clear();
  write_store_fields();
}

// Makes scene_exists() report the id and create_scene() refuse it, which lets a test force the mod
// to look for another one.
void FakeGame::take_movie_scene(u32 scene_id) {
  std::lock_guard<std::mutex> lock(Services::mutex);
  if (g_movies) g_movies->taken.insert(scene_id);
}

// Returns a copy made under the lock, so the caller can go through it while the mod keeps loading.
std::vector<MovieLoadRecord> FakeGame::movie_loads() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_movies ? g_movies->loads : std::vector<MovieLoadRecord>();
}

std::vector<MovieRootCall> FakeGame::movie_calls() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  return g_movies ? g_movies->calls : std::vector<MovieRootCall>();
}

// Lists the scenes the mod created, in ascending order of id; ids held for others are not
// included.
std::vector<u32> FakeGame::movie_scenes() const {
  std::lock_guard<std::mutex> lock(Services::mutex);
  std::vector<u32> out;
  if (g_movies)
    for (const auto& s : g_movies->scenes) out.push_back(s.first);
  return out;
}

}  // namespace zk_harness
