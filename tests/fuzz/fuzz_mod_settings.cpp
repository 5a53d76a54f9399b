// Any settings file and any two older mods' files: completing never crashes,
// never asks to write a text longer than the reader takes, and completing
// the text it leaves in force again changes nothing (the load at every start
// finds its own file complete and writes nothing); a save of the record it
// gives writes nothing, and a save of a changed record reads back as it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/state/mod_settings.h"
#include "tests/support/fake_host.h"
#include "zelkor-rt/engine/files.h"

using namespace zelkor;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fake_host::install();
  return 0;
}

// The input is split at the first two NUL bytes into the mod's file, the
// Screenshot Mod's file and the No DoF & Vignette mod's file; a part that is
// missing counts as a file that was not there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str input(reinterpret_cast<const char*>(data), size);
  Opt<Str> parts[3];
  usize at = 0;
  for (int i = 0; i < 3 && at <= input.size(); ++i) {
    usize end = input.find('\0', at);
    if (end == NPOS) end = input.size();
    parts[i] = input.slice(at, end - at);
    at = end + 1;
  }
  CompletedSettings first = complete_mod_settings(parts[0], parts[1], parts[2]);
  // A text is written only when the next start can read it back whole.
  if (first.write && first.text.size() > READ_LIMIT_SETTINGS) std::abort();
  if (first.too_long && (first.write || first.text.size() <= READ_LIMIT_SETTINGS)) std::abort();
  CompletedSettings again = complete_mod_settings(Str(first.text), parts[1], parts[2]);
  if (again.write || again.text != first.text) std::abort();
  // The record reads whatever the file holds.
  ModSettings settings;
  apply_mod_settings(first.config, settings);
  if (settings.prefix.empty() || settings.output_dir.empty()) std::abort();
  if (first.too_long) return 0;
  // A save of the record the load gave changes nothing; a save of a changed
  // record gives a text that reads back as that record.
  CompletedSettings same = saved_mod_settings(Str(first.text), parts[1], parts[2], settings);
  if (same.write || same.text != first.text) std::abort();
  settings.screenshots = !settings.screenshots;
  settings.format = settings.format == ImageFormat::Png ? ImageFormat::Bmp : ImageFormat::Png;
  settings.clean_frame_mode = CleanFrameMode(u8((u8(settings.clean_frame_mode) + 1) % 3));
  CompletedSettings saved = saved_mod_settings(Str(first.text), parts[1], parts[2], settings);
  if (saved.too_long) return 0;
  ModSettings back;
  apply_mod_settings(saved.config, back);
  if (back.screenshots != settings.screenshots || back.format != settings.format ||
      back.clean_frame_mode != settings.clean_frame_mode || back.prefix != settings.prefix ||
      back.output_dir != settings.output_dir)
    std::abort();
  return 0;
}
