// The GDI capture. Its Windows functions are the Capture group of
// zelkor-rt/sys/windows_functions.h: user32.dll and gdi32.dll found among the
// loaded modules (or loaded with LoadLibraryExW through the game's import
// cell) and GetCurrentProcessId from kernelbase.dll or kernel32.dll, looked
// up once per load of the library.
#include "src/screenshot/capture.h"

#include "src/encode/bmp.h"
#include "src/mod_log.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/layout_check.h"
#include "zelkor-rt/base/per_load.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/sys/windows_constants.h"
#include "zelkor-rt/sys/windows_functions.h"

namespace zelkor {
namespace {

// [SECTION] Windows functions

struct Rect {
  i32 left, top, right, bottom;
};
struct Point {
  i32 x, y;
};
struct BitmapInfo {  // BITMAPINFOHEADER and one colour entry
  u32 size;
  i32 width;
  i32 height;
  u16 planes;
  u16 bit_count;
  u32 compression;
  u32 size_image;
  i32 x_pels_per_meter;
  i32 y_pels_per_meter;
  u32 clr_used;
  u32 clr_important;
  u32 colors[1];
};
ZK_CHECK_OFFSET(BitmapInfo, colors, 40);  // BITMAPINFOHEADER is 40 bytes

// One more than the way named in the last "capturing with" line (0: none yet).
ZK_PER_LOAD u32 g_way_logged_plus_one;

// [SECTION] The three ways

enum Way : u32 { SCREEN_BITBLT = 0, PRINT_WINDOW = 1, WINDOW_BITBLT = 2, WAY_COUNT = 3 };
constexpr const char* WAY_NAMES[WAY_COUNT] = {"screen BitBlt", "PrintWindow (full content)",
                                              "window BitBlt"};

// One way's copy of the client area as 32-bit top-down pixels, or none.
Opt<Vec<u8>> copy_with(const CaptureFunctions& f, Way way, void* window, u32 width, u32 height) {
  Point corner = {0, 0};
  if (way == SCREEN_BITBLT) {
    if (!f.ClientToScreen || !f.ClientToScreen(window, &corner)) return none;
  }
  void* source_window = way == SCREEN_BITBLT ? nullptr : window;
  void* source = f.GetDC(source_window);
  if (!source) return none;
  void* memory = f.CreateCompatibleDC(source);
  if (!memory) {
    f.ReleaseDC(source_window, source);
    return none;
  }
  void* bitmap = f.CreateCompatibleBitmap(source, i32(width), i32(height));
  if (!bitmap) {
    f.DeleteDC(memory);
    f.ReleaseDC(source_window, source);
    return none;
  }
  void* previous = f.SelectObject(memory, bitmap);
  bool copied;
  if (way == PRINT_WINDOW)
    copied = f.PrintWindow && f.PrintWindow(window, memory, win::PW_CLIENTONLY | win::PW_RENDERFULLCONTENT);
  else
    copied = f.BitBlt(memory, 0, 0, i32(width), i32(height), source, corner.x, corner.y, win::SRCCOPY);
  if (previous) f.SelectObject(memory, previous);

  Opt<Vec<u8>> pixels;
  if (copied) {
    // GetDIBits fills the buffer, so it is not cleared first (at 3,840 x
    // 2,160 that alone is 33 MB of stores per way tried).
    Vec<u8> buffer;
    const usize row_bytes = usize(width) * 4;
    buffer.resize_uninit(row_bytes * height);
    BitmapInfo info;
    mem_set(&info, 0, sizeof(info));
    info.size = 40;
    info.width = i32(width);
    info.height = -i32(height);  // rows top-down
    info.planes = 1;
    info.bit_count = 32;
    const i32 lines =
        f.GetDIBits(memory, bitmap, 0, height, buffer.data(), &info, win::DIB_RGB_COLORS);
    if (lines >= 1) {
      // Rows it did not deliver are black rather than old heap contents.
      if (u32(lines) < height)
        mem_set(buffer.data() + row_bytes * u32(lines), 0, row_bytes * (height - u32(lines)));
      pixels = static_cast<Vec<u8>&&>(buffer);
    }
  }
  f.DeleteObject(bitmap);
  f.DeleteDC(memory);
  f.ReleaseDC(source_window, source);
  return pixels;
}

// True when some pixel's B, G or R differs from the first pixel's.
bool has_detail(const Vec<u8>& pixels) {
  const u8* p = pixels.data();
  for (usize i = 4; i + 3 < pixels.size(); i += 4)
    if (p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2]) return true;
  return false;
}

void append_bgr(String& line, const Vec<u8>& pixels) {
  append_u64(line, pixels[0]);
  line.push(',');
  append_u64(line, pixels[1]);
  line.push(',');
  append_u64(line, pixels[2]);
}

}  // namespace

