// The harness's game builds and their images (game_image.h).
#include "tools/harness/game_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zk_harness {

namespace game = zelkor::game;

namespace {

// [SECTION] Builds ------------------------------------------------------------------

// The moved build's shifts: code by a few pages, the menu movie's code far
// beyond the near search, the import cells and the data by less.
constexpr u32 CODE_SHIFT = 0x2C40;
// The range lies inside the code section, so build_offset has to test it before the general code
// range. The shift keeps it there: 0x22A0000 becomes 0x36A0000, still below CODE_SECTION_END.
constexpr u32 MOVIE_CODE_BEGIN = 0x22A0000, MOVIE_CODE_END = 0x22A2000;
constexpr u32 MOVIE_CODE_SHIFT = 0x1400000;
// Also a range within a larger one, here the read-only section. Its shift is a multiple of 8, so
// the moved cells keep their 8-byte alignment.
constexpr u32 IMPORT_CELLS_BEGIN = 0x6790000, IMPORT_CELLS_END = 0x67A0000;
constexpr u32 IMPORT_CELLS_SHIFT = 0x2A0;
constexpr u32 DATA_SHIFT = 0x3A8;

// Copies bytes, so the offset needs no alignment. Callers name T to fix how many bytes are
// written; nothing checks the offset against the image size.
template <typename T>
void put(u8* image, u32 offset, T value) {
  std::memcpy(image + offset, &value, sizeof(T));
}

// Compares profile offsets, so it must be asked before build_offset has moved the value.
bool removed_in_broken(u32 profile_offset) {
  return profile_offset == game::SOUND_PLAY_FRONTEND.offset || profile_offset == game::GAME_PADS;
}

}  // namespace

const char* game_build_name(GameBuild build) {
  switch (build) {
    case GameBuild::Moved: return "moved";
    case GameBuild::Broken: return "broken";
    default: return "supported";
  }
}

// Matches the exact names game_build_name gives, so the two cannot drift apart. An unknown name
// leaves `out` untouched.
bool parse_game_build(const std::string& name, GameBuild& out) {
  for (GameBuild build : {GameBuild::Supported, GameBuild::Moved, GameBuild::Broken})
    if (name == game_build_name(build)) {
      out = build;
      return true;
    }
  return false;
}

// Moved and broken share one timestamp, so the timestamp alone cannot tell them apart.
u32 game_build_timestamp(GameBuild build) {
  return build == GameBuild::Supported ? zelkor::SUPPORTED_GAME_TIMESTAMP : MOVED_BUILD_TIMESTAMP;
}

// The narrow ranges come before the wide ones that contain them. In the moved build 0x22A0010 goes
// to 0x36A0010, 0x2000 to 0x4C40, 0x6790008 to 0x67902A8 and 0x7000000 to 0x70003A8. Offsets below
// CODE_SECTION are headers and stay put.
u32 build_offset(GameBuild build, u32 offset) {
  if (build == GameBuild::Supported || offset < CODE_SECTION) return offset;
  if (offset >= MOVIE_CODE_BEGIN && offset < MOVIE_CODE_END) return offset + MOVIE_CODE_SHIFT;
  if (offset < CODE_SECTION_END) return offset + CODE_SHIFT;
  if (offset >= IMPORT_CELLS_BEGIN && offset < IMPORT_CELLS_END) return offset + IMPORT_CELLS_SHIFT;
  return offset + DATA_SHIFT;
}

bool build_has_place(GameBuild build, u32 profile_offset) {
  return build != GameBuild::Broken || !removed_in_broken(profile_offset);
}

bool build_has_native(GameBuild build, u64 hash) {
  return build != GameBuild::Broken || hash != game::GET_CLOCK_MINUTES.hash;
}

// [SECTION] Writing an image ------------------------------------------------------------

