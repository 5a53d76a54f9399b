/*
 * Keeps the registered actions, gives them hotkeys from the settings and runs them, handling their
 * results. Registration comes before bind, which works on the entries present at that moment;
 * after that, dispatch hands a tick's indices to run. An action whose model is still streaming
 * goes from run into the retry list, which the next dispatch works through before any new press.
 * Entries are not removed, so an index stays good as long as the registry lives.
 */
#include "zelkor/registry.h"

#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/config.h"
#include "zelkor-rt/log.h"
#include "zelkor/shared.h"

namespace zelkor {

namespace {

void append_code(String& out, Str name) {
  out.push('`');
  out.append(name);
  out.push('`');
}

bool share_a_hotkey(const Vec<Hotkey>& a, const Vec<Hotkey>& b) {
  for (const Hotkey& x : a)
    if (b.contains(x)) return true;
  return false;
}

}  // namespace

bool valid_action_name(Str name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || is_ascii_digit(c) || c == '_';
    if (!ok) return false;
  }
  return true;
}

Registry::~Registry() {
  for (Entry& e : entries_) free_object(e.callback);
}

void Registry::register_action(Str name, Vec<Hotkey> default_hotkeys, Action* callback,
                               ProblemList& problems) {
  if (!valid_action_name(name)) {
    problems.push(cat("action name `", name, "` is not lower-case letters, digits and `_`; not registered"));
    free_object(callback);
    return;
  }
  if (find(name)) {
    problems.push(cat("action `", name, "` registered twice; keeping the first"));
    free_object(callback);
    return;
  }
  Entry& e = entries_.emplace();
  e.name = String(name);
  // Copied before the move on the next line; the other way round, `hotkeys` would copy a list
  // already moved from.
  e.hotkeys = default_hotkeys;
  e.defaults = static_cast<Vec<Hotkey>&&>(default_hotkeys);
  e.callback = callback;
  e.menu = -1;
  e.was_down = false;
  e.released = false;
  e.released_ms = 0;
}

void Registry::register_menu_action(Str name, u32 menu, ProblemList& problems) {
  // register_action tells of a refusal only through `problems`, so growth of the list is the sign
  // of success. Without this test a refused name would turn the last registered action into a menu
  // opener.
  usize before = entries_.size();
  register_action(name, Vec<Hotkey>(), nullptr, problems);
  if (entries_.size() > before) entries_.back().menu = i32(menu);
}

void Registry::note_binding_read(Str name) {
  if (!bindings_read_.any([name](const String& n) { return n == name; })) bindings_read_.push(String(name));
}

Opt<u32> Registry::find(Str name) const {
  for (u32 i = 0; i < entries_.size(); ++i)
    if (entries_[i].name == name) return i;
  return none;
}

void Registry::bind(const Config& settings, u32 mod_count, ProblemList& problems) {
  for (Entry& e : entries_) {
    e.was_down = false;
    e.released = false;
    e.released_ms = 0;
    // Starting from the defaults means a missing or unreadable setting leaves them in force, and a
    // second bind keeps nothing of the first.
    e.hotkeys = e.defaults;
    const ConfigEntry* setting = config_entry(settings, cat("keys.", e.name));
    if (!setting) continue;
    Str text = setting->value;
    BindingsResult parsed = parse_key_bindings(text);
    if (parsed.ok) {
      e.hotkeys = static_cast<Vec<Hotkey>&&>(parsed.hotkeys);
    } else {
      problems.push(cat("`keys.", e.name, "` = ", text, ": ", parsed.error_text(),
                        "; keeping the default"),
                    problem_source_of(setting->origin));
    }
  }

  // With several mods loaded, a `keys` entry may belong to another one.
  if (mod_count <= 1) {
    for (const SectionEntry& key : section_entries(settings, "keys")) {
      if (key.name.view().contains('.')) continue;  // [keys.{id}]: this mod's was taken over
      bool read = bindings_read_.any([&key](const String& n) { return n.view().eq_ignore_case(key.name); });
      if (!find(key.name) && !read)
        problems.push(cat("`keys.", key.name, "`: no action has that name"),
                      problem_source_of(key.origin));
    }
  }

  // Runs after the settings are applied, so it compares the hotkeys in force. `b` starts past `a`,
  // which reports each pair once: three actions on one hotkey give three problems.
  for (usize a = 0; a < entries_.size(); ++a)
    for (usize b = a + 1; b < entries_.size(); ++b)
      if (share_a_hotkey(entries_[a].hotkeys, entries_[b].hotkeys))
        problems.push(cat("`", entries_[a].name, "` and `", entries_[b].name,
                          "` share a hotkey; both will run"));
}

