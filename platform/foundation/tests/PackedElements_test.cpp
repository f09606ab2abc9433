// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/PackedElements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> textsOf(const PackedElements& elements) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < elements.size(); ++i) texts.emplace_back(elements[i]);
  return texts;
}

/// Elements of lengths that differ from one to the next, an empty one among them, across several
/// blocks.
std::vector<std::string> listOf(std::size_t count) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    texts.push_back(std::string(i % 5, 'a' + static_cast<char>(i % 26)) + std::to_string(i));
  }
  texts[3].clear();
  return texts;
}

PackedElements packed(const std::vector<std::string>& texts) {
  PackedElements elements;
  for (const auto& text : texts) elements.push_back(text);
  return elements;
}

TEST(PackedElementsTest, ChangesLeaveEveryOtherElementAsItWas) {
  // Places at a block's first and last element, within a block, and in the last (partial) block.
  for (const std::size_t at : {0, 1, 63, 64, 65, 127, 128, 199}) {
    for (const std::string& element : {std::string(), std::string("x"), std::string(300, 'y')}) {
      SCOPED_TRACE(std::to_string(at) + " by " + std::to_string(element.size()));
      auto expected = listOf(200);
      PackedElements elements = packed(expected);
      elements.replace(at, element);
      expected[at] = element;
      EXPECT_EQ(textsOf(elements), expected);
      elements.push_back("after");
      expected.emplace_back("after");
      EXPECT_EQ(textsOf(elements), expected);
    }
  }
}

TEST(PackedElementsTest, TruncatedAnywhereItKeepsItsFirstElementsAndGrowsAgainFromThere) {
  for (const std::size_t count : {0, 1, 63, 64, 65, 128, 200}) {
    SCOPED_TRACE(count);
    auto expected = listOf(200);
    PackedElements elements = packed(expected);
    elements.truncate(count);
    expected.resize(count);
    EXPECT_EQ(textsOf(elements), expected);
    for (const auto& text : listOf(70)) {
      elements.push_back(text);
      expected.push_back(text);
    }
    EXPECT_EQ(textsOf(elements), expected);
    // The same elements however they came to be there.
    EXPECT_EQ(elements, packed(expected));
    elements.shrink_to_fit();
    EXPECT_EQ(elements, packed(expected));
  }
}

TEST(PackedElementsTest, ListsAreEqualOnlyWithTheSameElementsInTheSameOrder) {
  const auto texts = listOf(130);
  EXPECT_EQ(packed(texts), packed(texts));
  EXPECT_EQ(PackedElements(), packed({}));
  auto swapped = texts;
  std::swap(swapped[10], swapped[11]);
  EXPECT_NE(packed(texts), packed(swapped));
  // The same bytes cut elsewhere are other elements.
  EXPECT_NE(packed({"ab", "c"}), packed({"a", "bc"}));
  EXPECT_NE(packed(texts), packed(listOf(129)));
}

}  // namespace
}  // namespace platform
