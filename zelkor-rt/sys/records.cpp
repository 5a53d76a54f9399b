// The two exported records. ZELKOR_LINK starts on a 4096-byte boundary; only
// its magic and version are initialised here, the host writes the rest.
#include "zelkor-rt/sys/link.h"

extern "C" {

__attribute__((aligned(4096))) zelkor::LinkRecord ZELKOR_LINK = {
    {'Z', 'L', 'K', 'R', 'L', 'N', 'K', '1'}, zelkor::LINK_VERSION};

const zelkor::GameTable* ZELKOR_GAME_TABLE = nullptr;
}
