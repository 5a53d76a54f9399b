// What the menu's prompts change: the destination folder and the file-name
// prefix (a line of text over the screenshot settings page) and the hotkeys
// (the next key pressed, over the hotkeys page). Each answer is checked,
// taken into the state, saved into the settings file as the player typed it
// and, for a hotkey, bound at once; the page below is then built again by
// the framework. No answer (Cancel, Escape) changes nothing.
#pragma once

#include "src/menu/mod_menu.h"

namespace zelkor {

constexpr usize FOLDER_PROMPT_LIMIT = 240;  // characters the folder's line holds

// What a prompt edits.
enum class ModEdit : u8 { Folder, Prefix, Hotkey };

// The prompt for the edit is asked for (shown over the menu from the next
// frame); `action` names the hotkey's action.
void ask_mod_edit(ModMenuCall& call, ModEdit edit, u32 action = 0);

// The answer's work on the borrowed state (what the prompt's handler runs).
void answer_mod_edit(ModMenuCall& call, ModEdit edit, u32 action, Str answer);

// The notice of a folder that cannot be created, and of a hotkey in use.
String folder_refused_text(Str folder);
String hotkey_refused_text(Str hotkey, Str other_label);

// The label of the action's row on the hotkeys page ("Snap & Post Photo").
Str mod_action_label(u32 action);

}  // namespace zelkor
