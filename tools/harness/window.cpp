// The game window: painted with pattern_pixel (or one flat colour), answering
// WM_PRINTCLIENT unless told not to, and keeping Alt from entering the menu
// loop. An optional cover window lies over it without taking the foreground.
#include <vector>

#include "tools/harness/window.h"

namespace zk_harness {

// Both procedures are declared ahead because register_classes needs their addresses before they
// are defined.
LRESULT CALLBACK game_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK cover_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

namespace {

const wchar_t GAME_CLASS[] = L"ZelkorHarnessGame";
const wchar_t COVER_CLASS[] = L"ZelkorHarnessCover";

void paint_flat(HDC dc, int width, int height, Bgr colour) {
  HBRUSH brush = CreateSolidBrush(RGB(colour.r, colour.g, colour.b));
  RECT rect{0, 0, width, height};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Both window classes carry their GameWindow in GWLP_USERDATA, stored from
// the create parameters at WM_NCCREATE (null for the messages before it).
GameWindow* window_of(HWND hwnd, UINT message, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    // The create parameter is the `this` that open() and cover() pass to CreateWindowExW. The
    // window keeps a raw pointer, so the GameWindow must stay at its address while either window
    // exists.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<GameWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void register_classes() {
  // Window classes last for the whole process, so later windows reuse them. The flag has no lock;
  // windows are expected to be opened from one thread.
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSW game{};
  game.lpfnWndProc = &game_window_proc;
  game.hInstance = GetModuleHandleW(nullptr);
  game.hCursor = LoadCursor(nullptr, IDC_ARROW);
  game.lpszClassName = GAME_CLASS;
  RegisterClassW(&game);
  WNDCLASSW cover{};
  cover.lpfnWndProc = &cover_window_proc;
  cover.hInstance = GetModuleHandleW(nullptr);
  cover.lpszClassName = COVER_CLASS;
  RegisterClassW(&cover);
}

}  // namespace

// Serves both WM_PAINT and WM_PRINTCLIENT, so a capture through either path gets the same pixels.
void paint_game_window(const GameWindow& window, HDC dc, int width, int height) {
  // A minimized window has an empty client area, and there is nothing to draw.
  if (width <= 0 || height <= 0) return;
  if (window.paint() == Paint::Flat) {
    paint_flat(dc, width, height, window.flat_colour());
    return;
  }
  // Four bytes a pixel keep every row on the 4-byte boundary a DIB requires, so no padding is
  // needed. At width 100, pixel (3, 2) starts at byte (2 * 100 + 3) * 4 = 812.
  std::vector<u8> pixels(size_t(width) * size_t(height) * 4);
  u8* p = pixels.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, p += 4) {
      Bgr c = pattern_pixel(u32(x), u32(y));
      // A 32-bit BI_RGB bitmap stores blue first, and its fourth byte is unused.
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      p[3] = 0;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), pixels.data(),
                    &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK game_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  GameWindow* self = window_of(hwnd, message, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the background is already erased, so no blank frame shows before WM_PAINT fills the
      // client area.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even without a GameWindow: they validate the window, and
      // without them Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      if (self) paint_game_window(*self, dc, client.right, client.bottom);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      // With answering switched off, the message goes to DefWindowProcW and the pattern is not
      // drawn into the caller's DC.
      if (self && self->answer_print_client_) {
        RECT client;
        GetClientRect(hwnd, &client);
        paint_game_window(*self, reinterpret_cast<HDC>(wparam), client.right, client.bottom);
        return 0;
      }
      break;
    // The low four bits of the command are used by the system itself, so they are masked off
    // before the comparison.
    case WM_SYSCOMMAND:
      // A game keeps Alt from opening the system menu (which would stall the frames).
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_CLOSE:
      // DefWindowProcW would destroy the window here and leave hwnd_ pointing at nothing. close()
      // calls DestroyWindow directly and does not pass through this message.
      return 0;  // closed by the harness only
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK cover_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  GameWindow* self = window_of(hwnd, message, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      // A click on the cover does not activate it, so the game window stays in the foreground.
      return MA_NOACTIVATE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      if (self) paint_flat(dc, client.right, client.bottom, self->cover_colour_);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

GameWindow::~GameWindow() { close(); }

bool GameWindow::open(int width, int height, int x, int y) {
  register_classes();
  // width and height are the client size. AdjustWindowRectEx moves the edges outwards, so left and
  // top go negative and the differences give the outer size: with 8-pixel borders and a 31-pixel
  // top, 800 x 600 becomes 816 x 639. x and y place the outer corner.
  RECT rect{0, 0, width, height};
  DWORD style = WS_OVERLAPPEDWINDOW;
  AdjustWindowRectEx(&rect, style, FALSE, 0);
  hwnd_ = CreateWindowExW(0, GAME_CLASS, L"GTA VI (harness)", style, x, y, rect.right - rect.left,
                          rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) return false;
  show();
  return true;
}

void GameWindow::close() {
  // The cover has no owner, so destroying the game window would not take it along. Each handle is
  // cleared once destroyed, which lets the destructor run after an explicit close().
  if (cover_) {
    DestroyWindow(cover_);
    cover_ = nullptr;
  }
  if (hwnd_) {
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  pump();
}

void GameWindow::show() {
  if (!hwnd_) return;
  // SW_SHOW would leave a minimized window minimized, so that case needs SW_RESTORE.
  ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  SetFocus(hwnd_);
  // Sends any pending WM_PAINT at once, so the window is drawn by the time show() returns.
  UpdateWindow(hwnd_);
  pump();
}

void GameWindow::minimize() {
  if (!hwnd_) return;
  ShowWindow(hwnd_, SW_MINIMIZE);
  pump();
}

void GameWindow::hide() {
  if (!hwnd_) return;
  ShowWindow(hwnd_, SW_HIDE);
  pump();
}

void GameWindow::resize(int width, int height) {
  if (!hwnd_) return;
  RECT rect{0, 0, width, height};
  // Uses the window's current style, so the new size is again that of the client area.
  AdjustWindowRectEx(&rect, DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE, 0);
  SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER);
  InvalidateRect(hwnd_, nullptr, FALSE);
  UpdateWindow(hwnd_);
  // The cover does not follow the game window by itself. Calling cover() again with its own colour
  // fits it to the new client area.
  if (cover_) cover(true, cover_colour_);
  pump();
}

void GameWindow::set_paint(Paint paint, Bgr flat) {
  paint_ = paint;
  flat_ = flat;
  // May be called before open(): the choice is stored and the first paint uses it.
  if (hwnd_) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
  }
  pump();
}

void GameWindow::cover(bool on, Bgr colour) {
  if (!on) {
    if (cover_) DestroyWindow(cover_);
    cover_ = nullptr;
    if (hwnd_) {
      // Repaints the client area that the cover had been hiding.
      InvalidateRect(hwnd_, nullptr, FALSE);
      UpdateWindow(hwnd_);
    }
    pump();
    return;
  }
  if (!hwnd_) return;
  cover_colour_ = colour;
  POINT corner{0, 0};
  // A popup is placed in screen coordinates, so the client area's corner is converted first.
  ClientToScreen(hwnd_, &corner);
  RECT client;
  GetClientRect(hwnd_, &client);
  // Created once and reused: a later call only moves, recolours and repaints it.
  if (!cover_) {
    register_classes();
    cover_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, COVER_CLASS, L"",
                             WS_POPUP, corner.x, corner.y, client.right, client.bottom, nullptr,
                             nullptr, GetModuleHandleW(nullptr), this);
  }
  // The cover is created without WS_VISIBLE, so this call is what shows it. It also puts a reused
  // cover back on top, without activating it.
  SetWindowPos(cover_, HWND_TOPMOST, corner.x, corner.y, client.right, client.bottom,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(cover_, nullptr, FALSE);
  UpdateWindow(cover_);
  // The game must remain the foreground window while covered, so the foreground is given back if
  // something else has it.
  if (GetForegroundWindow() != hwnd_) SetForegroundWindow(hwnd_);
  pump();
}

int GameWindow::client_width() const {
  // Starts as zeros, so the width is 0 when there is no window.
  RECT r{};
  if (hwnd_) GetClientRect(hwnd_, &r);
  return r.right - r.left;
}

int GameWindow::client_height() const {
  RECT r{};
  if (hwnd_) GetClientRect(hwnd_, &r);
  return r.bottom - r.top;
}

void GameWindow::pump() {
  MSG msg;
  // Handles whatever is queued for the calling thread and returns without waiting. The windows get
  // their queued messages only through such calls, so a test has to keep pumping.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

namespace {
LRESULT CALLBACK other_program_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}
}  // namespace

int run_other_program_window(int x, int y) {
  WNDCLASSW type{};
  type.lpfnWndProc = &other_program_proc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = L"ZelkorOtherProgram";
  RegisterClassW(&type);
  HWND hwnd = CreateWindowExW(0, type.lpszClassName, L"another program", WS_POPUP | WS_VISIBLE,
                              x, y, 320, 240, nullptr, nullptr, type.hInstance, nullptr);
  if (!hwnd) return 1;
  SetForegroundWindow(hwnd);
  // Blocks until WM_QUIT arrives or GetMessageW fails, which returns -1. The window procedure
  // posts no WM_QUIT, so closing the window does not end the loop; normally the process has to be
  // ended from outside.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

}  // namespace zk_harness
