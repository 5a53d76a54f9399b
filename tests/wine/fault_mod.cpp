// A stand-in mod that misbehaves on purpose, for the harness's own tests of
// the paths that end the process: its input hook calls the host's abort or
// faults, as its embedded settings text says.
#include <cstring>

#include "zelkor-rt/sys/link.h"

extern "C" {
__declspec(dllexport) zelkor::LinkRecord ZELKOR_LINK = {{'Z', 'L', 'K', 'R', 'L', 'N', 'K', '1'},
                                                       zelkor::LINK_VERSION};
__declspec(dllexport) const zelkor::GameTable* ZELKOR_GAME_TABLE = nullptr;

__declspec(dllexport) void zelkor_input_hook() {
  const char* what = ZELKOR_LINK.embedded_config;
  if (std::strncmp(what, "abort", 5) == 0) (**ZELKOR_LINK.abort)();
  if (std::strncmp(what, "fault", 5) == 0) *reinterpret_cast<volatile int*>(16) = 1;
}
}
