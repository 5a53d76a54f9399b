// The fake game's timecycle (see timecycle.h).
//
// Sections:
//   [SECTION] State
//   [SECTION] Reading a modifier file
//   [SECTION] Memory files and the data-file loader
//   [SECTION] Hash, table and natives
//   [SECTION] Installation and control
//   [SECTION] Scenario lines
#include "tools/harness/timecycle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "tools/harness/services.h"

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// [SECTION] State ----------------------------------------------------------------------
struct MemoryFile {
  // Points at the caller's memory and is not a copy. It has to stay valid until data_file_load has
  // read it.
  const void* bytes;
  u32 size;
};

struct Modifier {
  std::string name;
  // Compared by address at unload, to find the modifiers that leave with their entry.
  const game::DataFileEntry* file;  // the entry that defined it
};

// Everything the fake timecycle knows between install and removal. The mutex guards all the other
// fields, because the replaced game functions, the natives and the test controls all reach them.
struct Timecycle {
  std::mutex mutex;
  bool accepts = true;
  std::vector<std::string> hidden;            // left out of files loaded later
  // The key is the full path that memory_file_name builds, pointer and size included. Naming the
  // same bytes the same way again overwrites the record.
  std::map<std::string, MemoryFile> named;    // by memory-file path
  // One item for each successful load, so an entry loaded twice is here twice and takes two
  // unloads.
  std::vector<const game::DataFileEntry*> held;
  std::vector<Modifier> table;
  TimecycleState state;
};
// Null unless installed. The control functions and timecycle_native check for that, while the
// functions behind the thunks rely on it being set.
Timecycle* g_tc = nullptr;

struct FakeObject {
  char tag[16];
};
FakeObject* g_loader = nullptr;
FakeObject* g_table = nullptr;

// [SECTION] Reading a modifier file -----------------------------------------------------
// Just enough XML for the game's modifier files: a declaration, elements
// with double-quoted attributes, text; no entities, comments or CDATA.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<Element> children;
  std::string text;
};

// A recursive-descent reader with one cursor, at_, that only moves forward. Each step returns
// false at the first thing it does not accept, and the element may then be half filled. It keeps a
// reference to the text, which must outlive it, and is meant for one document() call.
class XmlReader {
 public:
  explicit XmlReader(const std::string& text) : s_(text) {}

  bool document(Element& root) {
    // The declaration must be the very first bytes, so a byte-order mark or a leading blank line
    // makes the file malformed.
    if (s_.compare(0, 6, "<?xml ") != 0) return false;
    size_t end = s_.find("?>");
    if (end == std::string::npos) return false;
    at_ = end + 2;
    space();
    if (!element(root, 0)) return false;
    space();
    // Only white space may follow the root, so a second root element or trailing text is refused.
    return at_ == s_.size();
  }

 private:
  static bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
  }
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
      ++at_;
  }
  bool name(std::string& out) {
    size_t start = at_;
    while (at_ < s_.size() && name_char(s_[at_])) ++at_;
    out = s_.substr(start, at_ - start);
    return !out.empty();
  }
  bool element(Element& e, int depth) {
    // The root has depth 0, so nine levels are accepted and a tenth is refused. This bounds the
    // recursion on any input.
    if (depth > 8 || at_ >= s_.size() || s_[at_] != '<') return false;
    ++at_;
    if (!name(e.name)) return false;
    for (;;) {
      // Remembers where the previous name or value ended. If no white space follows it, at_ is
      // still equal to before and another attribute is refused: a="1"b="2" fails, a="1" b="2"
      // passes.
      size_t before = at_;
      space();
      if (s_.compare(at_, 2, "/>") == 0) return at_ += 2, true;
      if (at_ < s_.size() && s_[at_] == '>') {
        ++at_;
        break;
      }
      std::string key;
      // The equals sign and the opening quote must follow the key directly, so a = "1" is refused.
      if (at_ == before || !name(key) || s_.compare(at_, 2, "=\"") != 0) return false;
      at_ += 2;
      size_t close = s_.find('"', at_);
      if (close == std::string::npos) return false;
      std::string value = s_.substr(at_, close - at_);
      // A repeated attribute makes the whole document malformed; neither value wins.
      if (value.find_first_of("<&") != std::string::npos || e.attributes.count(key)) return false;
      e.attributes[key] = value;
      at_ = close + 1;
    }
    for (;;) {
      if (at_ >= s_.size()) return false;
      // Must be tested before the child case, since a closing tag also begins with '<'.
      if (s_.compare(at_, 2, "</") == 0) {
        at_ += 2;
        std::string closing;
        if (!name(closing) || closing != e.name) return false;
        space();
        if (at_ >= s_.size() || s_[at_] != '>') return false;
        ++at_;
        return true;
      }
      if (s_[at_] == '<') {
        // A comment or CDATA section ends up here too, and fails because '!' cannot start a name.
        Element child;
        if (!element(child, depth + 1)) return false;
        e.children.push_back(std::move(child));
        continue;
      }
      if (s_[at_] == '&') return false;
      // Text from around the children is joined in one string, so "a<b/>c" leaves "ac". Callers
      // can therefore check for stray text with a single blank() call.
      e.text.push_back(s_[at_++]);
    }
  }

  const std::string& s_;
  size_t at_ = 0;
};