Opt<CapturedImage> capture_game_window() {
  const CaptureFunctions* f = capture_functions();
  if (!f) return none;
  void* window = f->GetForegroundWindow();
  if (!window) return none;
  // A screen copy would show the other program in front, and even a copy of
  // its window is its contents, not the game's: nothing of another process
  // goes into the player's pictures.
  u32 owner = 0;
  if (!f->GetWindowThreadProcessId(window, &owner)) return none;
  if (owner != f->GetCurrentProcessId()) return none;
  Rect rect;
  if (!f->GetClientRect(window, &rect)) return none;
  i64 w = i64(rect.right) - rect.left, h = i64(rect.bottom) - rect.top;
  if (w < 1 || h < 1 || w > CAPTURE_MAX_WIDTH || h > CAPTURE_MAX_HEIGHT) return none;
  u32 width = u32(w), height = u32(h);

  Opt<CapturedImage> picture;
  i32 picture_way = -1;
  for (u32 way = 0; way < WAY_COUNT; ++way) {
    Opt<Vec<u8>> pixels = copy_with(*f, Way(way), window, width, height);
    if (!pixels) continue;
    bool real = has_detail(*pixels);
    if (!real) {
      String line = MOD_LOG.text(WAY_NAMES[way], " gave one flat colour (BGR ");
      append_bgr(line, *pixels);
      line.append("), trying the next way");
      log_line(line);
    }
    CapturedImage image;
    image.width = width;
    image.height = height;
    image.pixels = static_cast<Vec<u8>&&>(*pixels);
    picture = static_cast<CapturedImage&&>(image);  // a flat one stays as the fallback
    picture_way = i32(way);
    if (real) break;
  }
  if (!picture) return none;

  if (u32(picture_way) + 1 != g_way_logged_plus_one) {
    g_way_logged_plus_one = u32(picture_way) + 1;
    String line = MOD_LOG.text("capturing with ", WAY_NAMES[picture_way], " (");
    append_u64(line, width);
    line.push('x');
    append_u64(line, height);
    line.append(", first pixel BGR ");
    append_bgr(line, picture->pixels);
    line.append(")");
    log_line(line);
  }
  return picture;
}

Opt<CapturedImage> scale_to_width(CapturedImage image, u32 max_width) {
  if (image.width == 0 || image.height == 0) return none;
  if (image.pixels.size() < usize(image.width) * image.height * 4) return none;
  if (max_width == 0 || max_width >= image.width) return image;
  u32 new_width = max_width;
  u64 scaled_height = u64(max_width) * image.height / image.width;
  u32 new_height = scaled_height < 1 ? 1 : u32(scaled_height);
  CapturedImage out;
  out.width = new_width;
  out.height = new_height;
  out.pixels.resize_uninit(usize(new_width) * new_height * 4);  // every pixel is written below
  const u8* src = image.pixels.data();
  u8* dst = out.pixels.data();
  for (u32 i = 0; i < new_height; ++i) {
    u64 row = u64(i) * image.height / new_height;
    for (u32 j = 0; j < new_width; ++j) {
      u64 column = u64(j) * image.width / new_width;
      __builtin_memcpy(dst + (usize(i) * new_width + j) * 4,
                       src + (row * image.width + column) * 4, 4);
    }
  }
  return out;
}

Opt<Vec<u8>> capture_scaled(u32 max_width) {
  Opt<CapturedImage> image = capture_game_window();
  if (!image) return none;
  Opt<CapturedImage> scaled = scale_to_width(static_cast<CapturedImage&&>(*image), max_width);
  if (!scaled) return none;
  return encode_bmp(*scaled);
}


}  // namespace zelkor
