// Screen capture of the game window's client area with the GDI, trying three
// ways of copying it in a fixed order because some of them answer a
// borderless or overlaid game with one flat colour instead of failing.
#pragma once

#include "src/encode/captured_image.h"
#include "zelkor-rt/base/opt.h"

namespace zelkor {

// Client areas outside these bounds are not captured.
constexpr u32 CAPTURE_MAX_WIDTH = 7680;
constexpr u32 CAPTURE_MAX_HEIGHT = 4320;

// The foreground window's client area, by the first way that does not give
// one flat colour (else the last flat picture). None when the functions are
// missing, there is no foreground window or it belongs to another process,
// the client area is empty or too large, or every way failed.
Opt<CapturedImage> capture_game_window();

// Captures, scales down to `max_width` when wider, and returns the BMP file
// bytes of the result; none on any failure.
Opt<Vec<u8>> capture_scaled(u32 max_width);

// The scaling step of capture_scaled: nearest neighbour down to `max_width`
// (height in proportion, at least 1), or the picture unchanged when it is no
// wider. None for an empty picture or too few pixel bytes.
Opt<CapturedImage> scale_to_width(CapturedImage image, u32 max_width);

}  // namespace zelkor