bool blank(const std::string& text) { return text.find_first_not_of(" \n\t\r") == std::string::npos; }

// Two numbers, as every modifier parameter holds.
bool two_numbers(const std::string& text) {
  // strtof skips leading white space and leaves end at p when it finds no number. "0.5 1" passes,
  // "0.5" fails on the second round, and "1 2 3" fails because " 3" is left over.
  const char* p = text.c_str();
  for (int i = 0; i < 2; ++i) {
    char* end = nullptr;
    std::strtof(p, &end);
    if (end == p) return false;
    p = end;
  }
  return blank(p);
}

// The names of the modifiers the file defines; empty when it is not a
// well-formed modifier file (the game then defines nothing from it).
std::vector<std::string> modifiers_of(const std::string& text, std::string& why) {
  // All or nothing: one bad element or parameter discards the names gathered so far and sets why.
  // On success why is left untouched, which is how data_file_load tells a refused file from one
  // that merely has no modifiers.
  Element root;
  // The comma expression sets the reason first, then returns the empty list.
  if (!XmlReader(text).document(root)) return why = "not well-formed XML", std::vector<std::string>();
  if (root.name != "timecycle_modifier_data" || !blank(root.text))
    return why = "the root is not timecycle_modifier_data", std::vector<std::string>();
  std::vector<std::string> names;
  for (const Element& modifier : root.children) {
    auto name = modifier.attributes.find("name");
    if (modifier.name != "modifier" || name == modifier.attributes.end() || name->second.empty() ||
        !blank(modifier.text))
      return why = "an element that is not a named modifier", std::vector<std::string>();
    for (const Element& parameter : modifier.children)
      if (!parameter.children.empty() || !two_numbers(parameter.text))
        return why = "parameter " + parameter.name + " of " + name->second + " is not two numbers",
               std::vector<std::string>();
    names.push_back(name->second);
  }
  return names;
}

// [SECTION] Memory files and the data-file loader ----------------------------------------
void WINAPI memory_file_name(char* out, u32 out_size, const void* bytes, u32 size, const char* name) {
  if (!out || out_size == 0) return;
  char path[512];
  // The whole path is built in a local buffer and used as the map key, while the caller gets as
  // much as out_size holds. A caller's buffer that is too short yields a path that
  // data_file_accepts will not find. For 120 bytes named "a.xml" the path ends in ",120,0:a.xml".
  std::snprintf(path, sizeof(path), "memory:$%p,%u,0:%s", bytes, size, name ? name : "");
  std::snprintf(out, out_size, "%s", path);
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  g_tc->named[path] = MemoryFile{bytes, size};
}

void* WINAPI data_file_loader() { return g_loader; }

bool WINAPI data_file_accepts(void* loader, const char* path) {
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  std::string text = path ? path : "";
  // Recorded before the decision, so a refused path shows up in the state as well.
  g_tc->state.last_path = text;
  return loader == g_loader && g_tc->accepts && g_tc->named.count(text);
}

bool WINAPI data_file_load(void* loader, game::DataFileEntry* entry) {
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  TimecycleState& state = g_tc->state;
  if (loader != g_loader || !entry) return false;
  // Misuse by the mod is written to problems as well as refused. A wrong loader or a null entry is
  // only refused.
  if (reinterpret_cast<uintptr_t>(entry) % 16 != 0) {
    state.problems.push_back("a data-file entry that is not 16-byte aligned");
    return false;
  }
  if (entry->type != game::DATA_FILE_TIMECYCLE_MODIFIERS) {
    state.problems.push_back("a data-file entry of type " + std::to_string(entry->type));
    return false;
  }
  // The path is a fixed array that may be filled without a terminator, so the length is bounded by
  // the array.
  std::string path(entry->path, strnlen(entry->path, sizeof(entry->path)));
  auto file = g_tc->named.find(path);
  if (file == g_tc->named.end()) return false;
  // The game reads the file where the mod keeps it.
  state.last_file.assign(static_cast<const char*>(file->second.bytes), file->second.size);
  // From here on the load counts as successful, even if the file turns out to define nothing: the
  // entry is held and has to be unloaded.
  ++state.loads;
  g_tc->held.push_back(entry);
  std::string why;
  for (const std::string& name : modifiers_of(state.last_file, why)) {
    // Hidden names are dropped only while loading. Modifiers already in the table stay there.
    bool hidden = false;
    for (const std::string& h : g_tc->hidden) hidden = hidden || h == name;
    if (!hidden) g_tc->table.push_back(Modifier{name, entry});
  }
  if (!why.empty()) state.problems.push_back("the modifier file defines nothing: " + why);
  return true;
}

