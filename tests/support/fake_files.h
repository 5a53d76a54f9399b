// The file functions the library finds in the game's import cells
// (GetFileAttributesW, CreateDirectoryW, DeleteFileW, MoveFileExW), backed by
// the Linux file system like the fake host's CreateFileW. place() points the
// built-in cells of a fake game image at them.
#pragma once

#include "tests/support/fake_game.h"

namespace fake_files {

// Points the four cells at the functions and forgets the library's earlier
// lookups, so the next file operation finds them.
void place(fake_game::Image& image);

// The fake function of that name (one of the four), for a test that fills a
// cell itself.
const void* function(const char* name);

// While on, MoveFileExW fails (as Windows does while another handle holds
// the target open) and leaves both files as they are.
void set_move_fails(bool on);

// Calls of each function since place().
struct Calls {
  unsigned get_attributes = 0;
  unsigned create_directory = 0;
  unsigned delete_file = 0;
  unsigned move = 0;
};
Calls calls();

}  // namespace fake_files
