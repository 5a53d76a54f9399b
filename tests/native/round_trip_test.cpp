// The round trips of the store saver, the two settings writers and the feed saver
// as properties over generated documents (the fuzz targets check the same
// properties on raw bytes): what is written reads back to the same document,
// or is not written at all.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/feed/feed_files.h"
#include "src/feed/feed_json.h"
#include "tests/support/fake_host.h"
#include "tests/support/round_trips.h"
#include "zelkor-rt/base/utf.h"
#include "zelkor-rt/config_rewrite.h"
#include "zelkor/storage.h"

using namespace zelkor;

namespace {

// Pieces that stress each format: its separators and escapes, non-ASCII
// text, and bytes that are not UTF-8 (the setters refuse those).
const char* const PIECES[] = {
    "a", "key", ".", "_", "-", "0", "9", " ", "\t", "\n", "\r", "\r\n", "\\", "\\n", "\\t",
    "\"", "'", "#", "=", "[", "]", "{", "}", ",", ":", "\xC3\xA9", "\xE2\x82\xAC",
    "\xF0\x9F\x93\xB7", "\x01", "\x1F", "\x7F", "\xFF", "\xC3", "\xED\xA0\x80", "true", "none",
};

Str view(const std::string& s) { return Str(s.data(), s.size()); }

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}
  unsigned below(unsigned n) { return unsigned(random_() % n); }
  std::string text(unsigned max_pieces) {
    std::string out;
    for (unsigned n = below(max_pieces + 1); n > 0; --n)
      out += PIECES[below(sizeof(PIECES) / sizeof(PIECES[0]))];
    return out;
  }
  // A name the settings reader takes: ASCII letters, digits, `_`, `-` and
  // inner dots (a key of two or more dots is read but not written).
  std::string name() {
    static const char chars[] = "abcxyz019_-.";
    for (;;) {
      std::string out;
      for (unsigned n = 1 + below(6); n > 0; --n) out += chars[below(sizeof(chars) - 1)];
      if (is_valid_config_name(view(out))) return out;
    }
  }

 private:
  std::mt19937 random_;
};

constexpr unsigned ROUNDS = 400;

}  // namespace

TEST(RoundTrip, EveryPairTheStoreTakesSurvivesASaveAndALoad) {
  fake_host::install();
  Generator g(7);
  unsigned refused = 0, taken = 0;
  for (unsigned round = 0; round < ROUNDS; ++round) {
    Store store;
    store.loaded = true;  // in memory only
    for (unsigned n = g.below(12); n > 0; --n) {
      std::string key = g.text(4), value = g.text(6);
      Status set = store_set(store, view(key), view(value), 0);
      (set.is_ok() ? taken : refused)++;
    }
    std::string broken = round_trips::store_pairs(store.entries);
    ASSERT_EQ(broken, "") << "round " << round;
  }
  EXPECT_GT(refused, 0u);
  EXPECT_GT(taken, 0u);
}

TEST(RoundTrip, EveryConfigTheWriterWritesReadsBackTheSame) {
  fake_host::install();
  Generator g(11);
  for (unsigned round = 0; round < ROUNDS; ++round) {
    Config config;
    for (unsigned n = g.below(16); n > 0; --n)
      config_set(config, view(g.name() + "." + g.name()), view(g.text(6)));
    std::string broken = round_trips::settings_text(config);
    ASSERT_EQ(broken, "") << "round " << round << ":\n"
                          << std::string(config_to_text(config).c_str());
  }
}

// A settings file as players leave them: headers (some refused), keys with
// bare, quoted and broken values, comments, blank lines, CR LF and a last
// line without its end; then values for some of its keys and some new ones.
TEST(RoundTrip, TheWriterThatKeepsLinesKeepsThemAndWritesEveryValue) {
  fake_host::install();
  Generator g(17);
  const char* const forms[] = {"%s = %v", "%s=%v # note", "%s = '%v'", "%s = \"%v\"", "%s =",
                               "[%s]", "[%s] junk", "[[%s]]", "# %v", "", "  ", "%v",
                               "%s = \"D:\\Shots\"", "\xEF\xBB\xBF[%s]"};
  unsigned changed = 0, untouched = 0;
  for (unsigned round = 0; round < ROUNDS; ++round) {
    std::vector<std::string> names;
    for (unsigned n = 1 + g.below(4); n > 0; --n) names.push_back(g.name());
    auto any_name = [&] { return names[g.below(unsigned(names.size()))]; };
    std::string text;
    const char* eol = g.below(2) ? "\r\n" : "\n";
    for (unsigned n = g.below(12); n > 0; --n) {
      std::string line = forms[g.below(sizeof(forms) / sizeof(forms[0]))];
      for (size_t at; (at = line.find("%s")) != std::string::npos;) line.replace(at, 2, any_name());
      for (size_t at; (at = line.find("%v")) != std::string::npos;) line.replace(at, 2, g.text(3));
      text += line + eol;
    }
    if (g.below(3) == 0 && !text.empty()) text.resize(text.size() - std::string(eol).size());
    Config values;
    for (unsigned n = g.below(6); n > 0; --n)
      config_set(values, view(any_name() + "." + any_name()), view(g.text(4)));
    std::string broken = round_trips::settings_rewrite(view(text), values);
    ASSERT_EQ(broken, "") << "round " << round << ":\n" << text << "\n--- written:\n"
                          << std::string(rewrite_config_text(view(text), values).c_str());
    (rewrite_config_text(view(text), values).view() == view(text) ? untouched : changed)++;
  }
  EXPECT_GT(changed, 0u);
  EXPECT_GT(untouched, 0u);
}

TEST(RoundTrip, EveryFeedTheSaverWritesReadsBackTheSame) {
  fake_host::install();
  Generator g(13);
  const f32 floats[] = {0.0f, -0.0f, 1.005f, -1234.567f, 3.14159265f, -3.1415926f, 1e-7f,
                        65536.0078125f, 16777217.0f, 3.4e38f, -3.4e38f, 123456.789f};
  auto any_float = [&] { return floats[g.below(sizeof(floats) / sizeof(floats[0]))]; };
  auto utf8 = [&](unsigned pieces) {
    std::string s = g.text(pieces);
    return utf8_valid(view(s)) ? s : std::string("caption");
  };
  for (unsigned round = 0; round < ROUNDS; ++round) {
    Feed feed;
    for (unsigned n = g.below(6); n > 0; --n) {
      Post post;
      post.id = g.below(3) == 0 ? u64(g.below(50)) : (u64(1) << 40) + g.below(1000);
      post.profile = Profile(g.below(3));
      post.kind = PostKind(g.below(2));
      for (unsigned m = g.below(3); m > 0; --m) post.media_files.push(String(view(utf8(3))));
      post.caption = String(view(utf8(8)));
      post.clock = String(view(utf8(2)));
      post.x = any_float();
      post.y = any_float();
      post.z = any_float();
      post.heading = any_float();
      post.likes = g.below(2) ? U32_MAX : g.below(1000);
      for (unsigned m = g.below(3); m > 0; --m) {
        std::string contact = utf8(3);
        if (contact.empty()) contact = "Lucia";
        post.reactions.push(Reaction{String(view(contact)), String(view(utf8(2)))});
      }
      add_post(feed, static_cast<Post&&>(post));
    }
    std::string broken = round_trips::feed_text(feed);
    ASSERT_EQ(broken, "") << "round " << round << ":\n" << std::string(feed_json_text(feed).c_str());
  }
}
