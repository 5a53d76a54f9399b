/*
 * Holds the modifier file's text and the table that ties each clean-frame mode to one modifier in
 * it. The two meet only by name: the text is registered with the game first, then the name from
 * the mode's row is set as the timecycle modifier. A name changed in one place must change in the
 * other, since nothing here compares them.
 */
#include "src/clean_frame/clean_frame_file.h"

namespace zelkor {
namespace {

// The game reads these bytes in place for as long as the file is
// registered, so they live in constant data.
constexpr char CLEAN_FRAME_XML[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<timecycle_modifier_data version=\"1.000000\">\n"
    "  <modifier name=\"zelkor_ndv_no_vignette\" description=\"\" groupApplyTag=\"final\" "
    "localApplyIndex=\"0\" userFlags=\"0\">\n"
    "    <postfx_vignette_intensity>0.000000 0.000000</postfx_vignette_intensity>\n"
    "  </modifier>\n"
    "  <modifier name=\"zelkor_ndv_no_dof\" description=\"\" groupApplyTag=\"final\" "
    "localApplyIndex=\"0\" userFlags=\"0\">\n"
    "    <postfx_dof_override_fnumber_blend>1.000000 0.000000</postfx_dof_override_fnumber_blend>\n"
    "    <postfx_dof_fnumber>64.000000 0.000000</postfx_dof_fnumber>\n"
    "    <postfx_dof_max_plane_coc>0.000000 0.000000</postfx_dof_max_plane_coc>\n"
    "    <postfx_dof_max_plane_start_dist>0.000000 0.000000</postfx_dof_max_plane_start_dist>\n"
    "    <postfx_dof_max_plane_end_dist>10000.000000 0.000000</postfx_dof_max_plane_end_dist>\n"
    "    <postfx_ptfx_dof>0.000000 0.000000</postfx_ptfx_dof>\n"
    "  </modifier>\n"
    "  <modifier name=\"zelkor_ndv_both\" description=\"\" groupApplyTag=\"final\" "
    "localApplyIndex=\"0\" userFlags=\"0\">\n"
    "    <postfx_vignette_intensity>0.000000 0.000000</postfx_vignette_intensity>\n"
    "    <postfx_dof_override_fnumber_blend>1.000000 0.000000</postfx_dof_override_fnumber_blend>\n"
    "    <postfx_dof_fnumber>64.000000 0.000000</postfx_dof_fnumber>\n"
    "    <postfx_dof_max_plane_coc>0.000000 0.000000</postfx_dof_max_plane_coc>\n"
    "    <postfx_dof_max_plane_start_dist>0.000000 0.000000</postfx_dof_max_plane_start_dist>\n"
    "    <postfx_dof_max_plane_end_dist>10000.000000 0.000000</postfx_dof_max_plane_end_dist>\n"
    "    <postfx_ptfx_dof>0.000000 0.000000</postfx_ptfx_dof>\n"
    "  </modifier>\n"
    "</timecycle_modifier_data>\n";

// By CleanFrameMode: Both, DofOnly, VignetteOnly.
constexpr CleanFrameModeInfo MODES[] = {
    {"zelkor_ndv_both", "Depth of field + vignette"},
    {"zelkor_ndv_no_dof", "Depth of field only"},
    {"zelkor_ndv_no_vignette", "Vignette only"},
};
// Catches a row added or removed, but not two rows swapped, which would compile and give a mode
// another one's modifier and label. The 3 is repeated in the check in clean_frame_mode_info.
static_assert(sizeof(MODES) / sizeof(MODES[0]) == 3, "one entry per clean-frame mode");

}  // namespace

// sizeof counts the literal's closing NUL, so one is taken off to keep that byte out of the
// registered file.
Str clean_frame_xml() { return Str(CLEAN_FRAME_XML, sizeof(CLEAN_FRAME_XML) - 1); }

const CleanFrameModeInfo& clean_frame_mode_info(CleanFrameMode mode) {
  u32 index = u32(mode);
  // Valid indexes are 0 to 2; a mode value of 3 stops here instead of reading past the table.
  ZK_CHECK(index < 3, "index out of range");
  return MODES[index];
}

}  // namespace zelkor
