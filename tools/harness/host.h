// The mod loader and the host behind the link record (host.cpp): it maps
// each mod DLL (a fresh copy when asked), fills its ZELKOR_LINK with real
// Windows functions behind cells, hands over the game table, and calls the
// mod's entry points. The cells run on the host's own state: the scenario
// clock, the debugger lines, the faults of WriteFile, the allocator's
// counts and the game folder.
//
// The cells are plain functions over process-wide state: one Host (in one
// Harness) lives at a time in a process. It may load several mods, each its
// own DLL copy and link record (mod_slot index and count); the entry points
// and records below act on the selected mod (0 at load).
//
// Sections:
//   [SECTION] Hook calls
//   [SECTION] Host
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tools/harness/options.h"
#include "zelkor-rt/sys/link.h"

namespace zk_harness {

// [SECTION] Hook calls --------------------------------------------------------------
// Register values a frame's call of zelkor_input_hook starts with, and what
// the fake cheat-input handler then saw. The caller stub (hook_stub.S) also
// passes two stack arguments and checks the callee-saved registers.
struct HookRegs {
  u64 rcx, rdx, r8, r9;
  u64 xmm[4][2];      // low and high halves of XMM0..XMM3
  u64 stack5, stack6;  // the fifth and sixth argument (on the stack)
};

struct HookResult {
  bool handler_called = false;   // the game's handler ran exactly once
  bool args_intact = false;      // every argument register and stack argument arrived unchanged
  bool stack_intact = false;     // the handler ran on the caller's frame (jumped to, not called)
  bool callee_saved_intact = false;  // rbx, rbp, rsi, rdi, r12..r15 survived the call
  bool marker_returned = false;  // the hook returned the handler's marker
  HookRegs seen{};               // what the handler saw
  bool ok() const {
    return handler_called && args_intact && stack_intact && callee_saved_intact &&
           marker_returned;
  }
};

// Register values for frame number n: every register distinct and non-trivial.
HookRegs regs_for_frame(u64 n);

// [SECTION] Host ------------------------------------------------------------------------
class Host {
 public:
  Host() = default;
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Loading, as Harness::load and reload drive it. start() sets the cells'
  // state and makes the game folder; load_mods() maps every mod and fills
  // its link record with the game at game_base. False with `error` set.
  bool start(const Options& options, std::string& error);
  bool load_mods(u8* game_base, std::string& error);
  // zelkor_unload (if still mapped), then a fresh copy of the selected mod's
  // DLL, with a fresh link record and the same game and game folder.
  bool reload(std::string& error);
  // Every mod unloaded and unmapped (the end of the game process).
  void unmap_all();

  // Entry points of the selected mod. call_hook runs one hook call without
  // touching the clock; call_every_hook is a frame's: every mod's hook in
  // load order, the first result that did not pass the registers through
  // being the frame's.
  HookResult call_hook(const HookRegs& regs);
  HookResult call_every_hook(const HookRegs& regs);
  // The same call through any hook (the harness's own tests use this).
  static HookResult call_hook_at(void* hook, const HookRegs& regs);
  void early_init();
  // zelkor_early_init of every mod at once, each on its own thread.
  void early_init_all_at_once();
  i32 queue_action(const std::string& name);              // from this thread
  i32 queue_action_from_thread(const std::string& name);  // from a new thread, joined
  i32 unload();
  bool has_entry_points() const;

  // Several mods: the selected one is what the entry points, reload(),
  // link() and the records below act on.
  size_t mod_count() const { return mods_.size(); }
  bool select_mod(size_t index);
  size_t selected_mod() const { return selected_; }
  // The debugger lines of one mod (a line's mod is the cell it came through).
  std::vector<std::string> debug_lines_of(size_t mod) const;

  // The loaded module and its records.
  HMODULE module() const { return sel().module; }
  zelkor::LinkRecord* link() const { return sel().link; }
  const zelkor::GameTable** game_table_slot() const { return sel().table_slot; }
  zelkor::GameTable& game_table() { return table_; }  // contents handed over
  void hand_over_game_table(bool on);                 // sets/clears ZELKOR_GAME_TABLE

  // Clock (scenario mode): absolute ms, and moving it. time_ms() is the
  // mod's clock in either mode (the real counter's with --real-clock).
  // advance_frame() moves the scenario clock by one frame's time.
  void set_time_ms(u64 ms);
  void advance_ms(u64 ms);
  void advance_frame();
  u64 time_ms() const;
  // Clock gate: once armed, the next QueryPerformanceCounter call (on any
  // thread) blocks until the gate is opened. Tests hold a thread inside the
  // mod this way (the clock is read inside the busy flag).
  void arm_clock_gate();
  bool wait_clock_gate_entered(u32 timeout_ms);  // true once a call is held
  void open_clock_gate();

  // Debugger lines (OutputDebugStringA), in order, as passed.
  std::vector<std::string> debug_lines() const;
  std::vector<std::string> take_debug_lines();
  bool debug_contains(const std::string& part) const;
  void set_echo_debug(bool on);

  // Files.
  const std::wstring& game_dir() const { return game_dir_; }
  std::wstring game_path(const std::wstring& relative) const;  // game_dir \ relative
  // With `only_write` 0 the mode holds for every WriteFile; with n, only the
  // n-th WriteFile from now gets it (the others work), so one write of a
  // sequence can fail.
  void set_write_mode(WriteMode mode, u32 only_write = 0);
  u32 abort_count() const;
  // The host's allocator: blocks handed out and not freed, and their bytes
  // (every mod of the process together).
  static long long live_blocks();
  static long long live_bytes();

 private:
  struct Mod {
    std::wstring dll;
    std::string embedded_config;
    u32 mod_slot = 0;
    std::wstring mapped_path;
    HMODULE module = nullptr;
    zelkor::LinkRecord* link = nullptr;
    const zelkor::GameTable** table_slot = nullptr;
    void* hook = nullptr;
    void* early_init = nullptr;
    void* queue_action = nullptr;
    void* unload = nullptr;
    std::vector<void*> cells;  // this mod's host cells (its own debugger cell)
  };
  Mod& sel() { return mods_[selected_]; }
  const Mod& sel() const { return mods_[selected_]; }
  bool map_dll(Mod& mod, std::string& error);
  void fill_link(Mod& mod, size_t index);
  void unmap(Mod& mod);

  Options options_;
  std::wstring game_dir_;
  u8* game_base_ = nullptr;
  std::vector<Mod> mods_ = std::vector<Mod>(1);
  size_t selected_ = 0;
  zelkor::GameTable table_{};
};

}  // namespace zk_harness
