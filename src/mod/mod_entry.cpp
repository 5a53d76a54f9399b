// The mod's definition, read by the framework's start-up (DLL build only;
// the native tests drive declare_mod directly).
#include "src/mod/mod_start.h"

namespace zelkor {

namespace {
constexpr ModDefinition DEFINITION = {
    {MOD_ID, MOD_VERSION, "Zelkor Community",
     "Screenshots, Pictavo photos and Reels, and a clean frame without depth of field or "
     "vignette."},
    1,  // the mod's menu (src/menu/)
    declare_mod,
};
}  // namespace

const ModDefinition& zelkor_mod_definition() { return DEFINITION; }

}  // namespace zelkor
