// The lookup behind the table of Windows functions: modules found in the
// loader's list (or loaded), functions in their exports or in the game's
// import cells, each group built once under a one-byte state.
#include "zelkor-rt/sys/windows_functions.h"

#include "zelkor-rt/base/mem.h"
#include "zelkor-rt/base/once.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor-rt/sys/resolver.h"
#include "zelkor-rt/sys/win32.h"

namespace zelkor {

namespace {

// [SECTION] Build state

// One byte per group (and per row of an EachOnItsOwn group), base/once.h.
struct LookupState {
  WindowsFunctions functions;
  u8 group_state[WIN_GROUP_COUNT];
  // Used for rows whose group is not built whole; the rows of a Whole group share their
  // group_state byte.
  u8 row_state[WIN_FN_COUNT];
  u32 builds[WIN_GROUP_COUNT];
};
ZK_PER_LOAD LookupState g_lookup;

// Relies on WINDOWS_GROUPS being in the order of the WinGroup values.
const WindowsGroup& group_of(WinGroup group) { return WINDOWS_GROUPS[usize(group)]; }

// row.offset counts from the start of WindowsFunctions, not of the row's group, so one table
// reaches the fields of every group.
u8* field_of(const WindowsFunctionRow& row) {
  return reinterpret_cast<u8*>(&g_lookup.functions) + row.offset;
}

// A new group needs a case here; without one, windows_group returns null for it even after its
// build succeeds.
void* group_base(WinGroup group) {
  switch (group) {
    case WinGroup::System: return &g_lookup.functions.System;
    case WinGroup::MemoryQuery: return &g_lookup.functions.MemoryQuery;
    case WinGroup::File: return &g_lookup.functions.File;
    case WinGroup::Capture: return &g_lookup.functions.Capture;
    case WinGroup::Clock: return &g_lookup.functions.Clock;
    case WinGroup::Loader: return &g_lookup.functions.Loader;
    case WinGroup::XInput: return &g_lookup.functions.XInput;
    case WinGroup::GameInput: return &g_lookup.functions.GameInput;
    case WinGroup::Bus: return &g_lookup.functions.Bus;
    case WinGroup::COUNT: break;
  }
  return nullptr;
}

// [SECTION] Modules

using LoadLibraryExWFn = void*(ZK_WINAPI*)(const u16* name, void* file, u32 flags);

// Takes LoadLibraryExW from the game's import cells rather than from a group of the table, so a
// group can load modules while it is being built.
void* load_module(const char* name) {
  Opt<void*> load = resolve_system_function(IMPORT_CELLS[IMPORT_LoadLibraryExW].function);
  if (!load || !*load) return nullptr;
  WString wide = to_wide_z(name);
  return reinterpret_cast<LoadLibraryExWFn>(*load)(wide.data(), nullptr, 0);
}

// LoadLibraryW itself is the Loader group's.
void* load_module_w(const char* name) {
  const LoaderFunctions* loader = loader_functions();
  if (loader == nullptr) return nullptr;
  WString wide = to_wide_z(name);
  return loader->LoadLibraryW(wide.data());
}

// The modules one group build has found, so each is looked for (and loaded)
// once per build, in the order the group's rows first name them.
constexpr usize GROUP_MODULE_LIMIT = 16;

// Usable at compile time, as the static_asserts below need. The loop stops at the first difference
// or at a shared end: "user32" against "user32.dll" stops at NUL against '.', which is not equal.
constexpr bool same_text(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

// Whether `module`, named by row `r` at place `i`, was named before it in `group`.
constexpr bool named_before(WinGroup group, usize r, usize i, const char* module) {
  for (usize e = 0; e <= r; ++e) {
    if (WINDOWS_FUNCTION_ROWS[e].group != group) continue;
    const char* const* modules = WINDOWS_FUNCTION_ROWS[e].where->modules;
    // Earlier rows are searched in full, row `r` only before place `i`, so a module never counts
    // as its own earlier mention. For r = 3 and i = 1 that is all of rows 0 to 2 and place 0 of
    // row 3.
    for (usize j = 0; j < (e == r ? i : WHERE_MODULES); ++j)
      if (modules[j] != nullptr && same_text(modules[j], module)) return true;
  }
  return false;
}

// The distinct modules the rows of `group` name.
constexpr usize modules_named(WinGroup group) {
  usize distinct = 0;
  for (usize r = 0; r < WIN_FN_COUNT; ++r) {
    if (WINDOWS_FUNCTION_ROWS[r].group != group) continue;
    for (usize i = 0; i < WHERE_MODULES; ++i) {
      const char* module = WINDOWS_FUNCTION_ROWS[r].where->modules[i];
      if (module != nullptr && !named_before(group, r, i, module)) ++distinct;
    }
  }
  return distinct;
}

constexpr bool every_group_fits() {
  for (usize g = 0; g < WIN_GROUP_COUNT; ++g)
    if (modules_named(WinGroup(g)) > GROUP_MODULE_LIMIT) return false;
  return true;
}
// GroupModules::add drops a module when its arrays are full, so a group that outgrows the limit
// must stop the build here instead of losing functions at run time.
static_assert(every_group_fits(), "a group names more modules than GROUP_MODULE_LIMIT");
static_assert(modules_named(WinGroup::System) == 3, "kernelbase, kernel32 and user32");
static_assert(modules_named(WinGroup::Capture) == 4, "user32, kernelbase, kernel32 and gdi32");

// `name` and `base` are parallel, and only the first `count` entries are set. The names are
// borrowed from the row table. A module that was not found is kept with a null base, so it is not
// searched for again.
struct GroupModules {
  const char* name[GROUP_MODULE_LIMIT];
  void* base[GROUP_MODULE_LIMIT];
  usize count = 0;

  // Returns `count` when the module is absent, so callers test the result against `count`.
  usize index_of(const char* module) const {
    usize i = 0;
    while (i < count && Str(name[i]) != Str(module)) ++i;
    return i;
  }
  void* find(const char* module) const {
    usize i = index_of(module);
    return i < count ? base[i] : nullptr;
  }
  void add(const char* module, Source source) {
    // The first row to name a module settles its source: if that row does not allow loading, a
    // later LoadedOrLoad row naming the same module does not load it.
    if (index_of(module) < count || count == GROUP_MODULE_LIMIT) return;
    void* found = find_module(module);
    if (found == nullptr && source == Source::LoadedOrLoad) found = load_module(module);
    name[count] = module;
    base[count] = found;
    ++count;
  }
};

// [SECTION] Rows

void* look_up(const WindowsFunctionRow& row, const GroupModules& modules) {
  // These rows need no module, so `modules` plays no part in them.
  if (row.where->source == Source::GameImportCell) {
    Opt<void*> found = resolve_system_function(row.name);
    return found ? *found : nullptr;
  }
  for (const char* module : row.where->modules) {
    if (module == nullptr) break;
    void* base = modules.find(module);
    // A module that is absent and one that lacks the export are treated alike: the next one is
    // tried, so the order in the row is the order of preference.
    if (base == nullptr) continue;
    if (void* address = find_export(base, row.name)) return address;
  }
  // Loading is the last resort for LoadedThenLoadW rows, after every module already present has
  // failed. Modules are then loaded one at a time up to the first that exports the function,
  // whereas LoadedOrLoad modules are loaded in GroupModules::add before any export is read.
  if (row.where->source != Source::LoadedThenLoadW) return nullptr;
  for (const char* module : row.where->modules) {
    if (module == nullptr) break;
    void* base = load_module_w(module);
    if (base == nullptr) continue;
    if (void* address = find_export(base, row.name)) return address;
  }
  return nullptr;
}

void store(const WindowsFunctionRow& row, void* address) {
  // Each field has its own function pointer type, so the address is copied as bytes rather than
  // written through a void* lvalue.
  mem_copy(field_of(row), &address, sizeof address);
}

// Goes over the rows twice: the first pass gathers the group's modules, the second finds each
// function in them.
bool build_group(WinGroup group) {
  GroupModules modules;
  for (const WindowsFunctionRow& row : WINDOWS_FUNCTION_ROWS) {
    if (row.group != group) continue;
    for (const char* module : row.where->modules)
      if (module != nullptr) modules.add(module, row.where->source);
  }
  for (const WindowsFunctionRow& row : WINDOWS_FUNCTION_ROWS) {
    if (row.group != group) continue;
    void* address = look_up(row, modules);
    // Rows stored before this point stay in g_lookup, but the failed build makes windows_group
    // return null, so a half-filled group is not handed out. A missing function that is not
    // Required is stored as null, and callers must check for it.
    if (address == nullptr && row.need == Need::Required) return false;
    store(row, address);
  }
  return true;
}

bool usable_now(WinGroup group) {
  return !group_of(group).needs_host_link || host_link_present();
}

}  // namespace

const void* windows_group(WinGroup group) {
  // The host link is checked before build_once, so a call made too early does not use up the
  // group's build.
  if (group_of(group).build != GroupBuild::Whole || !usable_now(group)) return nullptr;
  bool ok = build_once(g_lookup.group_state[usize(group)], [group] {
    // Counted inside the build, so this gives builds run and not calls made. Relaxed order is
    // enough, as no other data depends on the counter.
    __atomic_fetch_add(&g_lookup.builds[usize(group)], 1, __ATOMIC_RELAXED);
    return build_group(group);
  });
  return ok ? group_base(group) : nullptr;
}

void* windows_function_address(WinFn function) {
  const WindowsFunctionRow& row = WINDOWS_FUNCTION_ROWS[usize(function)];
  if (group_of(row.group).build == GroupBuild::Whole) {
    // One missing Required function makes every address of a Whole group null, including those
    // that were found.
    if (windows_group(row.group) == nullptr) return nullptr;
  } else {
    if (!usable_now(row.group)) return nullptr;
    // Each row here has its own state byte and its own module list, so a function that is not
    // found leaves the others of its group usable.
    bool found = build_once(g_lookup.row_state[usize(function)], [&row] {
      __atomic_fetch_add(&g_lookup.builds[usize(row.group)], 1, __ATOMIC_RELAXED);
      GroupModules modules;
      for (const char* module : row.where->modules)
        if (module != nullptr) modules.add(module, row.where->source);
      void* address = look_up(row, modules);
      store(row, address);
      return address != nullptr;
    });
    if (!found) return nullptr;
  }
  // For a Whole group this may still be null, when the function is not Required and was not found.
  void* address;
  mem_copy(&address, field_of(row), sizeof address);
  return address;
}

// For a group built row by row this counts the row lookups, so it can go above 1.
u32 windows_group_builds(WinGroup group) {
  return __atomic_load_n(&g_lookup.builds[usize(group)], __ATOMIC_RELAXED);
}

}  // namespace zelkor
