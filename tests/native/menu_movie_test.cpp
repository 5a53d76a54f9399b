// The movie the library carries is the file the build compiled, whole, with
// the signature the game's movie player expects.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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
