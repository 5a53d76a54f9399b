#include "zelkor/menu/menus.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/engine/controls.h"
#include "zelkor-rt/engine/notice.h"
#include "zelkor-rt/input_state.h"
#include "zelkor-rt/log.h"
#include "zelkor/i18n/translations.h"
#include "zelkor/menu/navigation.h"

namespace zelkor {

namespace {

// The notice of a menu that cannot be shown, in the framework's language.
Str menu_unsupported_text() { return tr("runtime.menu_unsupported"); }
// The notice of a menu closed because the game is not up yet.
Str menu_not_ready_text() { return tr("runtime.menu_not_ready"); }

void log_failure(Str prefix, const Error& error) { log_line(cat(prefix, error.log_text())); }

void close_host(MenuHost& host) {
  host.stack.clear();
  host.key_queue.clear();
  menu_input_clear(host.input);
}

// The keys of this frame, in order, through the prompt or the mod.
void apply_queued_keys(MenuHost& host, MenuContext& context) {
  Vec<u32> keys = host.key_queue.take();
  for (u32 code : keys) {
    if (host.stack.empty()) break;
    MenuKey key{code};
    if (!key.is_char()) log_line(cat("menu: ", menu_key_name(key)));
    menu_host_key(host, context, key);
  }
}

// One host's frame, in this order: the runtime's cancel of the text prompt,
// this frame's keys, the prompt settled once its answer is known, the mod's
// frame, the closing told once, the game's controls, the drawing.
void host_frame(Menus& menus, MenuHost& host, MenuContext& context, bool cancel_prompt) {
  if (cancel_prompt && host.prompt) {
    // The prompt's page goes (a prompt over a menu leaves the menu's).
    host.key_queue.clear();
    host.prompt->cancel(context, host.stack);
  }
  if (host.is_open()) apply_queued_keys(host, context);
  host.key_queue.clear();
  if (host.prompt && host.pressed_hotkey) host.prompt->on_hotkey(context, *host.pressed_hotkey, host.stack);
  host.pressed_hotkey.reset();
  bool rebuilt = false;
  if (host.prompt && host.prompt->settle(context, host.stack)) {
    free_object(host.prompt);
    host.prompt = nullptr;
    menus.prompt_active = false;
    // A prompt over the menu: its page is back, after what the answer did.
    if (host.is_open() && host.callbacks) {
      host.callbacks->pages.rebuild_top(host.stack, context);
      rebuilt = true;
    }
  }
  // The page on top follows the state it shows (at most once a frame).
  if (!rebuilt && host.is_open() && !host.prompt && host.callbacks)
    host.callbacks->pages.rebuild_top_if_changed(host.stack, context);
  if (host.is_open() && !host.prompt && host.callbacks)
    host.callbacks->on_frame(context, host.stack);
  bool open = host.is_open();
  if (host.was_open && !open) {
    log_line("menu: closed");
    if (host.callbacks) host.callbacks->on_closed(context);
  }
  host.was_open = open;
  if (open) host.controls_blocked_until = context.now_ms + MENU_BLOCK_MS;
  if (context.now_ms < host.controls_blocked_until)
    block_controls_this_frame(menus, host.controls_blocked_until);
  if (menus.drawer.draw) menus.drawer.draw(menus.drawer.context, host);
  if (host.not_ready_to_tell) {
    host.not_ready_to_tell = false;
    menus.seams.show_notice(menu_not_ready_text());
  }
}

}  // namespace

// [SECTION] Menus ---------------------------------------------------------------

MenuSeams default_menu_seams() {
  return MenuSeams{block_game_controls, notice_show, give_back_game_controls};
}

Menus::Menus() = default;

Menus::~Menus() {
  for (MenuHost* host : hosts_) free_object(host);
}

MenuHost& Menus::add_host(MenuCallbacks* callbacks, Str open_action) {
  MenuHost* host = alloc_object<MenuHost>();
  host->callbacks = callbacks;
  host->index = u32(hosts_.size());
  host->open_action = String(open_action);
  hosts_.push(host);
  return *host;
}

MenuHost* Menus::open_host() {
  for (MenuHost* host : hosts_)
    if (host->is_open()) return host;
  return nullptr;
}

bool Menus::any_open() const {
  return hosts_.any([](const MenuHost* host) { return host->is_open(); });
}

void Menus::toggle(u32 menu, Shared& shared, u64 now_ms) { open_menu(*this, menu, shared, now_ms); }

MenuSwitchSeams menu_switch_seams(Menus* menus) {
  return MenuSwitchSeams{
      menus,
      [](void* context) { return static_cast<Menus*>(context)->any_open(); },
      [](void* context, u32 menu, Shared& shared, u64 now_ms) {
        static_cast<Menus*>(context)->toggle(menu, shared, now_ms);
      }};
}

u16 menu_buttons_of(const PadSnapshot& pad) {
  u16 buttons = 0;
  if (pad.main.present)
    buttons |= menu_pad_buttons(pad.main.buttons, pad.main.stick_x, pad.main.stick_y);
  if (pad.xinput.present)
    buttons |= menu_pad_buttons(pad.xinput.buttons, pad.xinput.stick_x, pad.xinput.stick_y);
  return buttons;
}

void block_controls_this_frame(Menus& menus, u64 until_ms) {
  raise_swallow_deadline(until_ms);
  if (menus.blocked_frame == menus.frame) return;
  menus.blocked_frame = menus.frame;
  menus.seams.block_game_controls();
}

// [SECTION] Input -----------------------------------------------------------------

void menus_add_keys(const Menus& menus, u64 now_ms, KeySet& set) {
  if (menus.any_open()) {
    add_menu_keys(set);
    return;
  }
  for (usize i = 0; i < menus.size(); ++i) {
    const MenuHost& host = menus.host(i);
    if (now_ms >= host.controls_blocked_until) continue;
    add_navigation_keys(set);
    for (const Hotkey& hotkey : host.open_bindings) add_hotkey(set, hotkey);
  }
}

void menus_collect_input(Menus& menus, const KeySnapshot& keys, const PadSnapshot& pad,
                         u64 now_ms) {
  ++menus.frame;
  menus.keys = keys;
  menus.pad = pad;
  menus.pad_buttons = menu_buttons_of(pad);
  MenuHost* host = menus.open_host();
  if (!host) return;
  MenuTyping typing;
  typing.path_keys = host->prompt && host->prompt->path_keys();
  Vec<u8> pressed;
  Vec<u32> menu_keys;
  bool hotkeys = host->prompt && host->prompt->reads_hotkeys();
  if (hotkeys) typing.pressed = &pressed;
  u32 dropped = collect_menu_keys(host->input, keys, menus.pad_buttons, now_ms,
                                  hotkeys ? menu_keys : host->key_queue, typing);
  // A hotkey prompt takes the first key that is not a modifier, with the
  // modifiers held; the menu keys of the frame go.
  for (u8 code : pressed) {
    if (code == KEY_SHIFT || code == KEY_CTRL || code == KEY_ALT || host->pressed_hotkey) continue;
    host->pressed_hotkey = Hotkey{u8(key_down(keys, KEY_CTRL)), u8(key_down(keys, KEY_SHIFT)),
                                  u8(key_down(keys, KEY_ALT)), code};
  }
  // A controller's Back (B) cancels as Escape does.
  if (hotkeys && !host->pressed_hotkey && menu_keys.contains(MenuKey::BACK))
    host->pressed_hotkey = Hotkey{0, 0, 0, KEY_ESCAPE};
  if (dropped > 0)
    log_line(cat("menu: ", u64_text(dropped), " press(es) read twice counted once"));
}

// [SECTION] Opening and closing ---------------------------------------------------

void open_menu(Menus& menus, u32 index, Shared& shared, u64 now_ms) {
  if (index >= menus.size()) return;
  MenuHost& host = menus.host(index);
  MenuContext context{shared, now_ms};

  // Another menu is open: nothing happens.
  MenuHost* open = menus.open_host();
  if (open && open != &host) return;

  // The binding toggles: an open menu closes.
  if (open) {
    close_host(host);
    host.controls_blocked_until = now_ms + MENU_BLOCK_MS;
    block_controls_this_frame(menus, host.controls_blocked_until);
    if (!host.prompt && host.callbacks) {
      Status status = host.callbacks->on_event(context, MenuEvent::menu_closed(), host.stack);
      if (!status) log_failure("menu: ", status.error());
    }
    return;
  }

  // A menu that cannot be shown is not opened again.
  if (host.cannot_be_shown) {
    log_line("menu: not opened, it can't be shown (see the earlier `menu:` line)");
    menus.seams.show_notice(menu_unsupported_text());
    return;
  }

  // The mod builds the root page.
  if (!host.callbacks) {
    log_line(cat("menu: can't open: the mod declared no menu for `", host.open_action, "`"));
    return;
  }
  Result<MenuPage> root = host.callbacks->open(context);
  if (!root) {
    log_failure("menu: can't open: ", root.error());
    return;
  }

  open_host_page(menus, host, static_cast<MenuPage&&>(root.value()), now_ms);
  host.controls_blocked_until = now_ms + MENU_BLOCK_MS;
  block_controls_this_frame(menus, host.controls_blocked_until);
}

void open_host_page(Menus& menus, MenuHost& host, MenuPage&& page, u64 now_ms) {
  host.stack.clear();
  push_page(host.stack, static_cast<MenuPage&&>(page));
  InputSnapshot held = read_every_input(menus.input ? *menus.input : default_input_seams(), now_ms);
  menu_input_open(host.input, held.keys, menu_buttons_of(held.pad), now_ms);
  log_line(cat("menu opened; ", pad_sources_text(held.pad)));
  host.key_queue.clear();
}

// [SECTION] Frame -----------------------------------------------------------------

void menus_frame(Menus& menus, Shared& shared, u64 now_ms) {
  // The picker asked for this mod's menu.
  if (menus.open_first_request) {
    menus.open_first_request = false;
    if (menus.size() > 0 && !menus.host(0).is_open()) open_menu(menus, 0, shared, now_ms);
  }

  if (menus.open_host_request >= 0) {
    u32 index = u32(menus.open_host_request);
    menus.open_host_request = -1;
    if (index < menus.size() && !menus.any_open()) open_menu(menus, index, shared, now_ms);
  }

  // No menu open: recent blocking lives on while what drove a menu is held.
  if (!menus.any_open()) {
    for (usize i = 0; i < menus.size(); ++i) {
      MenuHost& host = menus.host(i);
      if (now_ms >= host.controls_blocked_until) continue;
      if (menu_keys_held(menus.keys, host.open_bindings, menus.pad_buttons, menus.picker_chord))
        host.controls_blocked_until = now_ms + MENU_BLOCK_MS;
    }
  }

  bool cancel_prompt = menus.cancel_prompt_request;
  menus.cancel_prompt_request = false;
  MenuContext context{shared, now_ms};
  for (usize i = 0; i < menus.size(); ++i) host_frame(menus, menus.host(i), context, cancel_prompt);
}

void menus_shutdown(Menus& menus, Shared& shared, u64 now_ms) {
  MenuContext context{shared, now_ms};
  for (usize i = 0; i < menus.size(); ++i) {
    MenuHost& host = menus.host(i);
    bool open = host.is_open();
    if (host.prompt) {
      // Its handler hears exactly once, with nothing.
      host.prompt->cancel(context, host.stack);
      host.prompt->settle(context, host.stack);
      free_object(host.prompt);
      host.prompt = nullptr;
      menus.prompt_active = false;
    } else if (open && host.callbacks) {
      Status status = host.callbacks->on_event(context, MenuEvent::menu_closed(), host.stack);
      if (!status) log_failure("menu: ", status.error());
    }
    close_host(host);
    if (open || host.was_open) {
      log_line("menu: closed");
      if (host.callbacks) host.callbacks->on_closed(context);
    }
    host.was_open = false;
    host.controls_blocked_until = 0;
    if (menus.drawer.release) menus.drawer.release(menus.drawer.context, host);
  }
  // The game holds its player's controls for some frames after each block.
  if (menus.blocked_frame != 0 && game_controls_still_held(menus.frame - menus.blocked_frame) &&
      menus.seams.give_back_game_controls)
    menus.seams.give_back_game_controls();
}

}  // namespace zelkor
