// The places of a game build other than the supported one (game_places.h):
// the remembered file, the search and the report.
//
// Sections:
//   [SECTION] State of the load
//   [SECTION] Lookups
//   [SECTION] The image and its code
//   [SECTION] Checks
//   [SECTION] Search
//   [SECTION] Natives
//   [SECTION] The remembered file
//   [SECTION] Report
//   [SECTION] Start
#include "zelkor-rt/engine/game_places.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/game_places_file.h"
#include "zelkor-rt/engine/guard.h"
#include "zelkor-rt/engine/natives.h"
#include "zelkor-rt/engine/signature.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/game_table.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/pe_image.h"
#include "zelkor-rt/sys/resolver.h"
#include "zelkor-rt/sys/windows_constants.h"

namespace zelkor {

namespace {

using game::GamePlace;
using game::PLACE_COUNT;
using game::PLACES;

// [SECTION] State of the load ------------------------------------------------------

enum PlaceStatus : u8 { NOT_KNOWN = 0, FOUND = 1, GONE = 2 };
enum FoundHow : u8 { SEARCHED = 0, REMEMBERED = 1 };
enum GoneWhy : u8 { NOT_FOUND = 0, AMBIGUOUS, NOT_SEARCHED, NO_IMAGE, NO_SIGNATURE };

struct PlaceResult {
  u8 status;     // PlaceStatus
  u8 how;        // FoundHow, when found
  u8 why;        // GoneWhy, when gone
  u32 match;     // offset where its signature matched
  u32 offset;    // offset of the place
  u32 matches;   // places its signature led to, when ambiguous
  u64 found_ms;  // into the search, when searched
};

ZK_PER_LOAD u8 g_started;  // game_places_start ran (or is running)
ZK_PER_LOAD u8 g_known;    // 1 once the tables below are complete (release store)
ZK_PER_LOAD PlaceResult g_places[PLACE_COUNT];
ZK_PER_LOAD u64 g_natives[game::NATIVE_COUNT];  // handler addresses

bool known() { return __atomic_load_n(&g_known, __ATOMIC_ACQUIRE) == 1; }

Opt<u32> place_index(u32 profile_offset) {
  for (u32 i = 0; i < PLACE_COUNT; ++i)
    if (PLACES[i].offset == profile_offset) return i;
  return none;
}

Opt<u32> native_index(const game::NativeInfo& native) {
  for (u32 i = 0; i < game::NATIVE_COUNT; ++i)
    if (game::ALL_NATIVES[i]->hash == native.hash) return i;
  return none;
}

// game_base when it may be added to, else 0.
u64 usable_base(const LinkRecord* link) {
  return link && game_pointer_ok(link->game_base) ? link->game_base : 0;
}

}  // namespace

// [SECTION] Lookups ----------------------------------------------------------------

bool supported_game_build() {
  LinkRecord* link = host_link();
  return link && link->game_timestamp == SUPPORTED_GAME_TIMESTAMP;
}

bool game_places_known() { return supported_game_build() || known(); }

u64 game_place_address(u32 profile_offset) {
  LinkRecord* link = host_link();
  u64 base = usable_base(link);
  if (base == 0) return 0;
  if (link->game_timestamp == SUPPORTED_GAME_TIMESTAMP) return base + profile_offset;
  if (!known()) return 0;
  Opt<u32> i = place_index(profile_offset);
  if (!i || g_places[*i].status != FOUND) return 0;
  return base + g_places[*i].offset;
}

bool game_place_gone(u32 profile_offset) {
  if (supported_game_build() || !known()) return false;
  Opt<u32> i = place_index(profile_offset);
  return !i || g_places[*i].status == GONE;
}

u64 native_handler_address(const game::NativeInfo& native) {
  LinkRecord* link = host_link();
  u64 base = usable_base(link);
  if (base == 0) return 0;
  if (link->game_timestamp == SUPPORTED_GAME_TIMESTAMP) return base + native.handler;
  if (!known()) return 0;
  Opt<u32> i = native_index(native);
  return i ? g_natives[*i] : 0;
}

namespace {

// [SECTION] The image and its code --------------------------------------------------

constexpr usize CHUNK = 1u << 20;       // bytes searched between looks at the clock
constexpr u32 REGION_QUERIES_MAX = 65536;
constexpr usize PLACES_FILE_LIMIT = 65536;

struct Range {
  u64 begin, end;  // addresses, end exclusive
};

bool readable_region(const MemoryRegion& region) {
  constexpr u32 READABLE = win::PAGE_READONLY | win::PAGE_READWRITE | win::PAGE_WRITECOPY |
                           win::PAGE_EXECUTE_READ | win::PAGE_EXECUTE_READWRITE |
                           win::PAGE_EXECUTE_WRITECOPY;
  return region.committed && (region.protection & READABLE) && !(region.protection & win::PAGE_GUARD);
}

bool headers_readable(u64 address, usize size) { return game_memory_readable(address, size); }

// Everything one start of another build works with.
struct Finder {
  Str mod_id;
  LinkRecord* link = nullptr;
  u64 base = 0;
  PeImage image;
  bool have_image = false;
  Range code[PE_SECTIONS_MAX];
  u32 code_count = 0;