namespace {

// The optional header follows the 4-byte signature and the 20-byte file header. Its 240 bytes are
// 112 of fields and 16 directories of 8. The section table thus starts at 0x188, and three entries
// of 40 bytes end at 0x200, short of IMPORTS.
constexpr u32 PE_HEADER = 0x80;
constexpr u32 OPTIONAL_HEADER = PE_HEADER + 24;
constexpr u32 SECTION_TABLE = OPTIONAL_HEADER + 240;
// These areas are packed by hand below CODE_SECTION and no write checks their ends. IMPORTS has
// room for 12 descriptors including the closing zero one, NAME_TABLES for 64 entries including gap
// slots and terminators. More import cells may need the areas moved.
constexpr u32 IMPORTS = 0x400;             // import descriptors
constexpr u32 GAMEINPUT_NAME = 0x500;
constexpr u32 GAMEINPUT_NAMES = 0x600;
constexpr u32 MODULE_NAMES = 0x800;        // the import cells' module names
constexpr u32 NAME_TABLES = 0xA00;         // their lookup tables
constexpr u32 FUNCTION_NAMES = 0xC00;      // hint/name entries

struct SectionInfo {
  const char* name;
  u32 begin, end, characteristics;
};
constexpr SectionInfo SECTIONS[] = {
    {".text", CODE_SECTION, CODE_SECTION_END, 0x60000020},                        // code, execute, read
    {".rdata", CODE_SECTION_END, READ_ONLY_SECTION_END, 0x40000040},              // data, read
    {".data", READ_ONLY_SECTION_END, u32(game::IMAGE_SIZE), 0xC0000040},          // data, read, write
};

// Takes 12 bytes and overwrites rax. The address is absolute, so the target may lie any distance
// from the image.
void write_jump(u8* at, const void* target) {
  at[0] = 0x48;  // mov rax, imm64
  at[1] = 0xB8;
  u64 address = reinterpret_cast<u64>(target);
  std::memcpy(at + 2, &address, 8);
  at[10] = 0xFF;  // jmp rax
  at[11] = 0xE0;
}

// The import cells' modules in the order the profile first names them.
std::vector<std::string> cell_modules() {
  std::vector<std::string> out;
  // First-seen order matters: a module's index here decides its descriptor's position in
  // write_image_headers.
  for (const auto& cell : game::BUILTIN_IMPORT_CELLS) {
    bool seen = false;
    for (const std::string& m : out) seen = seen || m == cell.module;
    if (!seen) out.push_back(cell.module);
  }
  return out;
}

}  // namespace

// Relies on a zeroed image: header fields not set here, the ends of section names, and the
// terminators of the descriptor list and lookup tables are all zeros that nobody writes.
void write_image_headers(u8* image, GameBuild build) {
  put<u16>(image, 0, 0x5A4D);  // "MZ"
  put<u32>(image, 0x3C, PE_HEADER);
  put<u32>(image, PE_HEADER, 0x00004550);  // "PE\0\0"
  put<u16>(image, PE_HEADER + 4, 0x8664);  // machine
  put<u16>(image, PE_HEADER + 6, u16(sizeof(SECTIONS) / sizeof(SECTIONS[0])));
  put<u32>(image, PE_HEADER + 8, game_build_timestamp(build));
  put<u16>(image, PE_HEADER + 20, 240);    // size of the optional header
  put<u16>(image, OPTIONAL_HEADER, 0x20B);  // 64-bit optional header
  put<u32>(image, OPTIONAL_HEADER + 56, u32(game::IMAGE_SIZE));
  put<u32>(image, OPTIONAL_HEADER + 108, 16);  // data directories
  u32 section = SECTION_TABLE;
  for (const SectionInfo& s : SECTIONS) {
    std::memcpy(image + section, s.name, std::strlen(s.name));
    put<u32>(image, section + 8, s.end - s.begin);
    put<u32>(image, section + 12, s.begin);
    put<u32>(image, section + 36, s.characteristics);
    section += 40;
  }

  // Descriptor 0: gameinput.dll by ordinal 1.
  std::vector<std::string> modules = cell_modules();
  // Counts the GameInput descriptor too; the directory size below adds one more for the zero
  // terminator. Three modules give 4 descriptors and a size of 100 bytes.
  u32 descriptors = u32(modules.size()) + 1;
  put<u32>(image, OPTIONAL_HEADER + 112 + 8, IMPORTS);
  put<u32>(image, OPTIONAL_HEADER + 112 + 12, (descriptors + 1) * 20);
  put<u32>(image, IMPORTS + 0, GAMEINPUT_NAMES);
  put<u32>(image, IMPORTS + 12, GAMEINPUT_NAME);
  put<u32>(image, IMPORTS + 16, GAMEINPUT_IMPORT_CELL);
  std::memcpy(image + GAMEINPUT_NAME, "GameInput.dll", 14);  // the case differs on purpose
  // The top bit marks an import by ordinal, the low bits hold the ordinal. The zero entry after it
  // ends the table.
  put<u64>(image, GAMEINPUT_NAMES, (1ull << 63) | 1);

  // One descriptor per module: its cells lie together in the build's import
  // table; slots between them are the module's other imports.
  constexpr const char* OTHER = "ZkOtherImport";
  // Each hint/name entry starts with a two-byte hint, left 0, hence the + 2. All gap slots share
  // this one entry, and real names begin behind it at 0xC10.
  u32 other_name = FUNCTION_NAMES;
  std::memcpy(image + other_name + 2, OTHER, std::strlen(OTHER) + 1);
  u32 next_name = other_name + 2 + u32(std::strlen(OTHER)) + 1;
  u32 module_name = MODULE_NAMES;
  u32 name_table = NAME_TABLES;
  for (size_t m = 0; m < modules.size(); ++m) {
    // Modules come from the cell list itself, so each has at least one cell and `low` is set by
    // the loop.
    u32 low = ~0u, high = 0;
    for (const auto& cell : game::BUILTIN_IMPORT_CELLS)
      if (modules[m] == cell.module) {
        low = std::min(low, cell.offset);
        high = std::max(high, cell.offset);
      }
    u32 d = IMPORTS + u32(m + 1) * 20;
    put<u32>(image, d + 0, name_table);
    put<u32>(image, d + 12, module_name);
    // Only the first cell's address is stored; a reader finds the others by stepping 8 bytes along
    // with the lookup table. That works because all cells in the import range move by the same
    // shift.
    put<u32>(image, d + 16, build_offset(build, low));
    std::memcpy(image + module_name, modules[m].c_str(), modules[m].size() + 1);
    module_name += u32(modules[m].size()) + 1;
    // Walks profile offsets, not moved ones, and writes one lookup entry per 8-byte slot. With
    // cells at low and low + 0x10, three entries come out and the middle one names OTHER. A cell
    // not a multiple of 8 from `low` would be missed.
    for (u32 at = low; at <= high; at += 8) {
      u32 entry = other_name;
      for (const auto& cell : game::BUILTIN_IMPORT_CELLS)
        if (cell.offset == at) {
          entry = next_name;
          std::memcpy(image + next_name + 2, cell.function(), std::strlen(cell.function()) + 1);
          next_name += 2 + u32(std::strlen(cell.function())) + 1;
        }
      put<u64>(image, name_table, entry);
      name_table += 8;
    }
    name_table += 8;  // the table's end
  }
}