// Releases one hold on the entry and removes every modifier that points to it. The table is walked
// from the back, so erasing an item does not shift those still to be visited. A wrong loader
// matches nothing and is reported as a problem.
void WINAPI data_file_unload(void* loader, game::DataFileEntry* entry) {
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  TimecycleState& state = g_tc->state;
  for (auto it = g_tc->held.begin(); it != g_tc->held.end(); ++it) {
    if (*it != entry || loader != g_loader) continue;
    g_tc->held.erase(it);
    ++state.unloads;
    // Its modifiers go with it.
    for (size_t i = g_tc->table.size(); i-- > 0;)
      if (g_tc->table[i].file == entry) g_tc->table.erase(g_tc->table.begin() + i);
    return;
  }
  state.problems.push_back("an unload of an entry the game does not hold");
}

// [SECTION] Hash, table and natives -------------------------------------------------------
// The fake game's string hash: one-at-a-time over the lower-cased text.
u32 hash_text(const char* text) {
  // Null and empty text both give 0. Lower-casing comes first, so "A" and "a" both give
  // 0xCA2E9442. The u8 cast keeps bytes from 0x80 up from being sign-extended.
  u32 h = 0;
  for (; text && *text; ++text) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    h += u8(c);
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

u32 WINAPI string_hash(const char* text) { return hash_text(text); }

// Returns the position of the first modifier with this hash, or -1 for no match or a foreign table
// pointer. Positions can shift after an unload, so an index is good only until then.
i32 WINAPI find_modifier(void* table, u32 name_hash) {
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  if (table != g_table) return -1;
  for (size_t i = 0; i < g_tc->table.size(); ++i)
    if (hash_text(g_tc->table[i].name.c_str()) == name_hash) return i32(i);
  return -1;
}

// The caller must already hold the mutex. Locking it here would deadlock timecycle_native, as
// std::mutex is not recursive.
bool in_table(const std::string& name) {
  for (const Modifier& m : g_tc->table)
    if (m.name == name) return true;
  return false;
}

// The NUL-terminated text at `address`, read only as far as committed,
// readable memory goes (a caller may pass anything); empty when there is
// none.
std::string text_at(u64 address) {
  std::string out;
  // Windows keeps the lowest 64 KB unmapped, so null and small integers passed as a pointer stop
  // here. The text is cut at 256 characters.
  while (address >= 0x10000 && out.size() < 256) {
    MEMORY_BASIC_INFORMATION region;
    // Checked again for each region the text runs into. If it reaches unreadable memory before its
    // NUL, the part already read is dropped.
    if (!VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof(region)) ||
        region.State != MEM_COMMIT || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)))
      return {};
    const char* p = reinterpret_cast<const char*>(address);
    const char* end = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    while (p < end && *p && out.size() < 256) out.push_back(*p++);
    // Stopping short of the region's end means the NUL or the length limit was reached. Otherwise
    // the text goes on in the next region.
    if (p < end) return out;
    address = u64(end);
  }
  return out;
}

}  // namespace

u32 game_string_hash(const char* text) { return hash_text(text); }

void timecycle_native(u64 hash, game::NativeCallFrame* frame) {
  if (!g_tc || !frame) return;
  bool set = hash == game::SET_TIMECYCLE_MODIFIER.hash;
  bool strength = hash == game::SET_TIMECYCLE_MODIFIER_STRENGTH.hash;
  bool clear = hash == game::CLEAR_TIMECYCLE_MODIFIER.hash;
  if (!set && !strength && !clear) return;
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  TimecycleState& state = g_tc->state;
  // A missing argument counts as 0, which text_at turns into an empty name.
  u64 first = frame->argument_count > 0 && frame->arguments ? frame->arguments[0] : 0;
  if (set) {
    std::string name = text_at(first);
    // Recorded before the table is consulted, so a SET of an unknown name appears in calls but
    // leaves the active modifier as it was.
    state.calls.push_back("SET " + name);
    // The game sets only a modifier its table has.
    if (in_table(name)) {
      state.modifier = name;
      state.strength = 1.0f;
    }
  } else if (strength) {
    // The float travels as raw bits in the low half of the 64-bit argument, so it is copied and
    // not converted: 0x3F800000 becomes 1.0 and is logged as "STRENGTH 1.000".
    f32 value;
    u32 bits = u32(first);
    std::memcpy(&value, &bits, 4);
    char text[48];
    std::snprintf(text, sizeof(text), "STRENGTH %.3f", double(value));
    state.calls.push_back(text);
    // Without an active modifier the call is logged but changes nothing.
    if (!state.modifier.empty()) state.strength = value;
  } else {
    state.calls.push_back("CLEAR");
    state.modifier.clear();
    state.strength = 0;
  }
}

