// The harness as one (harness.h): its three parts loaded together, and the
// frames that drive them.
#include "tools/harness/harness.h"

#include <cstdio>

#include "tools/harness/services.h"

namespace zk_harness {

namespace {
Harness* g_current = nullptr;  // the one harness of the process
}  // namespace

Harness::~Harness() {
  host_.unmap_all();
  // The game process ends with its mods: the next harness starts without a bus.
  bus_release_regions();
  game_.free();
  if (g_current == this) g_current = nullptr;
}

bool Harness::load(const Options& options) {
  if (g_current && g_current != this) {
    error_ = "another harness is still alive in this process";
    return false;
  }
  g_current = this;
  Services::reset();
  if (!host_.start(options, error_)) return false;
  if (options.fake_xinput) Input::load_fake_xinput();
  if (!game_.build(options.image, options.game_build, error_)) return false;
  return host_.load_mods(game_.base(), error_);
}

bool Harness::reload() { return host_.reload(error_); }

HookResult Harness::frame() {
  host_.advance_frame();
  GameWindow::pump();
  HookResult r = host_.call_every_hook(regs_for_frame(frame_count_));
  ++frame_count_;
  game_.frame_passed();
  if (!r.ok()) {
    ++bad_frames_;
    std::fprintf(stderr,
                 "harness: frame %llu: handler called %d, arguments %s, stack %s, "
                 "callee-saved %s, marker %s\n",
                 static_cast<unsigned long long>(frame_count_ - 1), int(r.handler_called),
                 r.args_intact ? "intact" : "CHANGED", r.stack_intact ? "intact" : "MOVED",
                 r.callee_saved_intact ? "intact" : "CHANGED",
                 r.marker_returned ? "returned" : "LOST");
  }
  return r;
}

void Harness::frames(int n) {
  for (int i = 0; i < n; ++i) frame();
}

}  // namespace zk_harness
