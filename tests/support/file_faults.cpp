/*
 * Holds one fault plan, call log and set of counters for the whole process, all behind one mutex.
 * arm() resets them, strike() numbers and logs each call before matching it against the plan, and
 * disarm() ends counting but leaves the log for calls() to read.
 */
#include "tests/support/file_faults.h"

#include <mutex>

namespace file_faults {
namespace {

std::mutex g_mutex;
bool g_armed = false;
Plan g_plan;
std::vector<Call> g_calls;
// Indexed by the value of Function, so a new enumerator needs a larger array.
unsigned g_counts[6] = {};

}  // namespace

void arm(const Plan& plan) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_armed = true;
  g_plan = plan;
  g_calls.clear();
  for (unsigned& count : g_counts) count = 0;
}

void disarm() {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_armed = false;
  g_plan.clear();
}

std::vector<Call> calls() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_calls;
}

Outcome strike(Function function, const std::string& path) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_armed) return Outcome::Normal;
  unsigned number = ++g_counts[unsigned(function)];
  g_calls.push_back(Call{function, number, path});
  // The first matching fault wins. With a plan of Write #2 Short, the first write is Normal, the
  // second Short and the third Normal again.
  for (const Fault& fault : g_plan) {
    if (fault.function != function || fault.call != number) continue;
    // Short on anything but Write turns into Fail.
    return fault.kind == Kind::Short && function == Function::Write ? Outcome::Short
                                                                     : Outcome::Fail;
  }
  return Outcome::Normal;
}

const char* name(Function function) {
  switch (function) {
    case Function::Create: return "CreateFileW";
    case Function::Write: return "WriteFile";
    case Function::Flush: return "FlushFileBuffers";
    case Function::Close: return "CloseHandle";
    case Function::Move: return "MoveFileExW";
    case Function::Delete: return "DeleteFileW";
  }
  return "?";
}

std::string describe(const Plan& plan) {
  if (plan.empty()) return "no fault";
  std::string out;
  for (const Fault& fault : plan) {
    if (!out.empty()) out += " + ";
    out += name(fault.function);
    out += " #" + std::to_string(fault.call);
    out += fault.kind == Kind::Short ? " short" : " fails";
  }
  return out;
}

}  // namespace file_faults
