// The movie the library carries is the file the build compiled, whole, with
// the signature the game's movie player expects, and its sources declare
// the root functions the library calls, by the same names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zelkor-rt/ui/menu_movie.h"

using namespace zelkor;

TEST(MenuMovieData, IsTheBuiltFileByteForByte) {
  std::ifstream in(ZK_MENU_MOVIE_FILE, std::ios::binary);
  ASSERT_TRUE(in.good()) << ZK_MENU_MOVIE_FILE;
  std::vector<u8> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MovieBytes movie = menu_movie_bytes();
  ASSERT_EQ(movie.size, file.size());
  EXPECT_TRUE(std::equal(file.begin(), file.end(), movie.data));
  ASSERT_GE(movie.size, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(movie.data), 3), "GFX");
  EXPECT_EQ(movie.data[3], 10);
  u32 declared = u32(movie.data[4]) | u32(movie.data[5]) << 8 | u32(movie.data[6]) << 16 |
                 u32(movie.data[7]) << 24;
  EXPECT_EQ(declared, movie.size);
}

namespace {

std::string source_text(const std::string& relative) {
  std::ifstream in(std::string(ZK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "NAME" after `lead` (which ends with its quote) on every line that
// begins with it, blanks aside; `anywhere` takes it wherever it stands.
std::set<std::string> quoted_after(const std::string& text, const std::string& lead, bool anywhere) {
  std::set<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t at = anywhere ? line.find(lead) : line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, lead.size(), lead) != 0) continue;
    size_t start = at + lead.size();
    size_t end = line.find('"', start);
    if (end != std::string::npos) names.insert(line.substr(start, end - start));
  }
  return names;
}

}  // namespace

TEST(MenuMovieSource, DeclaresExactlyTheRootFunctionsTheLibraryCalls) {
  const std::set<std::string> called(std::begin(MENU_MOVIE_FUNCTIONS), std::end(MENU_MOVIE_FUNCTIONS));
  EXPECT_EQ(called, (std::set<std::string>{MENU_MOVIE_SET, MENU_MOVIE_HIDE, MENU_MOVIE_IMAGES}));
  // The build macro adds these methods to the movie's root, and no others
  // (their arguments are named inline, "{name: ...}", and are not fields).
  const std::string macro = source_text("assets/menu_movie/RootFunctions.hx");
  ASSERT_FALSE(macro.empty()) << "assets/menu_movie/RootFunctions.hx";
  EXPECT_EQ(quoted_after(macro, "name: \"", false), called);
  // The player test's bridge registers each of them (beside test functions of its own).
  const std::string bridge = source_text("assets/menu_movie/TestBridge.hx");
  ASSERT_FALSE(bridge.empty()) << "assets/menu_movie/TestBridge.hx";
  const std::set<std::string> bridged = quoted_after(bridge, "addCallback(\"", true);
  for (const std::string& name : called) EXPECT_EQ(bridged.count(name), 1u) << name;
}