// Needs length + 12 bytes at the place. Returning 0 for a missing place is unambiguous, since
// offset 0 holds the MZ header.
u32 write_function(u8* image, GameBuild build, u32 profile_offset, const u8* code, u32 length,
                   const void* target) {
  if (!build_has_place(build, profile_offset)) return 0;
  u32 at = build_offset(build, profile_offset);
  std::memcpy(image + at, code, length);
  write_jump(image + at + length, target);
  return at;
}

u32 write_guarded(u8* image, GameBuild build, const game::GuardedFunction& function, const void* target) {
  return write_function(image, build, function.offset, function.code, sizeof function.code, target);
}

u32 write_routine(u8* image, GameBuild build, const game::CheckedRoutine& routine, const void* target) {
  return write_function(image, build, routine.offset, routine.code, routine.length, target);
}

// The order of writes counts: the general first bytes go down before the hash load and its 8-byte
// hash, which replace part of them if they overlap. The jump goes last, at its fixed distance from
// the handler's start.
u32 write_native(u8* image, GameBuild build, const game::NativeInfo& native, const void* target) {
  if (!build_has_native(build, native.hash)) return 0;
  u32 at = build_offset(build, native.handler);
  std::memcpy(image + at, native.code, sizeof native.code);
  std::memcpy(image + at + native.hash_load_at, native.hash_load, sizeof native.hash_load);
  std::memcpy(image + at + native.hash_load_at + sizeof native.hash_load, &native.hash, 8);
  write_jump(image + at + game::NATIVE_BODY_AT, target);
  return at;
}

// The lea's displacement counts from the end of the instruction and fills its last four bytes.
// Code and data move by different shifts, so it is worked out per build: for ordinary code and
// data the moved build's value is 0x2898 lower than the supported one's.
void write_data_references(u8* image, GameBuild build) {
  for (const game::GamePlace& place : game::PLACES) {
    if (place.kind != game::PlaceKind::Data || !build_has_place(build, place.offset)) continue;
    u32 at = build_offset(build, place.reference);
    std::memcpy(image + at, place.code, 8);
    std::memcpy(image + at + 8, game::DATA_REFERENCE_LEA, sizeof game::DATA_REFERENCE_LEA);
    u32 next = at + game::DATA_REFERENCE_SIZE;
    // Widened to 64 bits before subtracting, so a place below the code gives a proper negative
    // distance.
    zelkor::i32 displacement = zelkor::i32(zelkor::i64(build_offset(build, place.offset)) - zelkor::i64(next));
    std::memcpy(image + next - 4, &displacement, 4);
  }
}

// Entries hold absolute addresses, so the image must already be where it will be used; a copy
// elsewhere would still point into this one.
void write_native_registration(u8* image, GameBuild build) {
  u32 at = build_offset(build, game::NATIVE_REGISTRATION);
  auto* entries = reinterpret_cast<game::NativeRegistrationEntry*>(image + at + sizeof(game::NativeRegistration));
  u32 count = 0;
  u64 base = reinterpret_cast<u64>(image);
  if (build != GameBuild::Supported)
    entries[count++] = {game::GET_GAME_TIMER.hash, base + build_offset(build, game::GET_CLOCK_HOURS.handler)};
  for (const game::NativeInfo* native : game::ALL_NATIVES)
    if (build_has_native(build, native->hash))
      entries[count++] = {native->hash, base + build_offset(build, native->handler)};
  game::NativeRegistration registration{reinterpret_cast<u64>(entries), count, 0};
  std::memcpy(image + at, &registration, sizeof registration);
}

}  // namespace zk_harness
