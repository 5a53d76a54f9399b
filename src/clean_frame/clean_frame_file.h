// The clean frame's modifier file: three timecycle modifiers that take away
// the vignette, the depth of field, or both. Its bytes are constant data of
// the library and are handed to the game from memory; no copy is written to
// disk.
#pragma once

#include "src/state/mod_settings.h"

namespace zelkor {

constexpr const char* CLEAN_FRAME_FILE_NAME = "zelkor_clean_frame.xml";

// The file's bytes: UTF-8, LF line ends, an LF after the last line.
Str clean_frame_xml();

// What each mode sets and how the player is told about it.
struct CleanFrameModeInfo {
  const char* modifier;  // a modifier of the file
  const char* label;     // "Depth of field + vignette"
};
const CleanFrameModeInfo& clean_frame_mode_info(CleanFrameMode mode);

}  // namespace zelkor
