// TextIndex over keys the caller keeps: found, missing, growth past many
// keys, and keys compared exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/text_index.h"

using namespace zelkor;

namespace {

class TextIndexTest : public testing::Test {
 protected:
  void SetUp() override { fake_host::install(); }
};

TEST_F(TextIndexTest, FindsEveryKeyAddedAndNothingElse) {
  std::vector<std::string> keys;
  // The index is handed only numbers and asks this function for the key behind each one. It reads
  // `keys` at the moment of the call, so it stays right when push_back moves the strings to a
  // larger buffer.
  auto key_of = [&keys](u32 i) { return Str(keys[i].data(), keys[i].size()); };
  TextIndex index;
  EXPECT_FALSE(index.find("anything", key_of)) << "an empty index";
  for (u32 i = 0; i < 5000; ++i) {
    keys.push_back("key." + std::to_string(i));
    Str key(keys[i].data(), keys[i].size());
    // The key is already in `keys` but not yet in the index, so a match here would be a false one.
    ASSERT_FALSE(index.find(key, key_of)) << keys[i];
    index.add(key, i, key_of);
  }
  EXPECT_EQ(index.size(), 5000u);
  for (u32 i = 0; i < 5000; ++i) {
    Opt<u32> at = index.find(Str(keys[i].data(), keys[i].size()), key_of);
    ASSERT_TRUE(at) << keys[i];
    EXPECT_EQ(*at, i);
  }
  // The last key added is `key.4999`, so this one is just past the end.
  EXPECT_FALSE(index.find("key.5000", key_of));
  EXPECT_FALSE(index.find("", key_of));
  EXPECT_FALSE(index.find("Key.1", key_of)) << "keys are compared exactly";
}

}  // namespace
