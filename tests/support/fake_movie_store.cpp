#include "tests/support/fake_movie_store.h"

#include <cstdio>
#include <cstring>

namespace zk_test {

namespace game = zelkor::game;

std::string FakeMovieCall::text() const {
  std::string out = path.rfind("root.", 0) == 0 ? path.substr(5) : path;
  out += "(";
  for (size_t i = 0; i < args.size(); ++i) {
    const FakeMovieArg& a = args[i];
    if (i) out += ", ";
    switch (a.kind) {
      case game::MOVIE_VALUE_NULL: out += "null"; break;
      case game::MOVIE_VALUE_BOOL: out += (a.bits & 0xFF) ? "true" : "false"; break;
      case game::MOVIE_VALUE_I32: out += std::to_string(zelkor::i32(u32(a.bits))); break;
      case game::MOVIE_VALUE_U32: out += std::to_string(u32(a.bits)) + "u"; break;
      case game::MOVIE_VALUE_DOUBLE: {
        double d;
        std::memcpy(&d, &a.bits, 8);
        char text[40];
        std::snprintf(text, sizeof(text), "%.17gd", d);
        out += text;
        break;
      }
      case game::MOVIE_VALUE_STRING:
        out += "'";
        for (char c : a.text) {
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

bool FakeMovieStore::scene_exists(u32 id) {
  scene_queries.push_back(id);
  for (u32 c : created_scenes)
    if (c == id) return true;
  return taken.count(id) > 0;
}

u32 FakeMovieStore::view_count() {
  return reported_view_count == ~0u ? u32(views.size()) : reported_view_count;
}

zelkor::Opt<game::MovieViewObject> FakeMovieStore::view(u32 index) {
  ++views_read;
  if (index >= views.size()) return zelkor::none;
  if (index < view_readable.size() && !view_readable[index]) return zelkor::none;
  return views[index];
}

u64 FakeMovieStore::load(const char* name, zelkor::MovieBytes bytes) {
  loaded_names.push_back(name);
  loaded_sizes.push_back(bytes.size);
  return load_ok ? MOVIE : 0;
}

u64 FakeMovieStore::create_instance(u64 movie, u32 width, u32 height) {
  viewports.push_back({width, height});
  return instance_ok && movie == MOVIE ? INSTANCE : 0;
}

u32 FakeMovieStore::create_scene(u32 scene_id, u64 instance) {
  if (scene_result == game::MOVIE_SCENE_CREATED) created_scenes.push_back(scene_id);
  return scene_result;
}

u32 FakeMovieStore::invoke(u64 instance, const char* path, const game::MovieValueRecord* args, u32 count) {
  FakeMovieCall call{instance, path, {}};
  for (u32 i = 0; i < count; ++i) {
    FakeMovieArg a{args[i].kind, args[i].bits, {}};
    if (a.kind == game::MOVIE_VALUE_STRING) {
      a.text = reinterpret_cast<const char*>(args[i].bits);
      a.bits = 0;
    }
    call.args.push_back(a);
  }
  calls.push_back(call);
  return call_result;
}

}  // namespace zk_test