// [SECTION] Installation and control --------------------------------------------------------
void install_timecycle(u8* image) {
  g_tc = new Timecycle();
  g_loader = new FakeObject{"data loader"};
  g_table = new FakeObject{"modifier table"};
  // Stores the pointer itself, not the object. Code that reads this place gets g_table, the value
  // find_modifier expects back.
  std::memcpy(image + at_build(game::TIMECYCLE_MODIFIER_TABLE), &g_table, 8);
  write_guarded_thunk(game::MEMORY_FILE_NAME, reinterpret_cast<void*>(&memory_file_name));
  write_guarded_thunk(game::DATA_FILE_LOADER, reinterpret_cast<void*>(&data_file_loader));
  write_guarded_thunk(game::DATA_FILE_ACCEPTS, reinterpret_cast<void*>(&data_file_accepts));
  write_guarded_thunk(game::DATA_FILE_LOAD, reinterpret_cast<void*>(&data_file_load));
  write_guarded_thunk(game::DATA_FILE_UNLOAD, reinterpret_cast<void*>(&data_file_unload));
  write_guarded_thunk(game::STRING_HASH, reinterpret_cast<void*>(&string_hash));
  write_guarded_thunk(game::TIMECYCLE_FIND_MODIFIER, reinterpret_cast<void*>(&find_modifier));
}

// No thunk may be called once this has run, as the functions behind them would use a null g_tc.
void remove_timecycle() {
  delete g_tc;
  g_tc = nullptr;
  delete g_loader;
  g_loader = nullptr;
  delete g_table;
  g_table = nullptr;
}

TimecycleState timecycle_state() {
  if (!g_tc) return {};
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  // Returns a copy, so the caller can read it without the lock. files_held and defined are filled
  // in only here, from the live lists; the stored state leaves them empty.
  TimecycleState state = g_tc->state;
  state.files_held = u32(g_tc->held.size());
  for (const Modifier& m : g_tc->table) state.defined.push_back(m.name);
  return state;
}

void timecycle_accept(bool on) {
  if (!g_tc) return;
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  g_tc->accepts = on;
}

void timecycle_hide(const std::string& modifier) {
  if (!g_tc) return;
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  // Names add up and stay hidden until the timecycle is removed.
  g_tc->hidden.push_back(modifier);
}

void timecycle_replace(const std::string& modifier) {
  if (!g_tc) return;
  std::lock_guard<std::mutex> lock(g_tc->mutex);
  // Skips the table check that the SET native makes, since the game's own modifiers need not come
  // from a loaded file.
  g_tc->state.calls.push_back("game SET " + modifier);
  g_tc->state.modifier = modifier;
  g_tc->state.strength = 1.0f;
}

std::string timecycle_summary() {
  TimecycleState s = timecycle_state();
  char text[256];
  // Anything beyond 255 characters, such as after a very long modifier name, is cut off.
  std::snprintf(text, sizeof(text), "modifier %s at %.3f, %u file%s held (%u loaded, %u handed back)",
                s.modifier.empty() ? "(none)" : s.modifier.c_str(), double(s.strength), s.files_held,
                s.files_held == 1 ? "" : "s", s.loads, s.unloads);
  return text;
}

// [SECTION] Scenario lines --------------------------------------------------------------------
bool timecycle_save_file(const std::wstring& path) {
  // If nothing has been loaded, this writes an empty file and still reports success. An existing
  // file is replaced.
  std::string bytes = timecycle_state().last_file;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
  CloseHandle(h);
  return ok;
}

bool timecycle_modifier_is(const std::string& modifier, const f32* strength) {
  TimecycleState s = timecycle_state();
  if (s.modifier != modifier) return false;
  // Both bounds are strict and allow for rounding: against 1.0, a strength of 1.0004 matches and
  // 1.001 does not. A null strength compares the name only.
  return !strength || (s.strength > *strength - 0.0005f && s.strength < *strength + 0.0005f);
}

}  // namespace zk_harness