String Registry::binding_line(u32 index) const {
  const Entry& e = entries_[index];
  String line("action ");
  append_code(line, e.name);
  if (e.hotkeys.empty()) {
    line.append(" (unbound)");
    return line;
  }
  line.append(" on ");
  for (usize i = 0; i < e.hotkeys.size(); ++i) {
    if (i > 0) line.append(", ");
    line.append(format_key_binding(e.hotkeys[i]));
  }
  return line;
}

void Registry::add_binding_keys(KeySet& keys, KeySet& modifiers) const {
  for (const Entry& e : entries_) {
    // An unbound action adds nothing here, so with no hotkeys at all the modifiers are not added
    // either.
    for (const Hotkey& hotkey : e.hotkeys) {
      add_key_code(keys, hotkey.key);
      add_key_code(modifiers, KEY_CTRL);
      add_key_code(modifiers, KEY_SHIFT);
      add_key_code(modifiers, KEY_ALT);
    }
  }
}

// The defaults stay untouched, so a later bind would replace these hotkeys with the setting or the
// default.
void Registry::set_hotkeys(u32 index, Vec<Hotkey> hotkeys) {
  entries_[index].hotkeys = static_cast<Vec<Hotkey>&&>(hotkeys);
  hotkeys_changed_ = true;
}

bool Registry::in_retry_list(u32 index) const {
  return retry_.any([index](const RetryEntry& r) { return r.index == index; });
}

// `first_ms` is the time of the first try and is carried through every retry; `now_ms` equal to it
// marks a first run, which decides what is logged.
void Registry::run(u32 index, u64 first_ms, u64 now_ms, Shared& shared) {
  Entry& e = entries_[index];
  if (!e.callback) return;
  ActionContext context{shared, first_ms, now_ms};
  ProfileMark mark = shared.profile.start();
  Status status = e.callback->run(context);
  shared.profile.stop(mark, "action:", e.name);
  u64 waited = now_ms >= first_ms ? now_ms - first_ms : 0;

  if (status) {
    if (now_ms != first_ms)
      log_line(cat("action `", e.name, "` done after waiting ", u64_text(waited), " ms"));
    return;
  }
  if (status.error().kind() == ErrorKind::ModelStreaming) {
    // Retried once per dispatch until the wait is used up. With the default 5000 ms, an action
    // first run at 1000 is kept for another try up to 5999; at 6000 it is logged as failed with
    // ModelNotLoaded. The waiting message appears on the first try alone, not on each tick.
    if (waited < model_wait_ms_) {
      retry_.push(RetryEntry{index, first_ms});
      if (now_ms == first_ms)
        log_line(cat("action `", e.name, "`: waiting for a model to stream in"));
      return;
    }
    log_line(cat("action `", e.name, "` failed: ", Error(ErrorKind::ModelNotLoaded).log_text()));
    return;
  }
  log_line(cat("action `", e.name, "` failed: ", status.error().log_text()));
}

void Registry::dispatch(const Vec<u32>& run_list, u64 now_ms, Shared& shared,
                        const MenuSwitchSeams& menus) {
  if (!retry_.empty()) {
    // run may push the same action onto `retry_` again, so the list is taken out first and the
    // loop walks one that does not change. Retries come before the menu test below, so an open
    // menu does not hold them up.
    Vec<RetryEntry> retries = retry_.take();
    for (const RetryEntry& r : retries) run(r.index, r.first_ms, now_ms, shared);
  }
  for (u32 index : run_list) {
    const Entry& e = entries_[index];
    // Tested before the open-menu check, so a menu's own hotkey still reaches toggle while a menu
    // is open.
    if (e.menu >= 0) {
      if (menus.context) menus.toggle(menus.context, u32(e.menu), shared, now_ms);
      continue;
    }
    // While a menu is open other hotkeys do nothing, and are not kept.
    if (menus.context && menus.any_open(menus.context)) continue;
    // A press of an action that is still waiting is dropped: it neither starts a second run nor
    // resets the time the wait began. If the retry above has just finished, the action is no
    // longer listed and the press runs it anew.
    if (in_retry_list(index)) continue;
    run(index, now_ms, now_ms, shared);
  }
}

}  // namespace zelkor
