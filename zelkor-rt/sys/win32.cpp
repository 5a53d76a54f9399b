/*
 * Finds modules and functions by reading the process's own memory: the loader's module list gives
 * an image base, and that image's export table gives an address. find_module takes its process
 * block from the seams, so a test can swap the list it walks. find_export and follow_forwarder
 * call each other when an export points into another module, and a depth count ends that
 * recursion. The foreground check does no lookup itself and goes through the Windows table.
 */
#include "zelkor-rt/sys/win32.h"

#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/base/utf.h"

namespace zelkor {

namespace {

// [SECTION] Loader walk

ZK_PER_LOAD PerLoadSeams<ModuleSeams> g_seams;

const ProcessBlock* thread_process_block(void*) {
#if defined(_WIN32)
  // The thread block's pointer to the process block sits at gs:[0x60] on x64.
  const ProcessBlock* block;
  __asm__("movq %%gs:0x60, %0" : "=r"(block));
  return block;
#else
  return nullptr;
#endif
}

// Compares UTF-16 units with the bytes of `wanted` one to one, which works because only ASCII
// units can match. "kernel32.dll" needs length_bytes 24, as 24 / 2 = 12 units.
bool module_name_matches(const LoaderUnicodeString& module_name, Str wanted) {
  usize units = module_name.length_bytes / 2;
  if (units != wanted.size() || module_name.buffer == nullptr) return false;
  for (usize i = 0; i < units; ++i) {
    u16 have = module_name.buffer[i];
    // This must come before the narrowing below: 0x016B cut to a char would be 0x6B and match 'k'.
    if (have >= 0x80) return false;
    if (ascii_lower(char(have)) != ascii_lower(wanted.data()[i])) return false;
  }
  return true;
}

// [SECTION] Image reading
// Images are read in place; fields are read byte-wise so a corrupt header
// with odd offsets cannot fault on alignment.

u16 read_u16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
u32 read_u32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

constexpr u32 DOS_HEADER_OFFSET_FIELD = 0x3C;     // e_lfanew
constexpr u16 OPTIONAL_MAGIC_PE32_PLUS = 0x20B;
constexpr u32 OPTIONAL_HEADER_OFFSET = 24;         // after "PE\0\0" and the file header
constexpr u32 EXPORT_DIRECTORY_ENTRY = 112;        // data directory 0 in a PE32+ optional header
constexpr usize FORWARDER_TEXT_LIMIT = 256;

// The `_rva` fields are offsets from `base`. The names and ordinals tables run in parallel,
// name_count entries each; the functions table has its own count.
struct ExportView {
  const u8* base;
  u32 directory_rva;
  u32 directory_size;
  u32 function_count;
  u32 name_count;
  u32 functions_rva;
  u32 names_rva;
  u32 ordinals_rva;
};

// Fills `view` as it goes, so after a false return it may be partly set and must not be used.
bool read_export_view(const void* module_base, ExportView& view) {
  const u8* base = static_cast<const u8*>(module_base);
  if (base == nullptr || base[0] != 'M' || base[1] != 'Z') return false;
  const u8* nt = base + read_u32(base + DOS_HEADER_OFFSET_FIELD);
  if (nt[0] != 'P' || nt[1] != 'E' || nt[2] != 0 || nt[3] != 0) return false;
  const u8* optional = nt + OPTIONAL_HEADER_OFFSET;
  if (read_u16(optional) != OPTIONAL_MAGIC_PE32_PLUS) return false;
  view.base = base;
  // A data directory entry is two u32 values, the RVA and then the size, so the size sits at 112 +
  // 4 = 116.
  view.directory_rva = read_u32(optional + EXPORT_DIRECTORY_ENTRY);
  view.directory_size = read_u32(optional + EXPORT_DIRECTORY_ENTRY + 4);
  if (view.directory_rva == 0 || view.directory_size == 0) return false;
  const u8* directory = base + view.directory_rva;
  view.function_count = read_u32(directory + 20);
  view.name_count = read_u32(directory + 24);
  view.functions_rva = read_u32(directory + 28);
  view.names_rva = read_u32(directory + 32);
  view.ordinals_rva = read_u32(directory + 36);
  return view.name_count != 0 && view.functions_rva != 0 && view.names_rva != 0 &&
         view.ordinals_rva != 0;
}

// The exported name at `name_rva` is exactly `wanted` (and ends right after it).
bool export_name_equals(const u8* base, u32 name_rva, Str wanted) {
  const u8* name = base + name_rva;
  // A shorter exported name stops the loop at its NUL, since find_export refuses a `wanted` that
  // contains one; nothing past the terminator is read.
  for (usize i = 0; i < wanted.size(); ++i)
    if (name[i] != wanted.bytes()[i]) return false;
  // Without this, "LoadLibraryEx" would match the export "LoadLibraryExW".
  return name[wanted.size()] == 0;
}

void* follow_forwarder(const ExportView& view, u32 function_rva, u32 depth) {
  // "MODULE.Function": read up to the NUL, within the directory and 256 bytes.
  const char* text = reinterpret_cast<const char*>(view.base + function_rva);
  // The subtraction cannot wrap, because find_export calls this only for an RVA inside the
  // directory. A directory at 0x5000 of size 0x300 and a text at 0x5280 leave 0x80 bytes.
  usize room = usize(view.directory_rva) + view.directory_size - function_rva;
  if (room > FORWARDER_TEXT_LIMIT) room = FORWARDER_TEXT_LIMIT;
  usize length = 0;
  while (length < room && text[length] != 0) ++length;
  Str forward(text, length);
  if (!utf8_valid(forward)) return nullptr;
  usize dot = forward.find('.');
  if (dot == NPOS) return nullptr;
  Str module = forward.prefix(dot);
  Str function = forward.slice(dot + 1);
  // A '#' starts a forward by ordinal, as in "MODULE.#12", which a lookup by name cannot serve.
  if (module.empty() || function.empty() || function[0] == '#') return nullptr;
  String module_file(module);
  // Forwarder texts usually leave the extension out, while the loader's base names carry it:
  // "NTDLL" is looked for as "NTDLL.dll", and find_module ignores the case.
  if (!module.ends_with(".dll") && !module.ends_with(".DLL")) module_file.append(".dll");
  void* target = find_module(module_file);
  if (target == nullptr) return nullptr;
  return find_export(target, function, depth + 1);
}

}  // namespace

void* find_module(Str name) {
  const ModuleSeams& seams = module_seams();
  const ProcessBlock* block = seams.process_block(seams.context);
  if (block == nullptr || block->loader == nullptr) return nullptr;
  const LoaderListEntry* head = &block->loader->memory_order;
  const LoaderListEntry* link = head->next;
  // The list is circular, so coming back to the head ends it. The head lies in LoaderData and
  // belongs to no module entry, so it must not reach the cast below.
  for (usize walked = 0; link != nullptr && link != head && walked < MODULE_WALK_LIMIT; ++walked) {
    // The links point at each other's memory_order_links, 16 bytes into the entry, so that offset
    // is taken off to reach its start.
    const LoaderModuleEntry* entry = reinterpret_cast<const LoaderModuleEntry*>(
        reinterpret_cast<const u8*>(link) - __builtin_offsetof(LoaderModuleEntry, memory_order_links));
    if (module_name_matches(entry->base_name, name)) return entry->base;
    link = link->next;
  }
  return nullptr;
}

void* find_export(const void* module_base, Str name, u32 depth) {
  // The first lookup has depth 0, so four forwards in a row are followed and a fifth gives null.
  if (depth > FORWARD_DEPTH_LIMIT || name.empty() || name.contains('\0')) return nullptr;
  ExportView view;
  if (!read_export_view(module_base, view)) return nullptr;
  const u8* names = view.base + view.names_rva;
  for (u32 i = 0; i < view.name_count; ++i) {
    if (!export_name_equals(view.base, read_u32(names + 4 * i), name)) continue;
    // The name's place selects an ordinal entry, and that entry selects the function: a name at
    // place 5 whose entry holds 9 uses functions[9]. The entry is a plain index, without the
    // directory's ordinal base.
    u16 ordinal = read_u16(view.base + view.ordinals_rva + 2 * usize(i));
    if (ordinal >= view.function_count) return nullptr;
    u32 function_rva = read_u32(view.base + view.functions_rva + 4 * usize(ordinal));
    if (function_rva == 0) return nullptr;
    // An RVA inside the export directory is forwarder text, not code. Comparing the difference
    // avoids a sum of address and size that could overflow u32.
    if (function_rva >= view.directory_rva &&
        function_rva - view.directory_rva < view.directory_size)
      return follow_forwarder(view, function_rva, depth);
    return const_cast<u8*>(view.base) + function_rva;
  }
  return nullptr;
}

bool game_is_foreground() {
  const WindowsTable* table = windows_table();
  if (table == nullptr) return false;
  void* window = table->GetForegroundWindow();
  // Windows may have no foreground window for a moment, for example while activation moves between
  // windows.
  if (window == nullptr) return false;
  u32 owner = 0;
  table->GetWindowThreadProcessId(window, &owner);
  return owner == table->GetCurrentProcessId();
}

ModuleSeams default_module_seams() { return {nullptr, thread_process_block}; }

ModuleSeams& module_seams() { return g_seams.get(default_module_seams); }

}  // namespace zelkor
