// The start-up: framework settings, the log, the environment report, the
// mod's declaration, hotkey binding and the runtime object. Runs once per
// mapping of the library, inside the busy flag.
#include "zelkor-rt/base/fmt.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/config.h"
#include "zelkor-rt/engine/files.h"
#include "zelkor-rt/engine/game_places.h"
#include "zelkor-rt/log.h"
#include "zelkor-rt/entry/entry.h"
#include "zelkor-rt/sys/host.h"
#include "zelkor/i18n/translations.h"
#include "zelkor/menu/menu_drawing.h"
#include "zelkor/runtime/runtime.h"
#include "zelkor/typed_settings.h"

namespace zelkor {

namespace {

constexpr Str SAVED_SETTINGS_FILE = MOD_SETTINGS_FILE;
constexpr usize SETTINGS_READ_LIMIT = 65536;

// The game folder followed by a UTF-8 suffix, NUL-terminated.
WString game_path(const WString& folder, Str suffix) {
  WString path = folder;
  append_utf16(path, suffix);
  path.push(0);
  return path;
}

// The source's parse errors join the list, and its entries remember where
// they came from (for the problems of the merged settings).
void take_source(Config& config, ProblemSource source, ProblemList& problems) {
  config_set_origin(config, u8(source));
  for (const ConfigError& error : config.errors)
    problems.push(cat(problem_source_name(source), " ", error.display()), source);
}

// The link's text area: bytes up to the first NUL, all 4096 without one; text
// that is not UTF-8 counts as empty.
Str embedded_text(const LinkRecord& link) {
  usize n = 0;
  while (n < EMBEDDED_CONFIG_SIZE && link.embedded_config[n] != '\0') ++n;
  Str text(link.embedded_config, n);
  return utf8_valid(text) ? text : Str();
}

Opt<Str> view_of(const Opt<String>& text) {
  if (!text) return none;
  return text->view();
}

// "menu" for the first menu, "menu_{n}" for the n-th from the second on.
String menu_action_name(u32 menu) {
  return menu == 0 ? String("menu") : cat("menu_", u64_text(u64(menu) + 1));
}

Str first_component(Str key) {
  usize dot = key.find('.');
  return dot == NPOS ? key : key.prefix(dot);
}

// The log file follows `log_file` and the number of mods the host loaded.
void open_log(const FrameworkSettings& settings, const WString& folder, Str mod_id, u32 mod_index,
              u32 mod_count) {
  if (!settings.log_file) {
    log_open(nullptr);
    return;
  }
  if (mod_count < 2) {
    log_open(game_path(folder, "zelkor.log").data());
    return;
  }
  (void)create_folder(game_path(folder, "mods"));
  if (log_open(game_path(folder, cat("mods\\", mod_id, ".log")).data())) return;
  String fallback = mod_index != 0 ? cat("zelkor-", mod_id, ".log") : String("zelkor.log");
  log_open(game_path(folder, fallback).data());
}

// Only [keys], [mod] and [mod.*] are taken from the saved file.
// Returns the number of entries taken.
u64 merge_saved_settings(Config& merged, Str mod_id, ProblemList& problems) {
  SavedSettingsText file = read_saved_settings(mod_id);
  if (!file.text) return 0;
  Config saved = parse_config(utf8_lossy(*file.text));
  take_source(saved, ProblemSource::SavedFile, problems);
  Vec<String> ignored;
  Config taken;
  for (const ConfigEntry& entry : saved.entries) {
    Str section = first_component(entry.key);
    if (section == "keys" || section == "mod") {
      config_set(taken, entry.key, entry.value, entry.origin);
      continue;
    }
    if (ignored.any([section](const String& s) { return s == section; })) continue;
    ignored.push(String(section));
    problems.push(cat(SAVED_SETTINGS_FILE, ": section `[", section,
                      "]` ignored (only [mod...] and [keys] are read there)"),
                  ProblemSource::SavedFile);
  }
  u64 count = taken.entries.size();
  lift_own_sections(taken, mod_id);
  config_merge(merged, taken);
  return count;
}

// Each host learns the hotkeys of its opening action: they keep the game's
// controls blocked while held after the menu closed.
void bind_menu_keys(const Registry& registry, Menus& menus) {
  for (u32 i = 0; i < registry.size(); ++i) {
    const Registry::Entry& e = registry.entry(i);
    if (e.menu >= 0 && u32(e.menu) < menus.size()) menus.host(u32(e.menu)).open_bindings = e.hotkeys;
  }
}

// What the mod's declaration step works with.
class StartupRegistrar final : public Registrar {
 public:
  StartupRegistrar(Runtime& runtime, const Config& settings, ProblemList& problems)
      : runtime_(runtime), settings_(settings), problems_(problems) {}

