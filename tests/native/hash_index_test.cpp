// HashIndex over a Vec kept by the caller: found, missing, growth past many
// keys, and keys that collide.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_host.h"
#include "zelkor-rt/base/hash_index.h"

using namespace zelkor;

namespace {

// number repeats the place the item takes in the Vec ("before" is 0, "key.7" is 7), so a found
// index can be checked against the item it leads to.
struct Item {
  String key;
  u32 number;
};
Str key_of(const Item& item) { return item.key; }
using Index = HashIndex<Item, key_of>;

class HashIndexTest : public testing::Test {
 protected:
  void SetUp() override { fake_host::install(); }
};

TEST_F(HashIndexTest, FindsEveryKeyAddedAndNothingElse) {
  Vec<Item> items;
  items.push(Item{String("before"), 0});  // there before the index
  Index index(items);
  for (u32 i = 1; i <= 5000; ++i) {
    std::string key = "key." + std::to_string(i);
    ASSERT_EQ(index.find(Str(key.data(), key.size())), NPOS);
    items.push(Item{String(Str(key.data(), key.size())), i});
    // add_last() enters the item just pushed, so it has to follow its push. The find() above runs
    // while the key is in neither the Vec nor the index.
    index.add_last();
  }
  EXPECT_EQ(index.find("before"), 0u);
  // The second pass starts after the last growth, so an entry lost on the way to 5001 items shows
  // here.
  for (u32 i = 1; i <= 5000; ++i) {
    std::string key = "key." + std::to_string(i);
    usize at = index.find(Str(key.data(), key.size()));
    ASSERT_NE(at, NPOS) << key;
    EXPECT_EQ(items[at].number, i);
  }
  EXPECT_EQ(index.find("key.0"), NPOS);
  EXPECT_EQ(index.find(""), NPOS);
  EXPECT_EQ(index.find("Key.1"), NPOS) << "keys are compared exactly";
}

TEST(Fnv1a, KnownValues) {
  // Empty input runs no round of the hash, which leaves the 64-bit FNV offset basis itself.
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ull);
}

}  // namespace
