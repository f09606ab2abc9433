// SPDX-License-Identifier: Apache-2.0
#include "app/support/OrderedDictionary.h"

#include <gtest/gtest.h>

namespace brenvold {
namespace {

using nlohmann::json;
using Keys = std::vector<std::string>;

// Checks an insertion-ordered dictionary through its public calls, comparing the whole key list
// after changes so that a misplaced, doubled or leftover key shows up. One dictionary is carried
// through each of the first two tests, so every expectation depends on the calls before it and
// reordering them changes the results.
TEST(OrderedDictionaryTest, KeepsInsertionOrderAndPlaceOfReplacedKeys) {
  OrderedDictionary d;
  d.setObject(1, "b");
  d.setKey("a", 2);
  d.setObject(3, "b");
  EXPECT_EQ(d.keyEnumerator(), (Keys{"b", "a"}));
  EXPECT_EQ(*d.objectForKey("b"), json(3));
  EXPECT_EQ(d.count(), 2u);

  // Inserting a key already present moves it: "a" leaves position 1 for position 0, and the count
  // stays 2.
  d.insertObject(4, "a", 0);
  EXPECT_EQ(d.keyEnumerator(), (Keys{"a", "b"}));
  EXPECT_EQ(d.count(), 2u);
  EXPECT_EQ(d.reverseKeyEnumerator(), (Keys{"b", "a"}));

  d.removeObjectForKey("a");
  EXPECT_EQ(d.keyEnumerator(), Keys{"b"});
  EXPECT_EQ(d.objectForKey("a"), nullptr);
  // An absent value adds no key, so "c" is missing from the list below.
  d.setKeyAndSaveObject("c", std::nullopt);
  d.setKeyAndSaveObject("d", json("v"));
  EXPECT_EQ(d.keyEnumerator(), (Keys{"b", "d"}));
}

TEST(OrderedDictionaryTest, PositionsAndCopies) {
  OrderedDictionary d(4);
  for (const char* key : {"a", "b", "c"}) d.setKey(key, key);
  EXPECT_EQ(d.keyAtIndex(1), "b");
  EXPECT_EQ(d.keyAtIndex(3), std::nullopt);
  EXPECT_EQ(d.indexOfKey("c"), 2u);
  EXPECT_EQ(d.indexOfKey("x"), OrderedDictionary::notFound);
  d.exchangeKeyAtIndex(0, 2);
  EXPECT_EQ(d.keyEnumerator(), (Keys{"c", "b", "a"}));
  EXPECT_EQ(*d.objectForKey("c"), json("c")) << "exchanging moves keys, not values";
  // Position 9 is out of range, so the exchange changes nothing; the next expectation relies on
  // that.
  d.exchangeKeyAtIndex(0, 9);
  d.insertObject(0, "c", 2);
  EXPECT_EQ(d.keyEnumerator(), (Keys{"b", "a", "c"})) << "the position just past the end after taking the key out";
  d.insertObject(0, "z", 99);
  EXPECT_EQ(d.keyEnumerator().back(), "z");

  OrderedDictionary copy = d;
  copy.setKey("new", 1);
  EXPECT_EQ(d.count(), 4u);
  EXPECT_EQ(copy.keyEnumerator(), (Keys{"b", "a", "c", "z", "new"}));
}

TEST(OrderedDictionaryTest, KeysAndObjectsListEndsAtFirstAbsentEntry) {
  auto d = OrderedDictionary::dictionaryWithKeysAndObjects(
      {json("k1"), json(1), json("k2"), std::nullopt, json("k3"), json(3)});
  EXPECT_EQ(d.keyEnumerator(), Keys{"k1"});
  // The last key has no value after it and is dropped.
  auto odd = OrderedDictionary::dictionaryWithKeysAndObjects({json("k1"), json(1), json("k2")});
  EXPECT_EQ(odd.keyEnumerator(), Keys{"k1"});
}

}  // namespace
}  // namespace brenvold
