// The text prompt: a menu page in the first host with an edit line (the
// page's search field), an OK row showing the text and a Cancel row. A
// request is shown by the per-frame menu step, or refused at once when a menu
// is open or cannot be shown; either way the mod's handler gets the answer,
// or nothing, exactly once.
#pragma once

#include "zelkor/menu/menus.h"
#include "zelkor/prompt_request.h"

namespace zelkor {

// The prompt page: id 165, the title, the text in the search field (its
// limit and path typing from the options), and the OK row (its value the
// text) and the Cancel row with their hints. A hotkey prompt's page (id
// HOTKEY_PROMPT_PAGE_ID) has one row, "press the new key" with the binding
// in force as its value, and no search field.
MenuPage text_prompt_page(Str title, Str text, const PromptOptions& options = PromptOptions());

// The first `limit` characters (Unicode scalar values) of UTF-8 text.
Str first_chars(Str text, usize limit);

// The per-frame step before the hosts' frames: a cancel asked for by the mod,
// then the oldest request shown (one prompt at a time) or refused. A request
// over the menu, while one is open, is pushed on that menu's pages and
// takes them back to what they were when it ends; the page below is then
// built again.
void show_text_prompt(Menus& menus, PromptRequests& requests, Shared& shared, u64 now_ms);

}  // namespace zelkor
