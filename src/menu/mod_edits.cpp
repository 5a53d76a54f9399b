/*
 * Asks for a new folder, prefix or hotkey and applies the answer. ask_mod_edit opens a prompt that
 * starts from the current value and hands it an EditAnswer; when an answer arrives, that borrows
 * the state and calls answer_mod_edit. Folder and hotkey answers are checked before the live state
 * changes, so a refusal needs no undoing. Accepted values go into the state first and then to
 * save_settings, together with a small config that holds the one key as typed.
 */
#include "src/menu/mod_edits.h"

#include "src/screenshot/paths.h"
#include "zelkor-rt/base/fmt.h"
#include "zelkor/prompt_request.h"

namespace zelkor {
namespace {

// Indexed by the same action number as MOD_ACTIONS and the hotkey bindings, so the order here must
// match theirs.
constexpr const char* ACTION_LABELS[MOD_ACTION_COUNT] = {
    "Snap & Post Photo", "Record Reel", "Take Screenshot", "Clean Frame"};

// The prompt's handler: the answer reaches the state it was asked over.
class EditAnswer final : public PromptHandler {
 public:
  // The state reference and the seams are kept as members because the answer comes after the
  // ModMenuCall that asked has ended.
  EditAnswer(const ModStateRef& self, const ModMenuSeams& seams, ModEdit edit, u32 action)
      : self_(self), seams_(seams), edit_(edit), action_(action) {}
  Status on_answer(HookContext& context, const Opt<String>& answer) override {
    if (!answer) return Status::ok();  // Cancel or Escape: nothing changes
    // The state is borrowed when the answer arrives, not while the prompt is open. The borrow must
    // last until answer_mod_edit returns, since the call refers to it.
    auto state = self_.borrow();
    ModMenuCall call{*state, self_, seams_, context.shared, context.now_ms};
    answer_mod_edit(call, edit_, action_, *answer);
    return Status::ok();
  }

 private:
  ModStateRef self_;
  ModMenuSeams seams_;
  ModEdit edit_;
  u32 action_;
};

void sound(ModMenuCall& call, bool success) { call.seams.feed.play_sound(call.seams.feed.context, success); }
void notice(ModMenuCall& call, Str text) { call.seams.feed.show_notice(call.seams.feed.context, text); }

// The settings with one key as typed: the record takes it as the file's
// reader would (the prefix sanitised, an empty value the default), the
// file keeps it as typed.
void save_typed(ModMenuCall& call, ModKeyRow row, Str typed) {
  // The config holds a single key, named "mod." plus the row's key. It serves twice: it is read
  // into the live settings, then passed on as the exact text to save.
  Config exact;
  config_set(exact, cat("mod.", mod_key(row)), typed);
  apply_mod_settings(exact, call.state.settings);
  call.seams.save_settings(call.seams.context, call.state.settings, &exact);
  sound(call, true);
}

// The answer is tried on a copy of the settings, so a folder that cannot be created leaves the
// live ones and the file untouched. The path is expanded for creating the folder, while the text
// saved keeps its variables as typed.
void answer_folder(ModMenuCall& call, Str typed) {
  ModSettings checked = call.state.settings;
  Config exact;
  config_set(exact, cat("mod.", mod_key(MOD_OUTPUT_DIR)), typed);
  apply_mod_settings(exact, checked);
  String folder = expand_env_path(checked.output_dir);
  if (!call.seams.create_folders(call.seams.context, folder)) {
    sound(call, false);
    notice(call, folder_refused_text(folder));
    return;
  }
  save_typed(call, MOD_OUTPUT_DIR, typed);
}

void answer_hotkey(ModMenuCall& call, u32 action, Str binding) {
  HotkeyLabels& labels = call.state.hotkey_labels;
  // A binding held by another action is refused before the labels, the file or the registry are
  // touched, and the notice names that action.
  if (Opt<u32> other = hotkey_taken_by(labels, action, binding)) {
    sound(call, false);
    notice(call, hotkey_refused_text(hotkey_label_of(binding), ACTION_LABELS[*other]));
    return;
  }
  set_hotkey_binding(labels, action, binding);
  // mod_page_state mixes this counter in for pages that show hotkeys; without the step they would
  // not see the new binding as a change.
  ++labels.revision;
  Config exact;
  // Hotkeys are saved under "keys." plus the action's registered name, not its menu label.
  config_set(exact, cat("keys.", MOD_ACTIONS[action].name), binding);
  call.seams.save_settings(call.seams.context, call.state.settings, &exact);
  call.seams.bind_action(call.seams.context, call.shared, action, binding);
  sound(call, true);
}

}  // namespace

Str mod_action_label(u32 action) { return action < MOD_ACTION_COUNT ? ACTION_LABELS[action] : ""; }

String folder_refused_text(Str folder) {
  return cat("Could not create the folder ", folder, "; nothing was saved.");
}

String hotkey_refused_text(Str hotkey, Str other_label) {
  return cat(hotkey, " is already the hotkey of ", other_label, "; nothing was saved.");
}

// For a hotkey edit, action must be below MOD_ACTION_COUNT, because it indexes the bindings
// directly. The other edits ignore it.
void ask_mod_edit(ModMenuCall& call, ModEdit edit, u32 action) {
  const ModSettings& settings = call.state.settings;
  PromptOptions options;
  options.over_menu = true;
  Str title;
  Str initial;
  switch (edit) {
    case ModEdit::Folder:
      title = "Destination Folder";
      initial = settings.output_dir;
      options.limit = FOLDER_PROMPT_LIMIT;
      options.path_keys = true;
      break;
    case ModEdit::Prefix:
      title = "Filename Prefix";
      initial = settings.prefix;
      options.path_keys = true;
      break;
    case ModEdit::Hotkey:
      title = mod_action_label(action);
      initial = call.state.hotkey_labels.bindings[action];
      options.kind = PromptOptions::Kind::Hotkey;
      break;
  }
  call.shared.request_prompt(title, initial, options,
                             alloc_object<EditAnswer>(call.self, call.seams, edit, action));
}

// A hotkey answer for an action out of range is dropped without a sound or notice; the folder and
// prefix edits do not look at the action.
void answer_mod_edit(ModMenuCall& call, ModEdit edit, u32 action, Str answer) {
  switch (edit) {
    case ModEdit::Folder: return answer_folder(call, answer);
    case ModEdit::Prefix: return save_typed(call, MOD_PREFIX, answer);
    case ModEdit::Hotkey:
      if (action < MOD_ACTION_COUNT) answer_hotkey(call, action, answer);
      return;
  }
}

}  // namespace zelkor
