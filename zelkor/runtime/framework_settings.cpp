/*
 * Fills the typed framework settings from the merged configuration, guided by a table with one row
 * per key. For each entry of a section the reader finds the row, parses the text by the row's kind
 * into a SettingValue and lets the row's store function write the result. An unknown key or a bad
 * value becomes a problem text instead, and store is not called, so the field stays as the caller
 * passed it. A separate pass over all entries reports sections outside the known list.
 */
#include "zelkor/runtime/framework_settings.h"

#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/config.h"
#include "zelkor-rt/keys.h"

namespace zelkor {

namespace {

// The message in check_sections spells these names out by hand, so a new section has to be added
// there as well.
constexpr Str KNOWN_SECTIONS[] = {"zelkor", "keys", "mod", "speech"};

Opt<f64> number_in(Str value, f64 low, f64 high) {
  Opt<f64> n = parse_number(value);
  // Written as a negated in-range test so that a NaN, which fails both comparisons, is refused
  // too. Both limits count as inside.
  if (!n || !(*n >= low && *n <= high)) return none;
  return n;
}

// Compares whole words only: "sub" against "auto|subtitle" is tried with "auto", then with
// "subtitle", and fails. An empty list accepts nothing.
bool choice_listed(Str word, Str choices) {
  while (!choices.empty()) {
    usize bar = choices.find('|');
    Str one = bar == NPOS ? choices : choices.prefix(bar);
    if (word == one) return true;
    // The last word has no bar after it, so there is no position to slice from.
    if (bar == NPOS) break;
    choices = choices.slice(bar + 1);
  }
  return false;
}

// Reads one value by its row's kind; false when it is out of type or range.
bool read_value(const FrameworkKey& key, Str value, SettingValue& out, String& lowered) {
  switch (key.kind) {
    case SettingKind::Flag: {
      Opt<bool> b = parse_bool(value);
      if (b) out.flag = *b;
      return b.has();
    }
    case SettingKind::Integer: {
      Opt<u64> n = parse_integer(value);
      // The limits are f64, so the integer is converted to compare. A negative high skips the
      // upper test: 60001 is refused for model_wait_ms (high 60000) but accepted for profile_ms
      // (NO_LIMIT).
      if (!n || f64(*n) < key.low || (key.high >= 0 && f64(*n) > key.high)) return false;
      out.integer = *n;
      return true;
    }
    case SettingKind::Number: {
      // Unlike for an Integer, a negative high is an ordinary bound here: NO_LIMIT with a low of 0
      // would refuse every number.
      Opt<f64> n = number_in(value, key.low, key.high);
      if (n) out.number = *n;
      return n.has();
    }
    case SettingKind::Choice:
      lowered = to_lower_ascii(value.trim());
      // Only a view into the caller's `lowered`, not a copy.
      out.text = lowered.view();
      return choice_listed(out.text, key.choices);
    case SettingKind::Text:
      out.text = value;
      return true;
    // read_section deals with both kinds before it calls this function.
    case SettingKind::Chord:
    case SettingKind::Ignored:
      break;
  }
  return true;
}

// Each problem belongs to the source of the value it is about.
void read_section(const Config& settings, const char* section, FrameworkSettings& out,
                  ProblemList& problems) {
  for (const SectionEntry& e : section_entries(settings, section)) {
    Str name = e.name;
    Str value = e.value;
    ProblemSource source = problem_source_of(e.origin);
    const FrameworkKey* key = nullptr;
    // The first matching row wins. The section is wrapped in Str so that characters are compared,
    // not two pointers.
    for (usize i = 0; i < FRAMEWORK_KEY_COUNT && !key; ++i)
      if (Str(FRAMEWORK_KEYS[i].section) == section && name == FRAMEWORK_KEYS[i].name) key = &FRAMEWORK_KEYS[i];
    if (!key) {
      problems.push(cat("unknown setting `", section, ".", name, "`"), source);
      continue;
    }
    // Tested after the lookup, so such a key passes silently whatever its value, while a misspelt
    // name is still reported.
    if (key->kind == SettingKind::Ignored) continue;
    SettingValue parsed;
    // Has to outlive the store call below, since parsed.text may point into it.
    String lowered;
    // Chords are parsed here and not in read_value because the message includes the parser's own
    // error text, which a plain bool could not carry.
    if (key->kind == SettingKind::Chord) {
      ChordResult chord = parse_pad_chord(value);
      if (!chord.ok) {
        problems.push(cat("bad value for `", section, ".", name, "`: ", value, " (", chord.error_text(), ")"),
                      source);
        continue;
      }
      parsed.chord = chord.mask;
    } else if (!read_value(*key, value, parsed, lowered)) {
      problems.push(cat("bad value for `", section, ".", name, "`: ", value), source);
      continue;
    }
    // Only the member for the row's kind has been filled, so each store must read that one: a Flag
    // row reading v.integer would get 0.
    key->store(out, parsed);
  }
}

// Only the part of a section name before the first dot counts, and each
// unknown name is reported once, in the order first met (and belongs to the
// source it was first met in).
void check_sections(const Config& settings, ProblemList& problems) {
  Vec<String> reported;
  for (const ConfigEntry& entry : settings.entries) {
    Str key = entry.key;
    // A key without a dot counts whole, so `foo`, `foo.a` and `foo.b.c` all belong to section
    // `foo` and give one message together.
    usize dot = key.find('.');
    Str section = dot == NPOS ? key : key.prefix(dot);
    bool known = false;
    for (Str k : KNOWN_SECTIONS) known = known || section == k;
    if (known || reported.any([section](const String& s) { return s == section; })) continue;
    reported.push(String(section));
    problems.push(cat("unknown section `[", section, "]` (known: [zelkor], [keys], [mod], [speech])"),
                  problem_source_of(entry.origin));
  }
}

}  // namespace

// [SECTION] The table of keys
constexpr f64 NO_LIMIT = -1;


// The default texts are not applied when reading: an absent key leaves its field alone, so a
// changed [zelkor] default must also be made in the initialisers of FrameworkSettings. Low and
// high are 0 where the kind has no range. The lambdas capture nothing, because `store` is a plain
// function pointer.
const FrameworkKey FRAMEWORK_KEYS[] = {
    {"zelkor", "enabled", SettingKind::Flag, 0, 0, nullptr, "true",
     "false stops the framework at start: no hotkey, no menu, nothing of the mod runs",
     [](FrameworkSettings& s, const SettingValue& v) { s.enabled = v.flag; }},
    {"zelkor", "log_file", SettingKind::Flag, 0, 0, nullptr, "true",
     "false writes no log file (the lines still go to the debugger output)", [](FrameworkSettings& s, const SettingValue& v) { s.log_file = v.flag; }},
    {"zelkor", "model_wait_ms", SettingKind::Integer, 0, 60000, nullptr, "5000",
     "how long (ms) an action waiting for a game model to load keeps being retried",
     [](FrameworkSettings& s, const SettingValue& v) { s.model_wait_ms = v.integer; }},
    {"zelkor", "update", SettingKind::Flag, 0, 0, nullptr, "true",
     "read and checked, but nothing changes with it",
     [](FrameworkSettings& s, const SettingValue& v) { s.update = v.flag; }},
    {"zelkor", "profile_ms", SettingKind::Integer, 0, NO_LIMIT, nullptr, "0",
     "period (ms) of a timing report in the log; 0 means no report", [](FrameworkSettings& s, const SettingValue& v) { s.profile_ms = v.integer; }},
    {"zelkor", "profile_actions", SettingKind::Flag, 0, 0, nullptr, "false",
     "records how long each action takes, for the timing report", [](FrameworkSettings& s, const SettingValue& v) { s.profile_actions = v.flag; }},
    {"zelkor", "pad_menu", SettingKind::Flag, 0, 0, nullptr, "true",
     "the controller chord opens the menu picker", [](FrameworkSettings& s, const SettingValue& v) { s.pad_menu = v.flag; }},
    {"zelkor", "pad_menu_hold_ms", SettingKind::Integer, 0, 5000, nullptr, "600",
     "how long (ms) the controller chord is held to open the menu picker",
     [](FrameworkSettings& s, const SettingValue& v) { s.pad_menu_hold_ms = v.integer; }},
    {"zelkor", "pad_menu_chord", SettingKind::Chord, 0, 0, nullptr, "View+DPadDown",
     "the controller buttons held together for the menu picker (A B X Y LB RB L3 R3 View Menu "
     "DPadUp DPadDown DPadLeft DPadRight, joined with +)",
     [](FrameworkSettings& s, const SettingValue& v) { s.pad_menu_chord = v.chord; }},
    {"zelkor", "game_language", SettingKind::Text, 0, 0, nullptr, "",
     "switches the game's own language to this language code (en, de, pt-BR, ...); none, empty "
     "or auto (all the same): the game keeps its own",
     [](FrameworkSettings& s, const SettingValue& v) {
       // ` AUTO ` is trimmed, matches in any case and gives none; ` pt-BR ` is stored as `pt-BR`,
       // with its case kept.
       Str code = v.text.trim();
       if (code.empty() || code.eq_ignore_case("auto")) s.game_language.reset();
       else s.game_language = String(code);
     }},
    {"zelkor", "language", SettingKind::Text, 0, 0, nullptr, "",
     "the language of the framework's own texts (menu search, prompts, the controller picker), a language code such as de or pt-BR; none: English",
     [](FrameworkSettings& s, const SettingValue& v) { s.language = String(v.text); }},
    {"zelkor", "runtime", SettingKind::Ignored, 0, 0, nullptr, "",
     "accepted without a message; nothing changes with it",
     [](FrameworkSettings&, const SettingValue&) {}},
    {"speech", "enabled", SettingKind::Flag, 0, 0, nullptr, "true", "speech lines of the mods are drawn",
     [](FrameworkSettings& s, const SettingValue& v) { s.speech.enabled = v.flag; }},
    {"speech", "ambient", SettingKind::Flag, 0, 0, nullptr, "true", "ambient speech lines are drawn too",
     [](FrameworkSettings& s, const SettingValue& v) { s.speech.ambient = v.flag; }},
    {"speech", "mode", SettingKind::Choice, 0, 0, "auto|bubble|bubbles|subtitle|subtitles", "auto",
     "how speech lines are drawn: bubbles, subtitles, or auto",
     [](FrameworkSettings& s, const SettingValue& v) {
       // The text arrives lower-cased and checked against the choices, so the last branch means
       // `subtitle` or `subtitles`. A word added to the choices would also end there unless it
       // gets a test of its own.
       s.speech.mode = v.text == "auto"                         ? SpeechMode::Auto
                       : v.text == "bubble" || v.text == "bubbles" ? SpeechMode::Bubble
                                                                   : SpeechMode::Subtitle;
     }},
    {"speech", "size", SettingKind::Number, 0.5, 2.0, nullptr, "1.0", "size of the speech text",
     [](FrameworkSettings& s, const SettingValue& v) { s.speech.size = v.number; }},
    {"speech", "secs", SettingKind::Number, 0, 30, nullptr, "0",
     "how long every speech line stays, in seconds; 0: as long as its mod asks, else 2 s and 50 ms a "
     "character, at most 10 s", [](FrameworkSettings& s, const SettingValue& v) { s.speech.secs = v.number; }},
    {"speech", "distance", SettingKind::Number, 2, 100, nullptr, "25",
     "how far from the camera a speaker's lines are still drawn, in metres of the game world", [](FrameworkSettings& s, const SettingValue& v) { s.speech.distance = v.number; }},
};
// Counted here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere.
const usize FRAMEWORK_KEY_COUNT = sizeof(FRAMEWORK_KEYS) / sizeof(FRAMEWORK_KEYS[0]);

// Blanks around the number are removed first, so ` 1.5 ` is parsed as `1.5`.
Opt<f64> parse_number(Str text) { return parse_setting_number(text.trim()); }

// `out` is not reset first. [keys] and [mod] pass the section check, but their entries are not
// read here.
void read_framework_settings(const Config& settings, FrameworkSettings& out,
                             ProblemList& problems) {
  read_section(settings, "zelkor", out, problems);
  check_sections(settings, problems);
  read_section(settings, "speech", out, problems);
}

}  // namespace zelkor
