/*
 * Reports English whatever the settings say; both arguments go unread.
 */
#include "zelkor/runtime/language.h"

namespace zelkor {

LanguageChoice choose_language(const Config&, const FrameworkSettings&) {
  return LanguageChoice{"English", "en", "English"};
}

}  // namespace zelkor
