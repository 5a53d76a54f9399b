// The harness: a stand-in for the mod loader and the game, for Windows (and
// Wine). It maps a mod DLL, fills its link record with real Windows
// functions behind cells, builds a fake game image at game_base with every
// place of zelkor-rt/engine/game_profile.h answered by recording fakes, and
// drives frames through zelkor_input_hook. Tests use this API; mod authors
// use the scenario runner (harness.exe, scenario.h) on top of it.
//
// A Harness is made of three parts, each a class of its own:
//   host()   the mod loader and the host (host.h): mapping, the link record
//            and its cells, the entry points, clock, debugger lines, files
//   game()   the fake game (fake_game.h): its image and every game service
//   input()  the keys and controllers the mod reads (input.h)
// and the game window is a class of its own (window.h). Harness loads the
// three together and runs the frames.
//
// One Harness lives at a time in a process: the host cells are plain
// functions over process-wide state. It may load several mods (each its own
// DLL copy and link record, mod_slot index and count), all driven by the
// same frames, as a game with several mods of the family is: they meet on
// the cross-mod bus, which the harness can also read and write as another
// mod would (bus.h).
#pragma once

#include <string>

#include "tools/harness/bus.h"
#include "tools/harness/fake_game.h"
#include "tools/harness/host.h"
#include "tools/harness/input.h"
#include "tools/harness/options.h"
#include "tools/harness/support.h"
#include "tools/harness/window.h"

namespace zk_harness {

class Harness {
 public:
  Harness() : input_(game_) {}
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Maps every DLL and fills its link record (host_ready last). False with
  // error() set when a DLL does not load or has no ZELKOR_LINK.
  bool load(const Options& options);
  // Host::reload: a fresh copy of the selected mod in the same game.
  bool reload();
  const std::string& error() const { return error_; }

  // One frame: the scenario clock moves by frame_ms, the game window's
  // messages are pumped and every mod's hook is called. The hook result of
  // every frame is checked; bad_frames() counts frames whose registers did
  // not pass through.
  HookResult frame();
  void frames(int n);
  u64 bad_frames() const { return bad_frames_; }
  u64 frame_count() const { return frame_count_; }

  Host& host() { return host_; }
  const Host& host() const { return host_; }
  FakeGame& game() { return game_; }
  const FakeGame& game() const { return game_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }

 private:
  Host host_;
  FakeGame game_;
  Input input_;
  std::string error_;
  u64 bad_frames_ = 0;
  u64 frame_count_ = 0;
};

}  // namespace zk_harness
