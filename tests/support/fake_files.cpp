/*
 * Carries out four Windows file calls on Linux files, translating each path through the fake host
 * first. Each call is counted before anything can fail, so the counts include failed calls.
 * Deletes and moves then ask file_faults for a planned failure before they touch the disk. place()
 * fills the cells, resets the counters and the move switch, and ends with a fresh load.
 */
#include "tests/support/fake_files.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "tests/support/fake_host.h"
#include "tests/support/file_faults.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/sys/windows_constants.h"

using namespace zelkor;

namespace fake_files {
namespace {

std::atomic<bool> g_move_fails{false};
std::atomic<unsigned> g_attributes{0}, g_create{0}, g_delete{0}, g_move{0};

u32 ZK_WINAPI get_file_attributes(const u16* path) {
  ++g_attributes;
  struct stat st;
  // Every stat failure, not just a missing file, is reported as invalid attributes.
  if (stat(fake_host::linux_path(path).c_str(), &st) != 0) return win::INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return win::FILE_ATTRIBUTE_DIRECTORY;
  // Read-only is the owner's missing write bit, as Wine maps it.
  return (st.st_mode & S_IWUSR) ? win::FILE_ATTRIBUTE_NORMAL : win::FILE_ATTRIBUTE_READONLY;
}

i32 ZK_WINAPI create_directory(const u16* path, void*) {
  ++g_create;
  // mkdir fails on an existing folder or a missing parent, and so does CreateDirectoryW.
  return mkdir(fake_host::linux_path(path).c_str(), 0755) == 0;
}

i32 ZK_WINAPI delete_file(const u16* path) {
  ++g_delete;
  std::string p = fake_host::linux_path(path);
  // Any outcome but Normal fails the call with the file still in place.
  if (file_faults::strike(file_faults::Function::Delete, p) != file_faults::Outcome::Normal)
    return 0;
  return unlink(p.c_str()) == 0;
}

i32 ZK_WINAPI move_file_ex(const u16* from, const u16* to, u32 flags) {
  ++g_move;
  if (file_faults::strike(file_faults::Function::Move, fake_host::linux_path(from)) !=
      file_faults::Outcome::Normal)
    return 0;
  if (g_move_fails) return 0;
  std::string target = fake_host::linux_path(to);
  struct stat st;
  // rename replaces an existing target without asking, so a move without the replace flag has to
  // look for the target first.
  if (!(flags & win::MOVEFILE_REPLACE_EXISTING) && stat(target.c_str(), &st) == 0) return 0;
  return rename(fake_host::linux_path(from).c_str(), target.c_str()) == 0;
}

const char* const NAMES[] = {"GetFileAttributesW", "CreateDirectoryW", "DeleteFileW",
                             "MoveFileExW"};

}  // namespace

const void* function(const char* name) {
  std::string n(name);
  if (n == NAMES[0]) return reinterpret_cast<const void*>(get_file_attributes);
  if (n == NAMES[1]) return reinterpret_cast<const void*>(create_directory);
  if (n == NAMES[2]) return reinterpret_cast<const void*>(delete_file);
  if (n == NAMES[3]) return reinterpret_cast<const void*>(move_file_ex);
  // An unknown name ends the program instead of leaving a null in a cell.
  std::abort();
}

void place(fake_game::Image& image) {
  for (const char* name : NAMES) image.place_import(name, function(name));
  g_move_fails = false;
  g_attributes = g_create = g_delete = g_move = 0;
  fake_host::fresh_load();
}

void set_move_fails(bool on) { g_move_fails = on; }

Calls calls() {
  Calls c;
  c.get_attributes = g_attributes;
  c.create_directory = g_create;
  c.delete_file = g_delete;
  c.move = g_move;
  return c;
}

}  // namespace fake_files
