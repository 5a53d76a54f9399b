// A fault injector over the file functions the library calls: the host's
// CreateFileW, WriteFile, FlushFileBuffers and CloseHandle (fake_host) and
// the looked-up MoveFileExW and DeleteFileW (fake_files). A plan names calls
// by function and number, counted from arm(); each named call fails, or
// (WriteFile) writes half of what it was asked and reports that.
//
// The injector sits at the Windows functions themselves, so it sees every
// call however the library reaches them.
#pragma once

#include <string>
#include <vector>

namespace file_faults {

enum class Function { Create, Write, Flush, Close, Move, Delete };
enum class Kind {
  Fail,   // the call returns failure and changes nothing
  Short,  // WriteFile only: half the bytes written, reported as written
};

struct Fault {
  Function function;
  unsigned call;  // 1 = the first call of that function after arm()
  Kind kind;
};
using Plan = std::vector<Fault>;

// One call the library made while armed.
struct Call {
  Function function;
  unsigned number;  // of that function, from 1
  std::string path; // the path of Create, Move (source) and Delete; empty otherwise
};

// Starts counting calls and applies the plan (an empty plan only records).
void arm(const Plan& plan);
void disarm();
// The calls since arm(), in order.
std::vector<Call> calls();

// For the fake functions: counts the call and tells what it must do.
enum class Outcome { Normal, Fail, Short };
Outcome strike(Function function, const std::string& path = std::string());

const char* name(Function function);
std::string describe(const Plan& plan);

}  // namespace file_faults
