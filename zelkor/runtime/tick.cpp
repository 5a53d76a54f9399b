// One frame tick: input first (keyboard, controllers, queued names, menu
// keys), then the thread check, and on the home thread the work of the frame
// in a fixed order. Nothing in here stops the tick: failures are logged by
// the step that meets them.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/engine/player.h"
#include "zelkor-rt/input_state.h"
#include "zelkor-rt/log.h"
#include "zelkor/runtime/runtime.h"
#include "zelkor/text_prompt.h"

namespace zelkor {

namespace {

bool g_read_every_key;  // see set_read_every_key

constexpr u64 UNKNOWN_NAME_LINES = 20;  // "no action `{name}` to run" lines a frame

// While the swallow deadline holds, keys that drove a menu must not reach
// this mod's hotkeys: only the menus' own opening actions stay pressed.
void drop_swallowed_presses(Runtime& rt, u64 now_ms) {
  if (!input_swallowed(now_ms)) return;
  rt.pressed.remove_if([&rt](u32 index) { return rt.registry.entry(index).menu < 0; });
}

// The game has a player while its player pointer is set (engine/player.h).
bool player_exists_default() { return game_player_exists(); }

// Names queued by other threads or mods join the pressed list. A flood of
// unknown names costs at most UNKNOWN_NAME_LINES log lines a frame and one
// line with the count of the rest.
void take_queued_names(Runtime& rt) {
  Vec<String> names = rt.seams.take_queued();
  u64 unknown = 0;
  for (const String& name : names) {
    Opt<u32> index = rt.registry.find(name);
    if (!index) {
      if (++unknown <= UNKNOWN_NAME_LINES) log_line(cat("no action `", name, "` to run"));
      continue;
    }
    push_unique(rt.pressed, *index);
  }
  if (unknown > UNKNOWN_NAME_LINES)
    log_line(cat("\u2026 and ", u64_text(unknown - UNKNOWN_NAME_LINES), " more unknown action name(s)"));
}

void log_verdict(const ThreadVerdict& verdict, const ThreadState& state, u32 thread) {
  if (verdict.new_foreign)
    log_line(cat("the cheat-input handler also ran on thread ", u64_text(thread),
                 "; presses seen there are queued for the home thread"));
  if (verdict.adopted && state.home_generation < GENERATION_LINES)
    log_line(cat("actions now run on thread ", u64_text(thread),
                 " (the previous one stopped calling)"));
  if (verdict.dropped > 0)
    log_line(cat("dropped ", u64_text(verdict.dropped),
                 " hotkey press(es) queued on another thread for over ",
                 u64_text(FOREIGN_PRESS_LIMIT_MS), " ms"));
}

// For the bus: the keys of this tick's fired hotkeys are held in this
// mod's record, and keys that are up again are dropped from it.
void update_held_keys(Runtime& rt, u64 now_ms) {
  const KeySnapshot& keys = rt.frame_input.keys;
  for (u32 index : rt.pressed)
    for (const Hotkey& hotkey : rt.registry.entry(index).hotkeys)
      if (hotkey_matches(keys, hotkey)) rt.bus.hold_keys(binding_keys(hotkey), now_ms);
  rt.bus.release_keys(keys, now_ms);
}

// Every event goes to the mod's bus-event handlers; "game:{name}" ones from
// other mods also to its game-event handlers.
void deliver_bus_events(Runtime& rt, u64 now_ms) {
  BusEventBatch batch = rt.bus.take_events();
  if (batch.events.empty()) return;
  // Speech lines for the speech step; the mod's own handlers get every event.
  for (const BusEventInfo& event : batch.events) rt.speech.on_event(event.sender, event.name, event.payload);
  if (rt.event_handlers.empty() && rt.game_events.empty()) return;
  HookContext context{rt.shared, now_ms};
  Str own_id = rt.definition->descriptor.id;
  for (const BusEventInfo& event : batch.events) {
    BusEventView view{event.sender, event.name, event.payload};
    if (!rt.event_handlers.empty()) rt.event_handlers.deliver(context, view);
    if (!rt.game_events.empty()) rt.game_events.deliver_posted(context, view, own_id);
  }
}

// The periphery's events: what changed about the player, then the pools'
// scan; each only while the mod has a handler for it.
void deliver_periphery_events(Runtime& rt, u64 now_ms) {
  if (rt.game_events.empty() && rt.entity_events.empty()) return;
  HookContext context{rt.shared, now_ms};
  if (!rt.game_events.empty()) rt.game_events.frame(context);
  if (!rt.entity_events.empty()) rt.entity_events.frame(context);
}

// The work that must happen on the game's script thread, in this order.
void home_thread_steps(Runtime& rt, u64 now_ms) {
  Shared& shared = rt.shared;
  shared.now_ms = now_ms;

  // Another game build's places, when an early start left them to the game thread.
  game_places_start(rt.definition->descriptor.id);

  // Player upkeep: what this mod keeps applied, and a pending teleport or outfit.
  shared.player.upkeep(now_ms);

  // The store is saved one second after its last change.
  store_flush(shared.store, now_ms);

  // The game-language switch, one try at most every 500 ms while it waits.
  game_language_upkeep(rt.game_language, now_ms, rt.seams.game_language);

  // Start hooks run once the game has a player.
  if (shared.scheduler.has_start_hooks() && rt.seams.player_exists())
    shared.scheduler.run_start_hooks(shared, now_ms);

  // The timing profile's "timers" stretch: due timers and every event.
  ProfileMark timers = shared.profile.start();
  shared.scheduler.run_due(shared, now_ms);

  // Events from other mods, then game and entity events.
  if (rt.bus.joined()) deliver_bus_events(rt, now_ms);
  deliver_periphery_events(rt, now_ms);
  shared.profile.stop(timers, "timers");

  // Actions: the retry list, then this tick's run list.
  rt.registry.dispatch(rt.run_list, now_ms, shared, menu_switch_seams(rt.menus));

  // The pad menu's request for the mod's menu, then the pad menu, menus,
  // text prompts and button prompts.
  PadMenuMod me{rt.definition->descriptor.id, rt.display_name, rt.definition->menu_count > 0,
                rt.settings.pad_menu, rt.settings.pad_menu_chord, rt.settings.pad_menu_hold_ms};
  show_text_prompt(*rt.menus, shared.prompts, shared, now_ms);
  rt.button_names.update(rt.bus, now_ms);
  rt.pad_menu.decide(rt.bus, me, now_ms);
  rt.pad_menu.watch(rt.bus, me, *rt.menus, rt.frame_input.pad, shared, now_ms);
  rt.console.frame(*rt.menus, shared, now_ms);
  menus_frame(*rt.menus, shared, now_ms);
  // A menu changed a hotkey: its keys are read from the next frame on.
  if (rt.registry.take_hotkeys_changed()) {
    rt.hotkey_keys = KeySet{};
    rt.modifier_keys = KeySet{};
    rt.registry.add_binding_keys(rt.hotkey_keys, rt.modifier_keys);
  }

  // The periphery, the profile's "speech" stretch: the speech lines, then
  // the image overlay as the frame's callbacks left it. Last, the timing
  // report when one is due.
  ProfileMark speech = shared.profile.start();
  rt.speech.frame(rt.bus, rt.definition->descriptor.id, rt.settings.speech, shared.said, now_ms);
  draw_images(rt.images, shared.images);
  shared.profile.stop(speech, "speech");
  shared.profile.report(now_ms);
}

}  // namespace

void set_read_every_key(bool on) { g_read_every_key = on; }

KeySet keys_in_use(const Runtime& rt, u64 now_ms) {
  if (g_read_every_key) return KeySet::every_key();
  KeySet wanted = rt.hotkey_keys;
  wanted.add_all(rt.modifier_keys);
  menus_add_keys(*rt.menus, now_ms, wanted);
  return wanted;
}

void read_keys_in_use(const Runtime& rt, u64 now_ms, bool game_in_front, KeySnapshot& keys) {
  const InputSeams& input = rt.seams.input;
  // Behind another program the game's buffer is copied whole at once.
  if (g_read_every_key || !game_in_front) {
    input.read_keys(keys_in_use(rt, now_ms), game_in_front, keys);
    return;
  }
  KeySet first = rt.hotkey_keys;
  menus_add_keys(*rt.menus, now_ms, first);
  rt.bus.add_held_keys(first);  // the bus hears when they are up
  input.read_keys(first, true, keys);
  if (!any_down(keys, rt.hotkey_keys)) return;
  KeySet modifiers = rt.modifier_keys;
  modifiers.remove_all(first);
  if (modifiers.count() == 0) return;
  KeySnapshot more;
  input.read_keys(modifiers, true, more);
  for (u32 vk = 0; vk < 256; ++vk)
    if (modifiers.has(u8(vk))) keys.keys[vk] = more.keys[vk];
}

RuntimeSeams default_runtime_seams() {
  return RuntimeSeams{default_input_seams(), player_exists_default, take_queued_actions,
                      default_game_language_seams()};
}

void frame_tick(Runtime& rt, u64 now_ms, u32 thread_id) {
  // The bus heartbeat (when this mod holds a bus slot), written without the
  // bus lock; the frame's bus work may try that lock again.
  rt.bus.heartbeat(now_ms);
  rt.bus.new_frame();

  // Whether the game is in front: asked once, for the keyboard and the
  // controllers alike.
  InputSnapshot& input = rt.frame_input;
  input.game_in_front = rt.seams.input.game_in_front();

  // Keyboard and hotkey presses.
  KeySnapshot& keys = input.keys;
  read_keys_in_use(rt, now_ms, input.game_in_front, keys);
  rt.pressed.clear();
  rt.registry.detect([&keys](Hotkey h) { return hotkey_matches(keys, h); }, now_ms, rt.pressed);
  drop_swallowed_presses(rt, now_ms);
  if (rt.bus.joined()) update_held_keys(rt, now_ms);

  // Controllers and the pad-menu chord.
  rt.seams.input.read_pad(nullptr, input.game_in_front, now_ms, input.pad);

  // Names queued by other threads or mods.
  take_queued_names(rt);

  // Menu input (reads only; opens nothing).
  menus_collect_input(*rt.menus, input.keys, input.pad, now_ms);

  // The thread check: a foreign thread ends its tick here.
  rt.run_list.clear();
  ThreadVerdict verdict = check_thread(rt.threads, thread_id, now_ms, rt.pressed, rt.run_list);
  log_verdict(verdict, rt.threads, thread_id);
  if (!verdict.home) return;

  home_thread_steps(rt, now_ms);
}

}  // namespace zelkor
