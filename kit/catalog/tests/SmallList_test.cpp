// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "RecordTesting.h"
#include "kit/catalog/BrenvoldApp.h"
#include "kit/catalog/SmallList.h"

namespace brenvoldkit {
namespace {

using testing::expectRoundTrips;

// Exercises the list that keeps few values inline and more on the heap, first as a field of a
// record read from and written to JSON, then on its own through copies, assignments and moves. The
// first test hands rows of JSON to the shared round-trip helper and then compares the two decoding
// routes. The second runs one sequence of steps over lists of several lengths, so that both
// storage forms go through the same checks.
TEST(SmallListTest, RoundTripsKeepOrderRepeatsAndTheEmptyList) {
  // Five and more values no longer fit inside the record and move to the heap.
  expectRoundTrips<BrenvoldApp>({
      {"order kept", R"({"platforms":["ANDROID","IOS"]})"},
      {"repeats kept", R"({"platforms":["IOS","IOS","ANDROID","IOS"]})"},
      {"empty list is not absent", R"({"platforms":[],"allowedAppOperations":[]})"},
      {"absent and null have no value", R"({"allowedAppOperations":null})", "{}"},
      {"longer than fits inline",
       R"({"allowedAppOperations":["READ_APP","UPDATE_APP","READ_APP","DELETE_APP","READ_VERSION_RELEASE",
           "UPDATE_APP","READ_APP","DELETE_APP","READ_VERSION_RELEASE"]})"},
      {"null element is the catch-all", R"({"platforms":["IOS",null]})", R"({"platforms":["IOS","UNKNOWN"]})"},
      {"not a list fails", R"({"allowedAppOperations":{"0":"READ_APP"}})", nullptr, "allowedAppOperations"},
  });
  // Decoding straight from the text and by way of a parsed tree must give equal records, for an
  // empty list and for one of six values, too long to stay inline.
  for (const char* text : {R"({"platforms":[]})", R"({"platforms":["IOS","MACOS","IOS","ANDROID","IOS","MACOS"]})"}) {
    SCOPED_TRACE(text);
    auto viaText = platform::decodeJsonText<BrenvoldApp>(text);
    auto viaTree = platform::decodeJson<BrenvoldApp>(platform::parseJson(text).value());
    ASSERT_TRUE(viaText.ok() && viaTree.ok());
    EXPECT_TRUE(viaText.value() == viaTree.value());
  }
}

TEST(SmallListTest, CopiesAndMovesKeepTheValuesInlineAndOnTheHeap) {
  using List = SmallList<int, 4>;
  // The lengths 0, 3, 4 and 6 lie below, at and above the inline capacity of 4.
  for (const std::vector<int>& values : {std::vector<int>{}, {1, 2, 2}, {1, 2, 3, 4}, {5, 4, 3, 2, 1, 1}}) {
    SCOPED_TRACE(values.size());
    List list;
    for (int value : values) list.push_back(value);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), values);

    List copy = list;
    EXPECT_TRUE(copy == list);
    // With four values this push adds the fifth, so the copy outgrows its inline room while its
    // source must stay unchanged.
    copy.push_back(9);
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), values) << "a copy shares its values";
    EXPECT_FALSE(copy == list);

    List assigned{7, 7, 7, 7, 7, 7, 7};
    assigned = list;
    EXPECT_TRUE(assigned == list);
    // Self-assignment: the source is the list being overwritten, so its values must not be dropped
    // before they are read.
    assigned = std::as_const(assigned);
    EXPECT_TRUE(assigned == list);

    List moved = std::move(copy);
    // The moved list holds the original values and the 9 pushed onto the copy, hence one more.
    EXPECT_EQ(moved.size(), values.size() + 1);
    EXPECT_EQ(moved[values.size()], 9);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty and usable
    copy.push_back(3);
    EXPECT_EQ(std::vector<int>(copy.begin(), copy.end()), std::vector<int>{3});

    List target{1};
    target = std::move(moved);
    EXPECT_EQ(target.size(), values.size() + 1);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), target.begin()));
  }
}

}  // namespace
}  // namespace brenvoldkit
