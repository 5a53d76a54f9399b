/*
 * Builds an error's menu text through tr, whose fallbacks apply here too.
 */
#include "zelkor/error.h"

#include "zelkor/i18n/translations.h"

namespace zelkor {

String localized_text(const Error& error) {
  return fill_what(tr(Error::translation_key(error.kind())), error.what());
}

}  // namespace zelkor
