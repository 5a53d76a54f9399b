// Small helpers of the harness and its tests (support.h).
//
// Sections:
//   [SECTION] Text and files
//   [SECTION] Child processes
//   [SECTION] Crash filter
#include "tools/harness/support.h"

#include <cstdio>
#include <thread>

namespace zk_harness {

// [SECTION] Text and files ------------------------------------------------------------
std::wstring widen(const std::string& utf8) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered before it.
  if (utf8.empty()) return {};
  // With no output buffer, the first call only counts the UTF-16 units needed. The length is
  // passed explicitly, so no terminator is counted and embedded NULs survive: the two UTF-8 bytes
  // of "é" give n = 1.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string read_file(const std::wstring& path) {
  // Sharing read, write and delete lets the file open while another process still has it open for
  // writing.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && got > 0) out.append(buffer, got);
  CloseHandle(h);
  return out;
}

bool file_exists(const std::wstring& path) {
  // True for a folder as well, since only the presence of attributes is tested.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring exe_dir() {
  wchar_t buffer[4096];
  DWORD n = GetModuleFileNameW(nullptr, buffer, 4096);
  std::wstring path(buffer, n);
  size_t cut = path.find_last_of(L"\\/");
  // The result has no trailing separator: "C:\t\harness.exe" gives "C:\t".
  return cut == std::wstring::npos ? L"." : path.substr(0, cut);
}

// [SECTION] Child processes -----------------------------------------------------------
// A child process (harness.exe, for paths that end the process), and what
// it prints.

ProcessResult run_process(const std::wstring& program, const std::wstring& args, u32 timeout_ms) {
  ProcessResult result;
  // TRUE makes both pipe ends inheritable. The child needs the write end only, so the flag is
  // taken off the read end again below.
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &sa, 0)) return result;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end;
  si.hStdError = write_end;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  // The program is quoted here, but args go in as they are, so the caller quotes its own
  // arguments. CreateProcessW may write into the command line, hence a mutable string.
  std::wstring command = L"\"" + program + L"\" " + args;
  BOOL ok = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &si, &pi);
  // The parent's copy has to go: while it is open, the reader never sees the end of the pipe and
  // the join below never returns.
  CloseHandle(write_end);
  if (!ok) {
    CloseHandle(read_end);
    return result;
  }
  result.started = true;
  // Output is drained while the process runs. Otherwise a child that fills the pipe would block in
  // its write and run into the timeout.
  std::thread reader([&] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof(buffer), &got, nullptr) && got > 0)
      result.output.append(buffer, got);
  });
  // A child over its time ends with exit code 124. TerminateProcess only starts the ending, so the
  // second wait lets the process finish before its exit code is read.
  if (WaitForSingleObject(pi.hProcess, timeout_ms) == WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, 124);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  result.exit_code = int(code);
  // The reader appends to result.output by reference, so it must be done before the result is
  // returned.
  reader.join();
  CloseHandle(read_end);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

// [SECTION] Crash filter --------------------------------------------------------------
namespace {
LONG WINAPI crash_filter(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  char module_name[MAX_PATH] = "?";
  HMODULE module = nullptr;
  u64 base = 0;
  // Finds the module that holds the faulting address without taking a reference to it. If none
  // does, the name stays "?" and the base 0, so the printed offset is the full address.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(r->ExceptionAddress), &module)) {
    GetModuleFileNameA(module, module_name, MAX_PATH);
    base = reinterpret_cast<u64>(module);
  }
  std::fprintf(stderr, "harness: crash: exception 0x%08lx at %p (%s + 0x%llx)\n",
               static_cast<unsigned long>(r->ExceptionCode), r->ExceptionAddress, module_name,
               static_cast<unsigned long long>(reinterpret_cast<u64>(r->ExceptionAddress) - base));
  // An access violation carries the kind of access first and the address it touched second.
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2)
    std::fprintf(stderr, "harness: crash: %s address 0x%llx\n",
                 r->ExceptionInformation[0] ? "writing" : "reading",
                 static_cast<unsigned long long>(r->ExceptionInformation[1]));
  std::fflush(stderr);
  std::fflush(stdout);
  ExitProcess(EXIT_CRASH);
}
}  // namespace

void install_crash_filter() {
  // Turns off the system's error boxes, which would hold up an unattended run until someone closed
  // them. Child processes inherit this mode by default.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(&crash_filter);
}

}  // namespace zk_harness