  Opt<String> setting(Str key) override { return lookup(cat("mod.", key)); }
  // A `keys` entry the mod reads itself is no stray one.
  Opt<String> binding(Str name) override {
    runtime_.registry.note_binding_read(name);
    return lookup(cat("keys.", name));
  }
  Str mod_id() const override { return runtime_.definition->descriptor.id; }
  void add_problem(Str text) override { problems_.push(String(text)); }
  void register_action(Str name, Vec<Hotkey> default_hotkeys, Action* callback) override {
    runtime_.registry.register_action(name, static_cast<Vec<Hotkey>&&>(default_hotkeys), callback,
                                      problems_);
  }
  void on_start(Hook* hook) override { runtime_.shared.scheduler.on_start(hook); }
  void on_unload(Hook* hook) override { runtime_.shared.scheduler.on_unload(hook); }
  void register_command(Str name, BusCommand* command) override {
    if (!runtime_.commands.add(name, command))
      problems_.push(cat("command `", name, "` refused: the name is empty or already taken"));
  }
  void on_bus_event(BusEventHandler* handler) override { runtime_.event_handlers.add(handler); }
  void on_game_event(Str name, GameEventHandler* handler) override {
    runtime_.game_events.add(name, handler);
  }
  void on_entity_created(u32 pool, EntityHandler* handler) override { add_entity(true, pool, handler); }
  void on_entity_removed(u32 pool, EntityHandler* handler) override { add_entity(false, pool, handler); }
  void publish(BusExportKind kind, Str name, Str value) override {
    runtime_.mod_offers.push(BusOffer{kind, String(name), String(value)});
  }
  void add_menu(MenuCallbacks* callbacks) override {
    Menus& menus = *runtime_.menus;
    u32 count = runtime_.definition->menu_count;
    if (menus.size() >= count) {
      free_object(callbacks);
      problems_.push(cat("menu ", u64_text(menus.size() + 1), " ignored: the mod offers ",
                         u64_text(count), " menu(s)"));
      return;
    }
    menus.add_host(callbacks, menu_action_name(u32(menus.size())));
  }

 private:
  void add_entity(bool created, u32 pool, EntityHandler* handler) {
    if (!runtime_.entity_events.add(created, pool, handler))
      problems_.push(cat("entity ", created ? "created" : "removed", " handler for pool ", u64_text(pool),
                         " refused: the pools are 0 to 4"));
  }

  Opt<String> lookup(Str key) {
    Opt<Str> value = config_get(settings_, key);
    if (!value) return none;
    return String(*value);
  }