  Signature signatures[PLACE_COUNT];
  bool signature_ok[PLACE_COUNT] = {};
  String signature_text[PLACE_COUNT];

  u64 start_us = 0;
  u64 search_ms = 0;          // the whole search, once it is over
  u64 searched_bytes = 0;
  bool stopped = false;       // the budget ran out
  u32 region_queries = 0;

  PlacesFile old_file;
  bool file_read = false;
  bool same_build = false;
  String old_text;
  Vec<String> notes;          // lines about the file, reported after the first line

  u64 elapsed_ms() const { return (clock_us() - start_us) / 1000; }
  bool out_of_time() const { return elapsed_ms() >= SEARCH_BUDGET_MS; }

  bool in_code(u64 address, usize size) const {
    for (u32 i = 0; i < code_count; ++i)
      if (address >= code[i].begin && address <= code[i].end && size <= code[i].end - address) return true;
    return false;
  }
};

void read_image(Finder& f) {
  f.have_image = f.base != 0 && read_pe_image(f.base, headers_readable, f.image);
  if (!f.have_image) return;
  for (u32 i = 0; i < f.image.section_count; ++i) {
    if (!f.image.is_code(i) || f.image.sections[i].size == 0) continue;
    u64 begin = f.base + f.image.sections[i].address;
    f.code[f.code_count++] = Range{begin, begin + f.image.sections[i].size};
  }
}

// [SECTION] Checks --------------------------------------------------------------------

// What a match leads to passes the place's check.
bool passes(const Finder& f, const GamePlace& place, u64 target) {
  if (place.kind == game::PlaceKind::Function)
    return f.in_code(target, place.code_length) && game_code_present(target) &&
           game_memory_readable(target, place.code_length) &&
           mem_equal(reinterpret_cast<const void*>(target), place.code, place.code_length);
  return target >= f.base && target - f.base <= u64(f.image.image_size) - 8 && (target & 7) == 0 &&
         game_memory_readable(target, 8);
}

// A remembered place: its signature still matches where it did and leads to
// the same place, which passes its check.
bool still_there(const Finder& f, u32 i, u32 match, u32 offset) {
  const Signature& s = f.signatures[i];
  u64 at = f.base + match;
  if (!f.in_code(at, s.length) || !game_memory_readable(at, s.length)) return false;
  const u8* bytes = reinterpret_cast<const u8*>(at);
  if (!signature_matches(s, bytes)) return false;
  u64 target = signature_target(s, at, bytes);
  return target == f.base + offset && passes(f, PLACES[i], target);
}

// [SECTION] Search -------------------------------------------------------------------------

// Searches [begin, end) region by region (readable regions that follow each
// other make one span) for the signatures; with `timed`, stops when the
// budget is spent.
void search_range(Finder& f, u64 begin, u64 end, const Signature* const* signatures,
                  SignatureMatches* matches, usize count, bool timed) {
  u64 at = begin;
  while (at < end && !f.stopped) {
    if (++f.region_queries > REGION_QUERIES_MAX) return;
    Opt<MemoryRegion> region = query_memory(at);
    if (!region || region->base + region->size <= at) return;
    u64 run_end = region->base + region->size;
    if (!readable_region(*region)) {
      at = run_end;
      continue;
    }
    while (run_end < end && f.region_queries < REGION_QUERIES_MAX) {
      ++f.region_queries;
      Opt<MemoryRegion> next = query_memory(run_end);
      if (!next || next->base != run_end || next->size == 0 || !readable_region(*next)) break;
      run_end = next->base + next->size;
    }
    if (run_end > end) run_end = end;
    ScanSpan span{reinterpret_cast<const u8*>(at), usize(run_end - at), at};
    for (usize from = 0; from < span.size; from += CHUNK) {
      usize to = span.size - from > CHUNK ? from + CHUNK : span.size;
      f.searched_bytes += find_signatures(span, from, to, signatures, matches, count);
      if (timed && f.out_of_time() && to < span.size) {
        f.stopped = true;
        return;
      }
    }
    at = run_end;
  }
}

// The window searched first for place i.
Range near_window(const Finder& f, u32 i) {
  u64 reference = f.base + PLACES[i].reference;
  u64 begin = reference > f.base + NEAR_WINDOW ? reference - NEAR_WINDOW : f.base;
  return Range{begin, reference + NEAR_WINDOW + game::SIGNATURE_MAX};
}

enum class Verdict { Found, None, Ambiguous };

// The matches of place i (those inside `window` when one is given): found
// when they lead to exactly one place that passes its check.
Verdict judge(Finder& f, u32 i, const SignatureMatches& matches, const Range* window) {
  const Signature& s = f.signatures[i];
  u64 targets[MATCHES_KEPT];
  u64 first_match[MATCHES_KEPT];
  u32 distinct = 0;
  u32 kept = matches.count < MATCHES_KEPT ? matches.count : MATCHES_KEPT;
  for (u32 k = 0; k < kept; ++k) {
    u64 at = matches.at[k];
    if (window && (at < window->begin || at >= window->end)) continue;
    u64 target = signature_target(s, at, reinterpret_cast<const u8*>(at));
    if (!passes(f, PLACES[i], target)) continue;
    bool seen = false;
    for (u32 d = 0; d < distinct; ++d) seen = seen || targets[d] == target;
    if (seen) continue;
    targets[distinct] = target;
    first_match[distinct] = at;
    ++distinct;
  }
  PlaceResult& r = g_places[i];
  // Matches beyond those kept may lead elsewhere: the place is not certain.
  if (distinct > 1 || (matches.count > MATCHES_KEPT && !window)) {
    r.status = GONE;
    r.why = AMBIGUOUS;
    r.matches = matches.count > distinct ? matches.count : distinct;
    return Verdict::Ambiguous;
  }
  if (distinct == 0) return Verdict::None;
  r.status = FOUND;
  r.how = SEARCHED;
  r.match = u32(first_match[0] - f.base);
  r.offset = u32(targets[0] - f.base);
  r.found_ms = f.elapsed_ms();
  return Verdict::Found;
}

// Every place still not known: near its expected place first (the windows
// that overlap searched as one), then through every code section at once.
void search(Finder& f) {
  Vec<u32> pending;
  for (u32 i = 0; i < PLACE_COUNT; ++i)
    if (g_places[i].status == NOT_KNOWN) pending.push(i);
  if (pending.empty()) return;

  // Near: pending places in the order of their windows; overlapping windows join.
  stable_sort(pending, [&f](u32 a, u32 b) { return near_window(f, a).begin < near_window(f, b).begin; });
  Vec<const Signature*> group;
  Vec<u32> members;
  Vec<SignatureMatches> matches;
  usize k = 0;
  while (k < pending.size() && !f.stopped) {
    Range joined = near_window(f, pending[k]);
    group.clear();
    members.clear();
    while (k < pending.size() && near_window(f, pending[k]).begin <= joined.end) {
      Range w = near_window(f, pending[k]);
      if (w.end > joined.end) joined.end = w.end;
      group.push(&f.signatures[pending[k]]);
      members.push(pending[k]);
      ++k;
    }
    matches.clear();
    matches.resize(group.size(), SignatureMatches{});
    for (u32 c = 0; c < f.code_count; ++c) {
      u64 begin = joined.begin > f.code[c].begin ? joined.begin : f.code[c].begin;
      u64 end = joined.end < f.code[c].end ? joined.end : f.code[c].end;
      if (begin < end) search_range(f, begin, end, group.data(), matches.data(), group.size(), true);
    }
    if (f.stopped) break;
    for (usize m = 0; m < members.size(); ++m) {
      Range w = near_window(f, members[m]);
      judge(f, members[m], matches[m], &w);
    }
  }

  // Everywhere else, for what is left.
  group.clear();
  members.clear();
  for (u32 i : pending)
    if (g_places[i].status == NOT_KNOWN) {
      group.push(&f.signatures[i]);
      members.push(i);
    }
  if (!group.empty() && !f.stopped) {
    matches.clear();
    matches.resize(group.size(), SignatureMatches{});
    for (u32 c = 0; c < f.code_count && !f.stopped; ++c)
      search_range(f, f.code[c].begin, f.code[c].end, group.data(), matches.data(), group.size(), true);
    if (!f.stopped)
      for (usize m = 0; m < members.size(); ++m)
        if (judge(f, members[m], matches[m], nullptr) == Verdict::None) {
          g_places[members[m]].status = GONE;
          g_places[members[m]].why = NOT_FOUND;
        }
  }
  for (u32 i : pending)
    if (g_places[i].status == NOT_KNOWN) {
      g_places[i].status = GONE;
      g_places[i].why = NOT_SEARCHED;
    }
}

// [SECTION] Natives ----------------------------------------------------------------------------

// Whether the handler at `address` is the native's: in the code, with its
// first bytes and the instruction loading its hash.
bool handler_is(const Finder& f, const game::NativeInfo& native, u64 address) {
  if (!f.in_code(address, game::NATIVE_BODY_AT) || !game_code_present(address) ||
      !game_memory_readable(address, game::NATIVE_BODY_AT))
    return false;
  const u8* code = reinterpret_cast<const u8*>(address);
  if (!mem_equal(code, native.code, sizeof native.code)) return false;
  const u8* load = code + native.hash_load_at;
  u64 hash;
  mem_copy(&hash, load + sizeof native.hash_load, 8);
  return mem_equal(load, native.hash_load, sizeof native.hash_load) && hash == native.hash;
}

// Every native of the profile, by hash, from the registration; 0 for one
// that is not there or whose handler is not its.
u32 read_registration(const Finder& f) {
  Opt<u32> place = place_index(game::NATIVE_REGISTRATION);
  if (!place || g_places[*place].status != FOUND) return 0;
  u64 at = f.base + g_places[*place].offset;
  if (!game_memory_readable(at, sizeof(game::NativeRegistration))) return 0;
  auto registration = load_game<game::NativeRegistration>(at);
  u64 count = registration.count < game::NATIVE_REGISTRATION_MAX ? registration.count
                                                                   : game::NATIVE_REGISTRATION_MAX;
  if (count == 0 || !game_pointer_ok(registration.entries) ||
      !game_memory_readable(registration.entries, usize(count) * sizeof(game::NativeRegistrationEntry)))
    return 0;
  u32 found = 0;
  for (u64 e = 0; e < count && found < game::NATIVE_COUNT; ++e) {
    auto entry = load_game<game::NativeRegistrationEntry>(registration.entries +
                                                          e * sizeof(game::NativeRegistrationEntry));
    for (u32 n = 0; n < game::NATIVE_COUNT; ++n) {
      const game::NativeInfo& native = *game::ALL_NATIVES[n];
      if (g_natives[n] != 0 || entry.hash != native.hash || !handler_is(f, native, entry.handler)) continue;
      g_natives[n] = entry.handler;
      ++found;
    }
  }
  return found;
}

// [SECTION] The remembered file ------------------------------------------------------------------

WString places_file_path(Str mod_id) { return mod_file_path(mod_id, GAME_PLACES_FILE); }

String file_name_text(Str mod_id) { return cat("mods\\", mod_id, "\\", GAME_PLACES_FILE); }

void read_remembered(Finder& f) {
  if (f.mod_id.empty()) return;
  Result<String> text = read_file(places_file_path(f.mod_id), PLACES_FILE_LIMIT);
  if (!text) return;
  f.file_read = true;
  f.old_text = static_cast<String&&>(*text);
  f.old_file = parse_places_file(f.old_text);
  f.same_build = f.old_file.has_build && f.old_file.timestamp == f.link->game_timestamp &&
                 f.old_file.image_size == f.image.image_size;
  if (!f.old_file.unreadable.empty()) {
    String line = cat("game: ", GAME_PLACES_FILE, ": line");
    if (f.old_file.unreadable.size() > 1) line.push('s');
    for (usize i = 0; i < f.old_file.unreadable.size(); ++i) {
      line.append(i == 0 ? " " : ", ");
      append_u64(line, f.old_file.unreadable[i]);
    }
    line.append(" not understood, ignored");
    f.notes.push(static_cast<String&&>(line));
  }
  if (f.old_file.has_build && !f.same_build) {
    String line = cat("game: ", GAME_PLACES_FILE, " is of build 0x");
    append_hex(line, f.old_file.timestamp, 8);
    line.append(" (image of 0x");
    append_hex(line, f.old_file.image_size);
    line.append(" bytes), not this one: its places are searched anew");
    f.notes.push(static_cast<String&&>(line));
  }
}

// Each place's signature: the file's, where it gives one that can be read,
// else the profile's.
void choose_signatures(Finder& f) {
  for (u32 i = 0; i < PLACE_COUNT; ++i) f.signature_text[i] = String(PLACES[i].signature);
  for (const NamedSignature& entry : f.old_file.signatures) {
    u32 index = PLACE_COUNT;
    for (u32 i = 0; i < PLACE_COUNT; ++i)
      if (entry.name == Str(PLACES[i].name)) index = i;
    String line = cat("game: ", GAME_PLACES_FILE, " line ", u64_text(entry.line), ": ");
    if (index == PLACE_COUNT) {
      f.notes.push(cat(line, "no game place is called ", entry.name));
      continue;
    }
    Signature parsed;
    String why;
    if (!parse_signature(entry.signature, parsed, why)) {
      f.notes.push(cat(line, "the signature of ", entry.name, " cannot be read (", why,
                       "); the profile's is used"));
      continue;
    }
    f.signature_text[index] = entry.signature;
  }
  for (u32 i = 0; i < PLACE_COUNT; ++i) {
    String why;
    f.signature_ok[i] = parse_signature(f.signature_text[i], f.signatures[i], why);
    if (!f.signature_ok[i]) {
      g_places[i].status = GONE;
      g_places[i].why = NO_SIGNATURE;
    }
  }
}

// What the file remembers of this build, checked again.
void take_remembered(Finder& f) {
  if (!f.same_build) return;
  for (const RememberedPlace& entry : f.old_file.found)
    for (u32 i = 0; i < PLACE_COUNT; ++i) {
      if (entry.name != Str(PLACES[i].name) || g_places[i].status != NOT_KNOWN) continue;
      if (!still_there(f, i, entry.match, entry.offset)) continue;
      g_places[i] = PlaceResult{FOUND, REMEMBERED, 0, entry.match, entry.offset, 0, 0};
    }
  for (const NamedSignature& entry : f.old_file.gone)
    for (u32 i = 0; i < PLACE_COUNT; ++i)
      if (entry.name == Str(PLACES[i].name) && g_places[i].status == NOT_KNOWN &&
          entry.signature == f.signature_text[i].view())
        g_places[i] = PlaceResult{GONE, REMEMBERED, NOT_FOUND, 0, 0, 0, 0};
}

// The file for this build as it stands now; written when it differs from
// what was read. Returns the summary's last words.
String keep_remembered(Finder& f) {
  if (f.mod_id.empty()) return String("nothing kept (no mod id)");
  PlacesFile file;
  file.has_build = true;
  file.timestamp = f.link->game_timestamp;
  file.image_size = f.image.image_size;
  for (u32 i = 0; i < PLACE_COUNT; ++i) {
    const PlaceResult& r = g_places[i];
    if (r.status == FOUND) file.found.push(RememberedPlace{String(PLACES[i].name), r.match, r.offset});
    if (r.status == GONE && (r.why == NOT_FOUND || r.why == AMBIGUOUS))
      file.gone.push(NamedSignature{String(PLACES[i].name), f.signature_text[i], 0});
  }
  file.signatures = f.old_file.signatures;
  String text = format_places_file(file);
  String name = file_name_text(f.mod_id);
  if (f.file_read && text == f.old_text) return cat("read from ", name);
  WString folder = game_folder();
  if (folder.empty()) return cat("not kept in ", name, ": the game folder is not known");
  append_utf16(folder, "mods");
  create_folder(folder);
  append_utf16(folder, cat("\\", f.mod_id));
  create_folder(folder);
  Status written = write_file_atomic(places_file_path(f.mod_id), text);
  if (!written) return cat("not kept in ", name, ": ", written.error().log_text());
  return cat("kept in ", name);
}

// [SECTION] Report -----------------------------------------------------------------------------

String reason_text(const PlaceResult& r) {
  switch (r.why) {
    case AMBIGUOUS: return cat("found in ", u64_text(r.matches), " places, none of them certain");
    case NOT_SEARCHED: return cat("not searched: the search stopped after ", u64_text(SEARCH_BUDGET_MS), " ms");
    case NO_IMAGE: return String("not searched: the game image has no readable header");
    case NO_SIGNATURE: return String("has no signature that can be read");
    default: return String("not found in this game build");
  }
}

// The "off:" line of each feature one of whose places cannot be used (what
// `problem` says of place i; empty when it can), then the "on:" line.
template <typename Problem>
void report_features(Problem problem) {
  String on;
  for (const char* feature : game::FEATURES) {
    String off;
    for (u32 i = 0; i < PLACE_COUNT; ++i) {
      if (Str(PLACES[i].feature) != Str(feature)) continue;
      String why = problem(i);
      if (why.empty()) continue;
      off.append(off.empty() ? "" : "; ");
      off.append(why);
    }
    if (!off.empty()) {
      log_line(cat("game: ", feature, " off: ", off));
      continue;
    }
    on.append(on.empty() ? "" : ", ");
    on.append(feature);
  }
  log_line(cat("game: on: ", on.empty() ? Str("nothing") : on.view()));
}

void report(Finder& f, u32 natives_found, Str kept) {
  for (const String& note : f.notes) log_line(note);
  u32 found = 0, remembered = 0, gone = 0;
  for (u32 i = 0; i < PLACE_COUNT; ++i) {
    const PlaceResult& r = g_places[i];
    if (r.status == GONE) ++gone;
    if (r.status != FOUND) continue;
    (r.how == REMEMBERED ? remembered : found) += 1;
    if (r.offset == PLACES[i].offset) continue;
    String line = cat("game: ", PLACES[i].name, " found at +0x");
    append_hex(line, r.offset);
    if (r.how == REMEMBERED) {
      line.append(" (remembered)");
    } else {
      line.append(" (");
      append_u64(line, r.found_ms);
      line.append(" ms)");
    }
    log_line(line);
  }

  Opt<u32> registration = place_index(game::NATIVE_REGISTRATION);
  if (registration && g_places[*registration].status == FOUND) {
    log_line(cat("game: ", u64_text(natives_found), " of ", u64_text(game::NATIVE_COUNT),
                 " natives found through the native registration"));
    for (u32 n = 0; n < game::NATIVE_COUNT; ++n)
      if (g_natives[n] == 0)
        log_line(cat("game: native ", game::ALL_NATIVES[n]->name,
                     " not found in this game build; its calls answer 0"));
  }

  u32 wanted = 0, resolved = 0;
  for (const ImportCellInfo& cell : IMPORT_CELLS) {
    if (!cell.through_game_table) continue;
    ++wanted;
    if (resolve_system_function(cell.function)) ++resolved;
  }
  log_line(cat("game: ", u64_text(resolved), " of ", u64_text(wanted), " Windows functions found ",
               accepted_game_table() ? "through the game table" : "in the game's import table"));

  report_features([](u32 i) {
    return g_places[i].status == FOUND ? String() : cat(PLACES[i].name, " ", reason_text(g_places[i]));
  });

  String summary = cat("game: ", u64_text(PLACE_COUNT), " places: ", u64_text(found),
                       " found by their code in ", u64_text(f.search_ms), " ms (");
  append_u64(summary, f.searched_bytes);
  summary.append(cat(" bytes searched), ", u64_text(remembered), " remembered, ", u64_text(gone), " gone; ", kept));
  log_line(summary);
}

// The supported build: nothing is searched; a place whose guard would fail
// there (its code differs or cannot be read, or its data cannot be read) is
// named with the feature it turns off, in the guard's words.
String supported_place_problem(u64 base, const GamePlace& place) {
  u64 address = base + place.offset;
  bool function = place.kind == game::PlaceKind::Function;
  bool readable = function ? game_code_present(address) && game_memory_readable(address, place.code_length)
                            : game_memory_readable(address, 8);
  if (readable && (!function || mem_equal(reinterpret_cast<const void*>(address), place.code, place.code_length)))
    return String();
  String line = cat(place.name, " at +0x");
  append_hex(line, place.offset);
  line.append(readable ? " does not match this game build" : " cannot be read");
  return line;
}

void report_supported_build(LinkRecord* link) {
  u64 base = usable_base(link);
  PeImage image;
  String first = cat("game: build 0x");
  append_hex(first, SUPPORTED_GAME_TIMESTAMP, 8);
  if (base == 0) {
    // Every place is off for the one reason: no line of each.
    log_line(cat(first, " is the supported build, but no game image is there: no game place can be read"));
    log_line("game: on: nothing");
    return;
  }
  if (read_pe_image(base, headers_readable, image)) {
    first.append(" (image of 0x");
    append_hex(first, image.image_size);
    first.append(" bytes)");
  } else {
    first.append(" (no readable image header)");
  }
  first.append(" is the supported build: its places are at their own offsets");
  log_line(first);
  report_features([base](u32 i) { return supported_place_problem(base, PLACES[i]); });
}

}  // namespace

// [SECTION] Start ----------------------------------------------------------------------------------

void game_places_start(Str mod_id) {
  if (g_started) return;
  g_started = 1;
  LinkRecord* link = host_link();
  if (!link) return;
  if (link->game_timestamp == SUPPORTED_GAME_TIMESTAMP) {
    report_supported_build(link);
    return;
  }

  Finder* f = alloc_object<Finder>();
  f->mod_id = mod_id;
  f->link = link;
  f->base = usable_base(link);
  f->start_us = clock_us();
  for (PlaceResult& r : g_places) r = PlaceResult{};
  for (u64& handler : g_natives) handler = 0;
  read_image(*f);

  String first = cat("game: build 0x");
  append_hex(first, link->game_timestamp, 8);
  if (!f->have_image) {
    first.append(" is not the supported build 0x");
    append_hex(first, SUPPORTED_GAME_TIMESTAMP, 8);
    first.append(" and its image has no readable header: no game place can be found");
    log_line(first);
    for (PlaceResult& r : g_places) r = PlaceResult{GONE, 0, NO_IMAGE, 0, 0, 0, 0};
    __atomic_store_n(&g_known, 1, __ATOMIC_RELEASE);
    report(*f, 0, "nothing kept");
    free_object(f);
    return;
  }
  first.append(" (image of 0x");
  append_hex(first, f->image.image_size);
  first.append(" bytes) is not the supported build 0x");
  append_hex(first, SUPPORTED_GAME_TIMESTAMP, 8);
  first.append(": its places are found by their code");
  log_line(first);

  read_remembered(*f);
  choose_signatures(*f);
  take_remembered(*f);
  search(*f);
  u32 natives = read_registration(*f);
  f->search_ms = f->elapsed_ms();
  String kept = keep_remembered(*f);
  __atomic_store_n(&g_known, 1, __ATOMIC_RELEASE);
  report(*f, natives, kept);
  free_object(f);
}

}  // namespace zelkor
