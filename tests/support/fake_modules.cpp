/*
 * Builds PE images in anonymous memory, links them into a circular loader list and hands that list
 * to the library through module_seams(), so that its lookups land in test functions. Process
 * stores the base addresses of images it does not own, so they must outlive its use, and modules
 * are added before install(), which links what is there at that time. WindowsProcess puts both
 * together with functions that answer from the one shared g_state. Its constructor resets that
 * state, so a test changes it afterwards.
 */
#include "tests/support/fake_modules.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/fake_host.h"

using namespace zelkor;

namespace fake_modules {
namespace {

// Headers sit at 0, the export directory with its tables and strings from 0x1000, and the stubs
// from 0x8000. The tables and strings therefore have 0x7000 bytes and the stubs room for 2048
// entries.
constexpr usize IMAGE_BYTES = 0x10000;
constexpr u32 EXPORT_DIRECTORY_RVA = 0x1000;
constexpr u32 STUBS_RVA = 0x8000;
constexpr u32 STUB_BYTES = 16;

void put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }
void put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

}  // namespace

Module::Module(std::u16string base_name, std::vector<Export> exports, Damage damage)
    : name_(std::move(base_name)) {
  // Fresh anonymous pages are zero, so a field not written below reads as 0. They are executable
  // because the jump stubs run from here.
  void* p = mmap(nullptr, IMAGE_BYTES, PROT_READ | PROT_WRITE | PROT_EXEC,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  base_ = static_cast<u8*>(p);
  u8* b = base_;
  if (damage != Damage::NoMz) b[0] = 'M', b[1] = 'Z';
  // The field at 0x3C gives the offset of the PE signature. The file header follows at 0x44 and is
  // 20 bytes long, which puts the optional header at 0x58.
  put32(b + 0x3C, 0x40);
  if (damage != Damage::NoPeSignature) std::memcpy(b + 0x40, "PE\0\0", 4);
  put16(b + 0x44, 0x8664);
  u8* optional = b + 0x58;
  put16(optional, damage == Damage::Pe32Magic ? 0x10B : 0x20B);

  u32 n = u32(exports.size());
  u8* dir = b + EXPORT_DIRECTORY_RVA;
  // The directory takes 40 bytes and the tables follow without gaps. With two exports the
  // functions are at 0x1028, the names at 0x1030, the ordinals at 0x1038 and the strings at
  // 0x103C.
  u32 functions = EXPORT_DIRECTORY_RVA + 40;
  u32 names = functions + 4 * n;
  u32 ordinals = names + 4 * n;
  u32 strings = ordinals + 2 * n;
  put32(dir + 20, n);
  put32(dir + 24, damage == Damage::NoNames ? 0 : n);
  put32(dir + 28, functions);
  put32(dir + 32, names);
  put32(dir + 36, ordinals);
  u32 at = strings;
  auto add_string = [&](const std::string& s) {
    u32 rva = at;
    std::memcpy(b + at, s.data(), s.size());
    b[at + s.size()] = 0;
    at += u32(s.size()) + 1;
    return rva;
  };
  for (u32 i = 0; i < n; ++i) {
    const Export& e = exports[i];
    put32(b + names + 4 * i, add_string(e.name));
    // Valid indexes run from 0 to n - 1, so n is the first one outside the function table.
    put16(b + ordinals + 2 * i, u16(e.kind == ExportKind::OrdinalOutOfRange ? n : i));
  }
  for (u32 i = 0; i < n; ++i) {
    const Export& e = exports[i];
    u32 rva = 0;
    if (e.kind == ExportKind::Function) {
      rva = STUBS_RVA + i * STUB_BYTES;
      // The target can lie farther away than a 32-bit RVA reaches, so the table points at a stub
      // that holds the full address in bytes 2 to 9. The jump leaves the stack and argument
      // registers alone, so the target returns straight to the caller.
      u8 stub[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};  // mov rax, target; jmp rax
      u64 target = u64(e.target);
      std::memcpy(stub + 2, &target, 8);
      std::memcpy(b + rva, stub, sizeof(stub));
    } else if (e.kind == ExportKind::Forward) {
      // Forwarder texts are added after the names and before the directory size is taken. PE marks
      // a forwarder by an address inside the export directory's range, and the stubs lie beyond
      // it.
      rva = add_string(e.forward);
    }
    put32(b + functions + 4 * i, rva);
  }
  if (damage != Damage::NoExportDirectory) {
    put32(optional + 112, EXPORT_DIRECTORY_RVA);
    put32(optional + 116, at - EXPORT_DIRECTORY_RVA);
  }
}

Module::~Module() { munmap(base_, IMAGE_BYTES); }

Process::~Process() {
  // A Process that was never installed must not take away the seams another one has set.
  if (installed_) module_seams() = default_module_seams();
}

void Process::add(const Module& module) { add(module.name(), module.base()); }

void Process::add(const std::u16string& base_name, void* base) {
  // Entries are held by pointer because the list links and the name buffer point into them;
  // growing the vector must not move them.
  auto entry = std::make_unique<Entry>();
  entry->name = base_name;
  entry->record.base = base;
  // Lengths count bytes, not characters: "KERNEL32.DLL" gives 24.
  entry->record.base_name.length_bytes = u16(entry->name.size() * 2);
  entry->record.base_name.capacity_bytes = u16(entry->name.size() * 2);
  entry->record.base_name.buffer = reinterpret_cast<u16*>(entry->name.data());
  entries_.push_back(std::move(entry));
}

void Process::install() {
  // Circular, in memory order, through the memory-order links.
  LoaderListEntry* head = &loader_.memory_order;
  LoaderListEntry* prev = head;
  for (auto& e : entries_) {
    prev->next = &e->record.memory_order_links;
    e->record.memory_order_links.prev = prev;
    prev = &e->record.memory_order_links;
  }
  // Closes the circle. With no entries `prev` is still the head, which then points at itself in
  // both directions.
  prev->next = head;
  head->prev = prev;
  block_.loader = &loader_;
  // The seams keep a pointer to block_, so this object must stay alive while it is installed.
  module_seams() = {&block_, [](void* block) { return static_cast<const ProcessBlock*>(block); }};
  installed_ = true;
}

// [SECTION] A small Windows

namespace {

WindowsState g_state;

// Stands in for functions that only have to be found. In the Windows x64 convention the caller
// cleans up the arguments, so it can be called with any signature.
void* ZK_WINAPI fake_nothing() { return nullptr; }
u32 ZK_WINAPI fake_current_process_id() { return g_state.current_process_id; }
void* ZK_WINAPI fake_foreground_window() {
  ++g_state.foreground_calls;
  return g_state.foreground_window;
}
u32 ZK_WINAPI fake_window_thread_process_id(void*, u32* pid) {
  if (pid) *pid = g_state.window_process_id;
  return 1;
}
i16 ZK_WINAPI fake_async_key_state(i32 vk) {
  ++g_state.async_key_calls;
  // The high bit says the key is down and the low bit that it was pressed since the last query.
  // Codes outside the array read as not pressed.
  return vk >= 0 && vk < 256 && g_state.keys_down[vk] ? i16(0x8001) : 0;
}
// Windows' answers: 0 when unset (or empty), the size needed with the NUL
// when the buffer is too small, else the length copied.
u32 ZK_WINAPI fake_environment_variable(const u16* name, u16* buffer, u32 size) {
  std::u16string wanted(reinterpret_cast<const char16_t*>(name));
  if (!g_state.environment_set || wanted != g_state.environment_name) return 0;
  const std::u16string& value = g_state.environment_value;
  // For the value "on", a buffer of 2 is left untouched and 3 is returned; a buffer of 3 is filled
  // and 2 is returned.
  if (value.size() + 1 > size) return u32(value.size() + 1);
  for (usize i = 0; i < value.size(); ++i) buffer[i] = u16(value[i]);
  buffer[value.size()] = 0;
  return u32(value.size());
}

u32 ZK_WINAPI fake_last_error() { return g_state.last_error; }

Export function(const char* name, const void* target) {
  return Export{name, ExportKind::Function, target, {}};
}

}  // namespace

WindowsState& windows_state() { return g_state; }

WindowsProcess::WindowsProcess(std::vector<const Module*> more) {
  g_state = WindowsState();
  const void* nothing = reinterpret_cast<const void*>(fake_nothing);
  // GetCurrentProcessId only in kernel32: the table falls back per function.
  kernelbase_ = std::make_unique<Module>(
      u"KernelBase.dll",
      std::vector<Export>{function("VirtualAlloc", nothing), function("VirtualFree", nothing),
                          function("VirtualProtect", nothing),
                          function("FlushInstructionCache", nothing),
                          function("GetCurrentProcess", nothing),
                          function("GetEnvironmentVariableW",
                                   reinterpret_cast<const void*>(fake_environment_variable))});
  kernel32_ = std::make_unique<Module>(
      u"KERNEL32.DLL",
      std::vector<Export>{function("GetCurrentProcessId",
                                   reinterpret_cast<const void*>(fake_current_process_id)),
                          function("GetLastError", reinterpret_cast<const void*>(fake_last_error))});
  user32_ = std::make_unique<Module>(
      u"USER32.dll",
      std::vector<Export>{
          function("GetAsyncKeyState", reinterpret_cast<const void*>(fake_async_key_state)),
          function("GetForegroundWindow", reinterpret_cast<const void*>(fake_foreground_window)),
          function("GetWindowThreadProcessId",
                   reinterpret_cast<const void*>(fake_window_thread_process_id)),
          function("GetWindowLongPtrW", nothing), function("SetWindowLongPtrW", nothing),
          function("CallWindowProcW", nothing)});
  process_.add(*kernelbase_);
  process_.add(*kernel32_);
  process_.add(*user32_);
  for (const Module* module : more) process_.add(*module);
  process_.install();
  // Comes after install(), since a fresh load carries over the seams that are set at that moment.
  fake_host::fresh_load();
}

// Runs while the fake process is still installed. Members then go in reverse order: process_ puts
// the default seams back before the images are unmapped.
WindowsProcess::~WindowsProcess() { fake_host::fresh_load(); }

}  // namespace fake_modules