  Runtime& runtime_;
  const Config& settings_;
  ProblemList& problems_;
};

}  // namespace

String display_name_of(Str id) {
  if (id.starts_with("zelkor_") || id.starts_with("zelkor-")) id = id.slice(7);
  String out;
  bool word_start = true;
  for (char c : id) {
    if (c == '_' || c == '-') {
      word_start = true;
      continue;
    }
    if (word_start && !out.empty()) out.push(' ');
    out.push(word_start ? ascii_upper(c) : c);
    word_start = false;
  }
  return out;
}

Runtime* start_runtime(const ModDefinition& definition, StartMode mode, u32 thread_id) {
  // No link, no log: nothing to report to.
  LinkRecord* link = host_link();
  if (!link) return nullptr;
  const ModDescriptor& mod = definition.descriptor;
  ProblemList problems;

  // The host's embedded text.
  Str embedded = embedded_text(*link);
  Config settings = parse_config(embedded);
  take_source(settings, ProblemSource::Embedded, problems);
  lift_own_sections(settings, mod.id);

  // "zelkor.toml" in the game folder wins over the embedded text.
  WString folder = game_folder();
  Result<String> file_bytes =
      read_file(game_path(folder, FRAMEWORK_SETTINGS_FILE), SETTINGS_READ_LIMIT);
  if (file_bytes) {
    Config file = parse_config(utf8_lossy(*file_bytes));
    take_source(file, ProblemSource::FrameworkFile, problems);
    lift_own_sections(file, mod.id);
    config_merge(settings, file);
  }

  // [zelkor], section names, [speech].
  Runtime* rt = alloc_object<Runtime>();
  rt->definition = &definition;
  rt->display_name = display_name_of(mod.id);
  read_framework_settings(settings, rt->settings, problems);
  u32 mod_index = mod_slot_index(link->mod_slot);
  rt->mod_count = mod_slot_count(link->mod_slot);

  // The log and the environment report.
  open_log(rt->settings, folder, mod.id, mod_index, rt->mod_count);
  String line = cat(FRAMEWORK_VERSION_TEXT, " running ", mod.id, " ", mod.version, " (mod ",
                    u64_text(u64(mod_index) + 1), " of ", u64_text(rt->mod_count),
                    "); game timestamp 0x");
  append_hex(line, link->game_timestamp, 8);
  log_line(line);
  log_line(cat("config: embedded ", u64_text(embedded.size()), " bytes, ", FRAMEWORK_SETTINGS_FILE, " ",
               file_bytes ? "read" : "not found"));

  // The framework language (logged when it is not English).
  start_framework_language(view_of(rt->settings.language));

  // Disabled by the settings.
  if (!rt->settings.enabled) {
    log_line("zelkor.enabled = false: not running any actions");
    // Nothing runs or logs in this copy any more: its file is not kept open.
    log_close();
    free_object(rt);
    return nullptr;
  }

  // Another game build has its places found now, on the game thread; after
  // an early start the first tick on the home thread does it.
  if (mode == StartMode::FirstCall) game_places_start(mod.id);

  // The mod's saved settings win over both sources above.
  u64 saved = merge_saved_settings(settings, mod.id, problems);
  if (saved > 0)
    log_line(cat("config: ", u64_text(saved), " saved setting(s) read from mods\\", mod.id, "\\",
                 SAVED_SETTINGS_FILE));

  // The mod declares itself: each menu's opening action comes first.
  rt->shared.store.mod_id = String(mod.id);
  for (u32 menu = 0; menu < definition.menu_count; ++menu)
    rt->registry.register_menu_action(menu_action_name(menu), menu, problems);
  rt->menus = alloc_object<Menus>();
  rt->menus->input = &rt->seams.input;
  rt->menus->drawer = movie_drawer_seams(rt->menu_movie);
  StartupRegistrar registrar(*rt, settings, problems);
  if (definition.declare) definition.declare(registrar);
  // A menu the mod offers but gave no callbacks for still has its action;
  // opening it says so.
  while (rt->menus->size() < definition.menu_count)
    rt->menus->add_host(nullptr, menu_action_name(u32(rt->menus->size())));
  // The console comes after the mod's menus, its action after the mod's.
  rt->console.install(*rt->menus, rt->registry, problems, rt->commands, rt->bus, mod.id);
  rt->pad_menu.offer_console(rt->console.action(), rt->console.host_index());
  rt->registry.set_model_wait_ms(rt->settings.model_wait_ms);
  rt->shared.profile.configure(rt->settings.profile_actions, rt->settings.profile_ms);
  rt->registry.bind(settings, rt->mod_count, problems);
  bind_menu_keys(rt->registry, *rt->menus);
  rt->registry.add_binding_keys(rt->hotkey_keys, rt->modifier_keys);
  rt->shared.registry = &rt->registry;

  // Problems (at most 20 of each settings source), then one line per action.
  for (const String& line : problems.log_lines()) log_line(line);
  for (u32 i = 0; i < rt->registry.size(); ++i) log_line(rt->registry.binding_line(i));

  // The home thread.
  if (mode == StartMode::FirstCall) {
    rt->threads.home_thread = thread_id;
    rt->threads.last_home_tick_ms = clock_ms();
    log_line(cat("running actions on thread ", u64_text(thread_id),
                 " (the thread of the first cheat-input call)"));
  } else {
    log_line(
        "registered early, before the game's UI loads; actions run on the first cheat-input "
        "call's thread");
  }

  // The game-language switch waits for the tick.
  start_game_language(rt->game_language, view_of(rt->settings.game_language));

  // The exports for other mods, and the bus (which logs its own lines);
  // without it the mod runs alone and the tick skips every bus step.
  BusIdentity me{mod.id, mod.version, &zelkor_bus_entry};
  rt->bus.join(me, bus_offers(*rt), clock_ms());
  rt->shared.bus = &rt->bus;
  return rt;
}

// The numbers with which this copy offers to host the jobs mods share: the
// controller chord (the alive mod with the largest number hosts it) and the
// speech lines (2: this copy draws them, zelkor/speech/speech.h).
constexpr Str PAD_HOSTING_NUMBER = "4";

Vec<BusOffer> bus_offers(const Runtime& rt) {
  Vec<BusOffer> offers;
  if (rt.definition->menu_count > 0)
    offers.push(BusOffer{BusExportKind::Menu, menu_action_name(0), rt.display_name});
  offers.push(BusOffer{BusExportKind::Pad, String(BUS_EXPORT_PAD_HOST), String(PAD_HOSTING_NUMBER)});
  offers.push(BusOffer{BusExportKind::Pad, String(BUS_EXPORT_PAD_CHORD),
                       cat(format_pad_chord(rt.settings.pad_menu_chord), ";",
                           u64_text(rt.settings.pad_menu_hold_ms))});
  offers.push(BusOffer{BusExportKind::Speech, String(BUS_EXPORT_SPEECH_HOST), u64_text(SPEECH_HOSTING_NUMBER)});
  for (const BusOffer& offer : rt.mod_offers) offers.push(offer);
  return offers;
}

}  // namespace zelkor
