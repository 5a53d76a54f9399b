/*
 * Turns recorded movie calls into readable text and ties a set of store callbacks to one object
 * that answers them. The constructor sets the context to the object itself, and each captureless
 * lambda casts it back to reach the preset answers and the record lists. Creation steps hand out
 * fixed MOVIE and INSTANCE handles, and later steps compare against them, so a caller that mixes
 * up handles gets a refusal. Scenes created here count as existing from then on.
 */
#include "tests/support/fake_movie_store.h"

#include <cstdio>
#include <cstring>

namespace zk_test {

namespace game = zelkor::game;

std::string FakeMovieCall::text() const {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // `root.zelkor_set` prints as `zelkor_set`.
  std::string out = path.rfind("root.", 0) == 0 ? path.substr(5) : path;
  out += "(";
  for (size_t i = 0; i < args.size(); ++i) {
    const FakeMovieArg& a = args[i];
    if (i) out += ", ";
    switch (a.kind) {
      case game::MOVIE_VALUE_NULL: out += "null"; break;
      // Only the low byte decides, so bits of 0x100 print as false.
      case game::MOVIE_VALUE_BOOL: out += (a.bits & 0xFF) ? "true" : "false"; break;
      // The low 32 bits are read as signed: 0xFFFFFFFF prints as -1 here and as 4294967295u in the
      // U32 case.
      case game::MOVIE_VALUE_I32: out += std::to_string(zelkor::i32(u32(a.bits))); break;
      case game::MOVIE_VALUE_U32: out += std::to_string(u32(a.bits)) + "u"; break;
      case game::MOVIE_VALUE_DOUBLE: {
        double d;
        std::memcpy(&d, &a.bits, 8);
        char text[40];
        // 17 significant digits tell any two doubles apart; 0.1 prints as 0.10000000000000001d.
        std::snprintf(text, sizeof(text), "%.17gd", d);
        out += text;
        break;
      }
      case game::MOVIE_VALUE_STRING:
        out += "'";
        for (char c : a.text) {
          // The comma operator puts both appends under the if, so the backslash comes before the
          // character it escapes.
          if (c == '\'' || c == '\\') out += '\\', out += c;
          else if (c == '\n') out += "\\n";
          else if (c == '\t') out += "\\t";
          else if (c == '\r') out += "\\r";
          else out += c;
        }
        out += "'";
        break;
      default: out += "?";
    }
  }
  return out + ")";
}

namespace {
FakeMovieStore& fake(void* context) { return *static_cast<FakeMovieStore*>(context); }
}  // namespace

FakeMovieStore::FakeMovieStore() {
  context = this;
  store_found = [](void* c) { return fake(c).found; };
  ui_up = [](void* c) { return fake(c).ui; };
  scene_exists = [](void* c, u32 id) { return fake(c).scene_taken(id); };
  slot_free = [](void* c) { return fake(c).slots; };
  view_count = [](void* c) { return fake(c).views_reported(); };
  view = [](void* c, u32 index) { return fake(c).view_at(index); };
  loader_up = [](void* c) { return fake(c).loader; };
  load = [](void* c, const char* name, zelkor::MovieBytes bytes) { return fake(c).load_movie_bytes(name, bytes); };
  take_slot = [](void* c, u64 movie) { return fake(c).slot_ok && movie == MOVIE; };
  create_instance = [](void* c, u64 movie, u32 width, u32 height) {
    return fake(c).new_instance(movie, width, height);
  };
  create_scene = [](void* c, u32 scene_id, u64 instance) { return fake(c).new_scene(scene_id, instance); };
  is_ready = [](void* c, u64 instance) {
    FakeMovieStore& f = fake(c);
    ++f.ready_queries;
    return f.ready && instance == INSTANCE;
  };
  attach = [](void* c, u64) {
    FakeMovieStore& f = fake(c);
    ++f.attaches;
    return f.attach_result;
  };
  invoke = [](void* c, u64 instance, const char* path, const game::MovieValueRecord* args, u32 count) {
    return fake(c).call(instance, path, args, count);
  };
  remove_scene = [](void* c, u32 scene_id) { fake(c).removed.push_back(scene_id); };
}

bool FakeMovieStore::scene_taken(u32 id) {
  scene_queries.push_back(id);
  for (u32 c : created_scenes)
    if (c == id) return true;
  return taken.count(id) > 0;
}

u32 FakeMovieStore::views_reported() {
  // A count set above views.size() makes the caller ask for views that view_at answers with none.
  return reported_view_count == ~0u ? u32(views.size()) : reported_view_count;
}

zelkor::Opt<game::MovieViewObject> FakeMovieStore::view_at(u32 index) {
  // Counted before the checks, so failed reads are included.
  ++views_read;
  if (index >= views.size()) return zelkor::none;
  if (index < view_readable.size() && !view_readable[index]) return zelkor::none;
  return views[index];
}

u64 FakeMovieStore::load_movie_bytes(const char* name, zelkor::MovieBytes bytes) {
  loaded_names.push_back(name);
  loaded_sizes.push_back(bytes.size);
  return load_ok ? MOVIE : 0;
}

u64 FakeMovieStore::new_instance(u64 movie, u32 width, u32 height) {
  viewports.push_back({width, height});
  return instance_ok && movie == MOVIE ? INSTANCE : 0;
}

u32 FakeMovieStore::new_scene(u32 scene_id, u64) {
  // A refused scene is not recorded, so scene_taken does not report it later.
  if (scene_result == game::MOVIE_SCENE_CREATED) created_scenes.push_back(scene_id);
  return scene_result;
}

u32 FakeMovieStore::call(u64 instance, const char* path, const game::MovieValueRecord* args, u32 count) {
  FakeMovieCall call{instance, path, {}};
  for (u32 i = 0; i < count; ++i) {
    FakeMovieArg a{args[i].kind, args[i].bits, {}};
    if (a.kind == game::MOVIE_VALUE_STRING) {
      // For strings the bits hold a pointer to NUL-terminated text, which must not be null. The
      // text is copied and the bits cleared, so equality compares content and not addresses.
      a.text = reinterpret_cast<const char*>(args[i].bits);
      a.bits = 0;
    }
    call.args.push_back(a);
  }
  calls.push_back(call);
  return call_result;
}

}  // namespace zk_test
