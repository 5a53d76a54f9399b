// Scenario lines of files and the environment: faults of WriteFile,
// environment variables and files written into the game folder.
#include "tools/harness/scenario/section.h"

namespace zk_harness {

// These rows prepare what the mod meets outside the game: files in its folder, its environment
// variables and faults in WriteFile. write_game_file turns a path relative to the game folder into
// a full one, creates the folders on the way and then writes the text. A fault set by write-mode
// is handed to the Host and stays in force for the lines after it.
bool write_game_file(Scenario& s, const std::string& relative, const std::string& text) {
  const Host& host = s.harness().host();
  std::wstring path = host.game_path(backslashes(relative));
  size_t cut = path.find_last_of(L'\\');
  // For "C:\game\a\b.ini" with the game folder "C:\game", the scan starts at index 8, just past
  // the folder's own separator, and creates "C:\game\a". Parents come before children, as
  // CreateDirectoryW makes one level at a time; its failure on a folder that already exists is
  // ignored.
  if (cut != std::wstring::npos) {
    // The parent folders, one by one.
    for (size_t at = host.game_dir().size() + 1; at <= cut; ++at)
      if (path[at] == L'\\') CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
  }
  // CREATE_ALWAYS empties a file that is already there, so the new text replaces the old and is
  // not added to it.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return s.fail("cannot write " + relative);
  DWORD done = 0;
  WriteFile(h, text.data(), DWORD(text.size()), &done, nullptr);
  CloseHandle(h);
  return true;
}

std::vector<ScenarioCommand> file_commands() {
  return {
    {"write-mode", "normal|fail|short [N]",
     "WriteFile works, fails, or writes half; with N, only the N-th write from now does",
     [](Scenario& s, const Words& a) {
       u64 only = 0;
       // Without N, only stays 0, which is why a typed 0 is refused: it could not be told from no
       // N at all. The upper limit keeps the cast to u32 from changing the number.
       if (a.size() == 2 && (!parse_u64(a[1], only) || only == 0 || only > 0xFFFFFFFFu)) return false;
       if (a[0] == "normal") s.harness().host().set_write_mode(WriteMode::Normal);
       else if (a[0] == "fail") s.harness().host().set_write_mode(WriteMode::Fail, u32(only));
       else if (a[0] == "short") s.harness().host().set_write_mode(WriteMode::Short, u32(only));
       else return false;
       return true;
     }},
    {"env", "NAME [VALUE]", "sets (or clears) an environment variable",
     [](Scenario&, const Words& a) {
       std::wstring name = widen(a[0]);
       std::wstring value = a.size() == 2 ? widen(a[1]) : std::wstring();
       // A null pointer deletes the variable, while an empty VALUE sets it to an empty string.
       SetEnvironmentVariableW(name.c_str(), a.size() == 2 ? value.c_str() : nullptr);
       return true;
     }},
    {"write-file", "PATH \"TEXT\"", "writes a file under the game folder (settings, for example)",
     [](Scenario& s, const Words& a) { return write_game_file(s, a[0], a[1]); }},
  };
}

}  // namespace zk_harness
