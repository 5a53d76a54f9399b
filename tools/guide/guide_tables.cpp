// Prints the generated parts of the player's guide (docs/player-guide.md)
// from the tables the code itself reads: the mod's hotkeys and settings
// keys, the framework's settings keys and the key names. Run by
// tools/guide/make_guide.py; one block per call:
//   guide_tables version | hotkeys | mod-settings | framework-settings | key-names |
//                first-log-line | languages
#include <cstdio>
#include <cstring>
#include <string>

#include "src/state/mod_settings.h"
#include "src/state/mod_state.h"
#include "zelkor-rt/keys.h"
#include "zelkor-rt/sys/link.h"
#include "zelkor/i18n/embedded_texts.h"
#include "zelkor/runtime/framework_settings.h"
#include "zelkor/runtime/runtime.h"

using namespace zelkor;

namespace {

// A table cell: bars escaped, so a value such as "a|b" stays in its cell.
std::string cell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

std::string code(const std::string& text) { return text.empty() ? "(none)" : "`" + text + "`"; }

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string allowed(const FrameworkKey& key) {
  switch (key.kind) {
    case SettingKind::Flag: return "true, false";
    case SettingKind::Integer:
      return key.high < 0 ? "a whole number, " + number(key.low) + " or more"
                          : "a whole number, " + number(key.low) + " to " + number(key.high);
    case SettingKind::Number: return "a number, " + number(key.low) + " to " + number(key.high);
    case SettingKind::Chord: return "buttons joined with +";
    case SettingKind::Choice: {
      std::string out;
      for (const char* c = key.choices; *c; ++c) out += *c == '|' ? std::string(", ") : std::string(1, *c);
      return out + " (any letter case)";
    }
    case SettingKind::Text: return "text";
    case SettingKind::Ignored: return "anything";
  }
  return "";
}

void hotkeys() {
  std::puts("| Action | Default key | What it does |");
  std::puts("|---|---|---|");
  for (const ModActionInfo& a : MOD_ACTIONS)
    std::printf("| `%s` | `%s` | %s |\n", a.name, a.default_hotkey, cell(a.what).c_str());
  std::puts("| `menu` | (none) | opens the mod's menu, \"Photo/Screenshot\" |");
}

void mod_settings() {
  std::puts("| Key in `[mod]` | Default | Allowed values | What it does |");
  std::puts("|---|---|---|---|");
  for (const ModKey& k : MOD_KEYS)
    std::printf("| `%s` | %s | %s | %s |\n", k.name, cell(code(k.default_text)).c_str(), cell(k.allowed).c_str(),
                cell(k.what).c_str());
}

void framework_settings() {
  std::puts("| Key | Default | Allowed values | What it does |");
  std::puts("|---|---|---|---|");
  for (usize i = 0; i < FRAMEWORK_KEY_COUNT; ++i) {
    const FrameworkKey& k = FRAMEWORK_KEYS[i];
    if (!k.what) continue;
    std::printf("| `%s.%s` | %s | %s | %s |\n", k.section, k.name, cell(code(k.default_text)).c_str(),
                cell(allowed(k)).c_str(), cell(k.what).c_str());
  }
}

void key_names() {
  std::string line;
  for (usize i = 0; i < KEY_COUNT; ++i) {
    const KeyName& k = KEY_NAMES[i];
    if (!k.name) continue;
    std::string item = std::string("`") + k.name + "`" + (k.alias ? std::string(" (`") + k.alias + "`)" : "");
    if (!line.empty() && line.size() + item.size() > 88) {
      std::printf("%s,\n", line.c_str());
      line.clear();
    }
    line += (line.empty() ? "" : ", ") + item;
  }
  std::printf("%s.\n", line.c_str());
}

// The language codes of the texts built into the library, which
// zelkor.language takes.
void languages() {
  std::string line;
  for (usize i = 0; i < embedded_text_count(); ++i)
    line += (line.empty() ? "`" : ", `") + std::string(embedded_texts()[i].code) + "`";
  std::printf("%s\n", line.c_str());
}

// The start-up line a player finds first in the log, with one mod loaded in
// the supported game build.
void first_log_line() {
  std::printf("`%.*s running %s %s (mod 1 of 1); game timestamp 0x%08x`\n",
              int(FRAMEWORK_VERSION_TEXT.size()), FRAMEWORK_VERSION_TEXT.data(), MOD_ID, MOD_VERSION,
              unsigned(SUPPORTED_GAME_TIMESTAMP));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string block = argc == 2 ? argv[1] : "";
  if (block == "version") std::printf("%s\n", MOD_VERSION);
  else if (block == "hotkeys") hotkeys();
  else if (block == "mod-settings") mod_settings();
  else if (block == "framework-settings") framework_settings();
  else if (block == "key-names") key_names();
  else if (block == "first-log-line") first_log_line();
  else if (block == "languages") languages();
  else {
    std::fprintf(stderr,
                 "usage: guide_tables version|hotkeys|mod-settings|framework-settings|key-names|"
                 "first-log-line|languages\n");
    return 2;
  }
  return 0;
}
