/*
 * Plays the window and GDI calls of a screen capture without a display, and checks that they are
 * used correctly. Each object created gets a numbered handle in a map of live objects, and
 * releasing it removes the entry and lowers its counter in the state. Misuse is written to the
 * state's problem list, mostly without stopping the call, so one run can show several mistakes. A
 * copy only marks the selected bitmap with its kind of content; the pixels are made when GetDIBits
 * reads them. Building a Modules resets all this and exports the functions from fake modules.
 */
#include "tests/support/fake_gdi.h"

#include <cstring>
#include <map>

#include "zelkor-rt/sys/windows_constants.h"

using namespace zelkor;

namespace fake_gdi {
namespace {

State g_state;

// Rect, Point and BitmapInfoHeader are filled or read through the library's own pointers, so their
// fields must keep the Windows layout.
struct Rect {
  i32 left, top, right, bottom;
};
struct Point {
  i32 x, y;
};
struct BitmapInfoHeader {
  u32 size;
  i32 width, height;
  u16 planes, bit_count;
  u32 compression, size_image;
  i32 x_pels_per_meter, y_pels_per_meter;
  u32 clr_used, clr_important;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER");

constexpr u32 PW_CLIENTONLY_RENDERFULLCONTENT = win::PW_CLIENTONLY | win::PW_RENDERFULLCONTENT;

// Handles are numbers from their own ranges, new for every object, so a
// release of the wrong one shows.
struct SourceDc {
  void* window;  // null: the screen
};
struct MemoryDc {
  // A stock handle is in no map, so looking it up in g_bitmaps finds nothing, which is how the
  // code tells that no bitmap of ours is selected.
  u64 selected;  // the stock bitmap or one of ours
};
struct Bitmap {
  i32 width, height;
  u64 selected_in = 0;  // the memory DC holding it, 0: none
  // Set by a successful BitBlt or PrintWindow, so that GetDIBits can report a read of a bitmap
  // that was never filled.
  bool copied = false;
  Copy content = Copy::Pattern;
};
// The maps hold live objects only, so a second release of the same handle is reported as unknown.
std::map<u64, SourceDc> g_sources;
std::map<u64, MemoryDc> g_memories;
std::map<u64, Bitmap> g_bitmaps;
u64 g_next = 0;

// One counter serves all ranges. Counting from 0, a GetDC gives 0xD0010, then a memory DC gives
// 0xE0020 with stock bitmap 0x50030, then a bitmap gives 0xB0040.
u64 handle(u64 range) { return range + (++g_next) * 16; }
constexpr u64 SOURCE_RANGE = 0xD0000, MEMORY_RANGE = 0xE0000, BITMAP_RANGE = 0xB0000,
              STOCK_RANGE = 0x50000;

// A function listed as failing is still exported and called; it returns its failure value after
// its arguments were checked.
bool fails(const char* name) { return g_state.failing.count(name) != 0; }
void problem(const std::string& text) { g_state.problems.push_back(text); }

void* ZK_WINAPI get_foreground_window() {
  g_state.calls.push_back("GetForegroundWindow");
  return g_state.foreground;
}

u32 ZK_WINAPI get_window_thread_process_id(void* window, u32* process_id) {
  if (window != g_state.foreground) problem("GetWindowThreadProcessId of another window");
  // The failure leaves *process_id unwritten.
  if (fails("GetWindowThreadProcessId")) return 0;
  if (process_id) *process_id = g_state.window_process;
  return 0x71d;  // the window's thread
}

u32 ZK_WINAPI get_current_process_id() { return g_state.current_process; }

i32 ZK_WINAPI get_client_rect(void* window, Rect* rect) {
  g_state.calls.push_back("GetClientRect");
  if (window != g_state.foreground) problem("GetClientRect of another window");
  if (fails("GetClientRect")) return 0;
  *rect = {g_state.left, g_state.top, g_state.right, g_state.bottom};
  return 1;
}

i32 ZK_WINAPI client_to_screen(void* window, Point* point) {
  g_state.calls.push_back("ClientToScreen");
  if (window != g_state.foreground) problem("ClientToScreen of another window");
  if (fails("ClientToScreen")) return 0;
  // The offset is added to the caller's point: with the window at 100,50 the client point 10,5
  // becomes 110,55.
  point->x += g_state.screen_x;
  point->y += g_state.screen_y;
  return 1;
}

void* ZK_WINAPI get_dc(void* window) {
  g_state.calls.push_back(window ? "GetDC(window)" : "GetDC(screen)");
  if (window && window != g_state.foreground) problem("GetDC of another window");
  if (fails("GetDC")) return nullptr;
  u64 h = handle(SOURCE_RANGE);
  // The window is kept with the handle, null for the screen, because release_dc compares it and
  // bit_blt picks its answer by it.
  g_sources[h] = SourceDc{window};
  ++g_state.device_contexts;
  return reinterpret_cast<void*>(h);
}

i32 ZK_WINAPI release_dc(void* window, void* dc) {
  auto it = g_sources.find(u64(dc));
  if (it == g_sources.end()) return problem("ReleaseDC of an unknown DC"), 0;
  // A wrong window is noted, but the DC is released all the same, so the counter shows only real
  // leaks.
  if (it->second.window != window) problem("ReleaseDC with another window than GetDC");
  g_sources.erase(it);
  --g_state.device_contexts;
  return 1;
}

void* ZK_WINAPI create_compatible_dc(void* dc) {
  // Only handles from get_dc count here; a memory DC is reported as unknown.
  if (!g_sources.count(u64(dc))) problem("CreateCompatibleDC of an unknown DC");
  if (fails("CreateCompatibleDC")) return nullptr;
  u64 h = handle(MEMORY_RANGE);
  g_memories[h] = MemoryDc{handle(STOCK_RANGE)};
  ++g_state.memory_contexts;
  return reinterpret_cast<void*>(h);
}

i32 ZK_WINAPI delete_dc(void* dc) {
  auto it = g_memories.find(u64(dc));
  if (it == g_memories.end()) return problem("DeleteDC of an unknown DC"), 0;
  auto bitmap = g_bitmaps.find(it->second.selected);
  // Deleting a DC lets go of the bitmap still selected in it, so that bitmap can then be deleted
  // without a complaint.
  if (bitmap != g_bitmaps.end()) bitmap->second.selected_in = 0;
  g_memories.erase(it);
  --g_state.memory_contexts;
  return 1;
}

void* ZK_WINAPI create_compatible_bitmap(void* dc, i32 width, i32 height) {
  // The DC must be a window's or the screen's. In GDI a bitmap made compatible with a new memory
  // DC is monochrome, because the stock bitmap in it is.
  if (!g_sources.count(u64(dc))) problem("CreateCompatibleBitmap of an unknown DC");
  if (width < 1 || height < 1) problem("CreateCompatibleBitmap of an empty size");
  if (fails("CreateCompatibleBitmap")) return nullptr;
  u64 h = handle(BITMAP_RANGE);
  g_bitmaps[h] = Bitmap{width, height};
  ++g_state.bitmaps;
  return reinterpret_cast<void*>(h);
}

void* ZK_WINAPI select_object(void* dc, void* object) {
  auto memory = g_memories.find(u64(dc));
  if (memory == g_memories.end()) return problem("SelectObject into an unknown DC"), nullptr;
  // The previous handle is returned so that the caller can put it back. Selecting 0xB0040 returns
  // stock 0x50030; selecting 0x50030 again clears the bitmap's selected_in and returns 0xB0040.
  u64 previous = memory->second.selected;
  auto old = g_bitmaps.find(previous);
  // The old bitmap is let go before the new one is checked, so selecting the same bitmap into the
  // same DC twice is no problem.
  if (old != g_bitmaps.end()) old->second.selected_in = 0;
  auto bitmap = g_bitmaps.find(u64(object));
  if (bitmap != g_bitmaps.end()) {
    if (bitmap->second.selected_in) problem("SelectObject of a bitmap selected elsewhere");
    bitmap->second.selected_in = u64(dc);
  }
  memory->second.selected = u64(object);
  return reinterpret_cast<void*>(previous);
}

i32 ZK_WINAPI delete_object(void* object) {
  auto it = g_bitmaps.find(u64(object));
  if (it == g_bitmaps.end()) return problem("DeleteObject of an unknown object"), 0;
  // The bitmap is still erased after this complaint, so the counter goes down and the mistake
  // appears once.
  if (it->second.selected_in) problem("DeleteObject of a bitmap still selected");
  g_bitmaps.erase(it);
  --g_state.bitmaps;
  return 1;
}

// The bitmap selected into a memory DC, or null.
Bitmap* target(void* dc) {
  auto memory = g_memories.find(u64(dc));
  if (memory == g_memories.end()) return nullptr;
  // The returned pointer leads into the map and holds until that bitmap is erased.
  auto bitmap = g_bitmaps.find(memory->second.selected);
  return bitmap == g_bitmaps.end() ? nullptr : &bitmap->second;
}

i32 ZK_WINAPI bit_blt(void* dst, i32 x, i32 y, i32 width, i32 height, void* src, i32 sx, i32 sy,
                      u32 rop) {
  auto source = g_sources.find(u64(src));
  if (source == g_sources.end()) return problem("BitBlt from an unknown DC"), 0;
  bool screen = source->second.window == nullptr;
  // The call is recorded before the target is checked, with the source corner, so tests can tell
  // window copies from screen copies and see where they began.
  g_state.calls.push_back(std::string(screen ? "BitBlt(screen " : "BitBlt(window ") +
                          std::to_string(sx) + "," + std::to_string(sy) + ")");
  Bitmap* bitmap = target(dst);
  if (!bitmap) return problem("BitBlt into a DC without our bitmap"), 0;
  if (x != 0 || y != 0 || width != bitmap->width || height != bitmap->height)
    problem("BitBlt of another rectangle than the bitmap");
  if (rop != win::SRCCOPY) problem("BitBlt without SRCCOPY");
  Copy answer = screen ? g_state.screen : g_state.window;
  // A failed copy leaves the bitmap's mark and content alone, so another way of copying can be
  // tried on the same bitmap.
  if (answer == Copy::Fail) return 0;
  bitmap->copied = true;
  bitmap->content = answer;
  return 1;
}

i32 ZK_WINAPI print_window(void* window, void* dc, u32 flags) {
  g_state.calls.push_back("PrintWindow");
  if (window != g_state.foreground) problem("PrintWindow of another window");
  if (flags != PW_CLIENTONLY_RENDERFULLCONTENT) problem("PrintWindow without flags 3");
  Bitmap* bitmap = target(dc);
  if (!bitmap) return problem("PrintWindow into a DC without our bitmap"), 0;
  // As in bit_blt, failure changes nothing in the bitmap, and an earlier copy's content would
  // stay.
  if (g_state.print == Copy::Fail) return 0;
  bitmap->copied = true;
  bitmap->content = g_state.print;
  return 1;
}

i32 ZK_WINAPI get_di_bits(void* dc, void* object, u32 start, u32 lines, void* bits,
                          BitmapInfoHeader* info, u32 usage) {
  g_state.calls.push_back("GetDIBits");
  if (!g_memories.count(u64(dc))) problem("GetDIBits with an unknown DC");
  auto it = g_bitmaps.find(u64(object));
  if (it == g_bitmaps.end()) return problem("GetDIBits of an unknown bitmap"), 0;
  Bitmap& bitmap = it->second;
  // Windows documents that the bitmap must not be selected into a DC here.
  if (bitmap.selected_in) problem("GetDIBits of a bitmap still selected");
  if (!bitmap.copied) problem("GetDIBits of a bitmap nothing was copied into");
  // The negative height asks for rows from the top down. All 40 bytes are compared, so the size
  // and colour fields must be zero too; a 1920x1080 bitmap needs height -1080.
  BitmapInfoHeader want = {40, bitmap.width, -bitmap.height, 1, 32, 0, 0, 0, 0, 0, 0};
  if (std::memcmp(info, &want, sizeof want) != 0)
    problem("GetDIBits with another header than a 32-bit top-down BI_RGB one");
  if (start != 0 || lines != u32(bitmap.height) || usage != 0 || !bits)
    problem("GetDIBits of other lines than all, or not DIB_RGB_COLORS");
  // The planned failure comes after the checks, so misuse is reported even when the call is made
  // to fail.
  if (fails("GetDIBits")) return 0;
  u8* p = static_cast<u8*>(bits);
  for (i32 y = 0; y < bitmap.height; ++y)
    for (i32 x = 0; x < bitmap.width; ++x, p += 4) {
      // Content is chosen by the last successful copy: one flat colour, or the pattern computed
      // from the pixel's place in the bitmap.
      Bgr c = bitmap.content == Copy::Flat ? g_state.flat : pattern_pixel(u32(x), u32(y));
      // Rows follow each other without padding, since four bytes per pixel already fill whole
      // 32-bit units. The fourth byte carries no colour in this format; 0xEE makes it visible if a
      // reader passes it on.
      p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0xEE;
    }
  // Success is the number of lines read, as GetDIBits reports it.
  return bitmap.height;
}

const void* address_of(const std::string& name) {
  static const std::map<std::string, const void*> functions = {
      {"GetForegroundWindow", reinterpret_cast<const void*>(get_foreground_window)},
      {"GetWindowThreadProcessId", reinterpret_cast<const void*>(get_window_thread_process_id)},
      {"GetCurrentProcessId", reinterpret_cast<const void*>(get_current_process_id)},
      {"GetClientRect", reinterpret_cast<const void*>(get_client_rect)},
      {"GetDC", reinterpret_cast<const void*>(get_dc)},
      {"ReleaseDC", reinterpret_cast<const void*>(release_dc)},
      {"PrintWindow", reinterpret_cast<const void*>(print_window)},
      {"ClientToScreen", reinterpret_cast<const void*>(client_to_screen)},
      {"CreateCompatibleDC", reinterpret_cast<const void*>(create_compatible_dc)},
      {"DeleteDC", reinterpret_cast<const void*>(delete_dc)},
      {"CreateCompatibleBitmap", reinterpret_cast<const void*>(create_compatible_bitmap)},
      {"SelectObject", reinterpret_cast<const void*>(select_object)},
      {"DeleteObject", reinterpret_cast<const void*>(delete_object)},
      {"BitBlt", reinterpret_cast<const void*>(bit_blt)},
      {"GetDIBits", reinterpret_cast<const void*>(get_di_bits)},
  };
  // at() throws for a name that is not in the table, so a wrong entry in a name list shows at
  // once.
  return functions.at(name);
}

template <size_t N>
std::vector<fake_modules::Export> exports(const char* const (&names)[N],
                                          const std::set<std::string>& missing) {
  // Something else in each module, so a module without our functions still
  // has an export table to search.
  std::vector<fake_modules::Export> out = {
      {"MessageBeep", fake_modules::ExportKind::Function, address_of("GetDIBits"), {}}};
  // A missing name is left out of the export table, so the lookup itself fails, unlike a name in
  // the failing set, which is found and then fails when called.
  for (const char* name : names)
    if (!missing.count(name))
      out.push_back({name, fake_modules::ExportKind::Function, address_of(name), {}});
  return out;
}

}  // namespace

// Each channel wraps at 256 and depends on the position, so shifted or swapped pixels show. Pixel
// 2,3 gives b 17, g 9, r 1; at 40,0 b is 280 - 256 = 24.
Bgr pattern_pixel(u32 x, u32 y) { return Bgr{u8(x * 7 + y), u8(y * 3), u8(x ^ y)}; }

const char* const USER32_FUNCTIONS[7] = {"GetForegroundWindow", "GetWindowThreadProcessId",
                                         "GetClientRect",       "GetDC",
                                         "ReleaseDC",           "PrintWindow",
                                         "ClientToScreen"};
const char* const GDI32_FUNCTIONS[7] = {"CreateCompatibleDC", "DeleteDC",     "CreateCompatibleBitmap",
                                        "SelectObject",       "DeleteObject", "BitBlt",
                                        "GetDIBits"};
const char* const KERNEL_FUNCTIONS[1] = {"GetCurrentProcessId"};

State& state() { return g_state; }

Modules::Modules(const std::set<std::string>& missing) {
  // Settings made before this point are lost, so a test changes state() after building its
  // Modules. The handle counter runs on, which gives later objects new numbers.
  g_state = State();
  g_sources.clear();
  g_memories.clear();
  g_bitmaps.clear();
  user32_ = std::make_unique<fake_modules::Module>(u"USER32.dll", exports(USER32_FUNCTIONS, missing));
  gdi32_ = std::make_unique<fake_modules::Module>(u"GDI32.dll", exports(GDI32_FUNCTIONS, missing));
  // Both kernel modules export the process id function, as on Windows, so a search of either one
  // finds it, and a missing name is gone from both.
  kernelbase_ =
      std::make_unique<fake_modules::Module>(u"KernelBase.dll", exports(KERNEL_FUNCTIONS, missing));
  kernel32_ =
      std::make_unique<fake_modules::Module>(u"KERNEL32.DLL", exports(KERNEL_FUNCTIONS, missing));
}

}  // namespace fake_gdi
