// Small helpers of the harness and of the tests on it: UTF-8 and UTF-16
// text, whole files, the running program's folder, child processes and the
// crash filter.
#pragma once

#include <windows.h>

#include <string>

#include "tools/harness/options.h"

namespace zk_harness {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// The whole file; empty when it is missing.
std::string read_file(const std::wstring& path);
bool file_exists(const std::wstring& path);
// The folder of the running executable (harness.exe and the DLLs sit there).
std::wstring exe_dir();

struct ProcessResult {
  bool started = false;
  int exit_code = -1;
  std::string output;  // stdout and stderr, merged
};
// Runs a program with a command line (arguments after the program), waits
// at most timeout_ms, and collects its output.
ProcessResult run_process(const std::wstring& program, const std::wstring& args,
                          u32 timeout_ms = 60000);

// Installs an unhandled-exception filter that prints the exception and ends
// the process with EXIT_CRASH.
void install_crash_filter();

}  // namespace zk_harness
