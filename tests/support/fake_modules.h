// Loaded modules for native programs: PE images built in memory with export
// tables (functions, forwarders and deliberately broken entries), listed in a
// process block the library's module walk reads instead of the thread's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zelkor-rt/sys/win32.h"

namespace fake_modules {

enum class ExportKind {
  Function,          // a jump to `target`
  Forward,           // the forwarder text `forward` ("MODULE.Function")
  ZeroAddress,       // a function table entry of 0
  OrdinalOutOfRange  // an ordinal at the function count
};

struct Export {
  std::string name;
  ExportKind kind = ExportKind::Function;
  const void* target = nullptr;
  std::string forward;
};

enum class Damage { None, NoMz, NoPeSignature, Pe32Magic, NoExportDirectory, NoNames };

// One image: headers, an export directory and jump stubs, in executable memory.
class Module {
 public:
  Module(std::u16string base_name, std::vector<Export> exports, Damage damage = Damage::None);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  zelkor::u8* base() const { return base_; }
  const std::u16string& name() const { return name_; }

 private:
  std::u16string name_;
  zelkor::u8* base_ = nullptr;
};

// The loader list in memory order. install() hands it to the library
// (module_seams); the destructor takes it back.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Lists a module (its base name as stored may differ from the module's own).
  void add(const Module& module);
  void add(const std::u16string& base_name, void* base);
  void install();

 private:
  struct Entry {
    zelkor::LoaderModuleEntry record{};
    std::u16string name;
  };
  std::vector<std::unique_ptr<Entry>> entries_;
  zelkor::LoaderData loader_{};
  zelkor::ProcessBlock block_{};
  bool installed_ = false;
};

// A process with kernelbase.dll, kernel32.dll and user32.dll whose table
// functions answer from the state below; windows_table() is reset so the next
// call builds from it.
struct WindowsState {
  void* foreground_window = reinterpret_cast<void*>(0x1234);
  zelkor::u32 window_process_id = 4242;
  zelkor::u32 current_process_id = 4242;
  bool keys_down[256] = {};
  zelkor::u32 async_key_calls = 0;  // GetAsyncKeyState calls so far
  zelkor::u32 foreground_calls = 0;  // GetForegroundWindow calls so far
  std::u16string environment_name;   // one variable: name and value
  std::u16string environment_value;
  bool environment_set = false;
  zelkor::u32 last_error = 0;  // what GetLastError answers
};
WindowsState& windows_state();

class WindowsProcess {
 public:
  // `more` modules (an XInput library, say) follow the three in the list.
  explicit WindowsProcess(std::vector<const Module*> more = {});
  ~WindowsProcess();

 private:
  std::unique_ptr<Module> kernelbase_, kernel32_, user32_;
  Process process_;
};

}  // namespace fake_modules
