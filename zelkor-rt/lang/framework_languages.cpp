#include "zelkor-rt/lang/framework_languages.h"

namespace zelkor {

namespace {

constexpr usize SETTING_KEPT_BYTES = 32;
constexpr usize FURTHER_SUBTAGS = 3;

// The value up to the first '.' or '@' (an encoding or a modifier of a POSIX
// locale name), at most 32 bytes, underscores read as hyphens.
String cut_setting(Str value) {
  String out;
  for (char c : value) {
    if (c == '.' || c == '@' || out.size() == SETTING_KEPT_BYTES) break;
    out.push(c == '_' ? '-' : c);
  }
  return out;
}

struct Subtags {
  Str primary;
  Str further[FURTHER_SUBTAGS];
  usize further_count = 0;

  bool has(Str tag) const {
    for (usize i = 0; i < further_count; ++i)
      if (further[i].eq_ignore_case(tag)) return true;
    return false;
  }
};

// The primary subtag and up to three more; anything after the fourth is not
// looked at.
Subtags split_subtags(Str tag) {
  Subtags out;
  usize hyphen = tag.find('-');
  out.primary = tag.prefix(hyphen);
  while (hyphen != NPOS && out.further_count < FURTHER_SUBTAGS) {
    usize from = hyphen + 1;
    hyphen = tag.find('-', from);
    out.further[out.further_count++] = tag.slice(from, hyphen == NPOS ? NPOS : hyphen - from);
  }
  return out;
}

// Traditional characters where a subtag says so (the script, or a region
// that writes them), unless a subtag asks for simplified ones.
Str chinese_code(const Subtags& tags) {
  if (tags.has("Hant")) return "zh-TW";
  bool traditional_region = tags.has("TW") || tags.has("HK") || tags.has("MO");
  return traditional_region && !tags.has("Hans") ? Str("zh-TW") : Str("zh-CN");
}

}  // namespace

Opt<LanguageId> find_language(Str code) {
  for (LanguageId id = 0; id < LANGUAGE_COUNT; ++id)
    if (code == Str(LANGUAGES[id].code)) return id;
  return none;
}

LanguageId language_from_setting(Opt<Str> setting) {
  if (!setting) return ENGLISH;
  String tag = cut_setting(*setting);
  if (Opt<LanguageId> exact = find_language(tag)) return *exact;

  Subtags tags = split_subtags(tag);
  Str primary = tags.primary;
  // The primary subtag is compared without case, so the code it stands for is
  // its lower-case form ("DE-de" is German).
  String mapped;
  if (primary.eq_ignore_case("zh")) mapped = chinese_code(tags);
  else if (primary.eq_ignore_case("pt")) mapped = "pt-BR";
  else if (primary.eq_ignore_case("iw")) mapped = "he";
  else if (primary.eq_ignore_case("in")) mapped = "id";
  else if (primary.eq_ignore_case("no") || primary.eq_ignore_case("nn")) mapped = "nb";
  else mapped = to_lower_ascii(primary);
  return find_language(mapped).value_or(ENGLISH);
}

}  // namespace zelkor
