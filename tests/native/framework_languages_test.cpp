// The language table and the choice of the framework language from a
// `zelkor.language` value.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "zelkor-rt/lang/framework_languages.h"

using namespace zelkor;

namespace {

std::string code_of(LanguageId id) { return language(id).code; }

}  // namespace

TEST(LanguageTable, RowsInTheirFixedOrder) {
  const std::vector<std::string> codes = {"en", "es", "pt-BR", "fr", "de", "it", "ru", "pl",
                                          "tr", "uk", "nl", "cs", "sv", "da", "nb", "fi",
                                          "ro", "hu", "el", "id", "vi", "ja", "ko", "zh-CN",
                                          "zh-TW", "th", "hi", "ar", "he"};
  ASSERT_EQ(codes.size(), LANGUAGE_COUNT);
  for (LanguageId id = 0; id < LANGUAGE_COUNT; ++id) {
    EXPECT_EQ(code_of(id), codes[id]);
    // The first 21 rows, up to Vietnamese, have menu fonts; the rest do not.
    EXPECT_EQ(language(id).menu_font, id <= 20) << codes[id];
    ASSERT_TRUE(find_language(codes[id].c_str()).has());
    EXPECT_EQ(*find_language(codes[id].c_str()), id);
  }
  EXPECT_EQ(std::string(language(2).english_name), "Portuguese (Brazil)");
  EXPECT_EQ(std::string(language(2).native_name), "Português (Brasil)");
  EXPECT_EQ(std::string(language(14).native_name), "Norsk bokmål");
  EXPECT_EQ(std::string(language(24).english_name), "Chinese (Traditional)");
  EXPECT_EQ(std::string(language(26).native_name), "हिन्दी");
}

TEST(LanguageTable, PluralClassesAndRightToLeft) {
  const std::map<int, std::vector<std::string>> classes = {
      {0, {"id", "vi", "ja", "ko", "zh-CN", "zh-TW", "th"}},
      {1, {"en", "es", "de", "it", "tr", "nl", "sv", "da", "nb", "fi", "hu", "el"}},
      {2, {"pt-BR", "fr", "hi"}},
      {3, {"ru", "uk"}},
      {4, {"pl"}},
      {5, {"cs"}},
      {6, {"ro"}},
      {7, {"ar"}},
      {8, {"he"}},
  };
  size_t listed = 0;
  for (const auto& [plural, codes] : classes) {
    for (const std::string& code : codes) {
      Opt<LanguageId> id = find_language(code.c_str());
      ASSERT_TRUE(id.has()) << code;
      EXPECT_EQ(language(*id).plural_class, plural) << code;
      EXPECT_EQ(language(*id).right_to_left, code == "ar" || code == "he") << code;
      ++listed;
    }
  }
  EXPECT_EQ(listed, LANGUAGE_COUNT);
}

TEST(LanguageTable, CodesAreMatchedExactly) {
  EXPECT_FALSE(find_language("pt-br").has());
  EXPECT_FALSE(find_language("EN").has());
  EXPECT_FALSE(find_language("").has());
  EXPECT_FALSE(find_language("en ").has());
}

TEST(LanguageChoice, SettingValues) {
  struct Case {
    const char* setting;  // nullptr: not set
    const char* code;
  };
  const Case cases[] = {
      {nullptr, "en"},
      {"", "en"},
      {"de", "de"},
      {"ja", "ja"},
      {"pt-BR", "pt-BR"},
      {"pt_PT.UTF-8", "pt-BR"},  // cut at the dot, '_' read as '-', then "pt"
      {"pt", "pt-BR"},
      {"zh-Hant", "zh-TW"},
      {"zh-HK", "zh-TW"},
      {"zh-MO", "zh-TW"},
      {"zh_TW.UTF-8", "zh-TW"},  // exact after the cut
      {"zh-Hans-HK", "zh-CN"},   // Hans wins over a traditional region
      {"zh-Hant-CN", "zh-TW"},   // the script wins over the region
      {"zh-SG", "zh-CN"},
      {"zh", "zh-CN"},
      {"ZH-hant", "zh-TW"},      // subtags compared without case
      {"zh-a-b-c-Hant", "zh-CN"},  // only three subtags after the primary one count
      {"zh-abcdefghijklmnopqrstu-Hant", "zh-TW"},         // 29 bytes: all kept
      {"zh-abcdefghijklmnopqrstuvwxyz01-Hant", "zh-CN"},  // cut at 32 bytes, before Hant
      {"iw", "he"},
      {"iw_IL", "he"},
      {"in", "id"},
      {"no", "nb"},
      {"nn", "nb"},
      {"nb_NO.UTF-8", "nb"},
      {"de_DE@euro", "de"},      // cut at the at-sign
      {"ja_JP.eucJP", "ja"},
      {"en_US.UTF-8", "en"},
      {"fr-CA", "fr"},
      {"DE", "de"},              // the primary subtag in any case
      {"xx", "en"},
      {"sr-Latn", "en"},
      {".UTF-8", "en"},
      {"-de", "en"},
      {"tlh", "en"},
  };
  for (const Case& c : cases) {
    Opt<Str> setting;
    if (c.setting) setting = Str(c.setting);
    EXPECT_EQ(code_of(language_from_setting(setting)), c.code) << (c.setting ? c.setting : "(none)");
  }
}

TEST(LanguageChoice, EffectiveLanguageNeedsMenuFonts) {
  struct Case {
    const char* chosen;
    const char* effective;
  };
  const Case cases[] = {
      {"en", "en"}, {"de", "de"}, {"vi", "vi"}, {"ja", "en"},
      {"zh-TW", "en"}, {"ar", "en"}, {"he", "en"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(code_of(effective_language_of(*find_language(c.chosen))), c.effective) << c.chosen;
}
