// SPDX-License-Identifier: Apache-2.0
// The meter of what a reading takes, through whichever heap the build counts: the sanitizer
// runtime's hooks in the checking builds, the program's own operator new and delete elsewhere (this
// file is also built without a sanitizer, platform/foundation/CMakeLists.txt).

#include "platform/foundation/AnswerMeter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/JsonCoding.h"

namespace platform {
namespace {

constexpr std::size_t kNoBudget = std::numeric_limits<std::size_t>::max();

struct alignas(256) Aligned {
  char bytes[1000];
};

/// A block of each form taken.
constexpr std::size_t kBytes = 1000;

TEST(AnswerMeterTest, EveryFormOfNewIsCountedAndItsDeleteGivesItBack) {
  const struct {
    const char* form;
    std::function<std::function<void()>()> take;  // takes a block, answers what gives it back
  } forms[] = {
      {"new",
       [] {
         auto* block = new std::array<char, kBytes>;
         return [block] { delete block; };
       }},
      {"new[]",
       [] {
         auto* block = new char[kBytes];
         return [block] { delete[] block; };
       }},
      {"nothrow new",
       [] {
         auto* block = new (std::nothrow) std::array<char, kBytes>;
         return [block] { delete block; };
       }},
      {"nothrow new[]",
       [] {
         auto* block = new (std::nothrow) char[kBytes];
         return [block] { delete[] block; };
       }},
      {"aligned new",
       [] {
         auto* block = new Aligned;
         return [block] { delete block; };
       }},
      {"aligned new[]",
       [] {
         auto* block = new Aligned[1];
         return [block] { delete[] block; };
       }},
      {"nothrow aligned new",
       [] {
         auto* block = new (std::nothrow) Aligned;
         return [block] { delete block; };
       }},
      {"a string",
       [] {
         auto block = std::make_shared<std::string>(kBytes, 'x');
         return [block]() mutable { block.reset(); };
       }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    std::int64_t held = 0;
    const auto verdict = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter& meter) {
      std::function<void()> giveBack = form.take();
      held = meter.held();
      EXPECT_GE(held, static_cast<std::int64_t>(kBytes));
      giveBack();
      giveBack = nullptr;
      // What the form took, its own helpers' blocks included, is all given back.
      EXPECT_EQ(meter.held(), 0);
    });
    EXPECT_EQ(verdict.held, 0);
    EXPECT_GE(verdict.peak, held);
    EXPECT_FALSE(verdict.overBudget);
  }
}

// What the C library takes for the program is counted as operator new's blocks are, in every build
// (the sanitizers' hooks here, the program's own entry points of the C library's heap elsewhere):
// each form's block while it is held, and nothing once it is given back.
TEST(AnswerMeterTest, TheCLibrarysBlocksAreCountedToo) {
  constexpr std::size_t kLarge = std::size_t{1} << 20;
  const std::string text(kLarge, 'x');
  struct Form {
    const char* form;
    std::function<void*()> take;
  };
  std::vector<Form> forms = {
      {"strdup", [&] { return static_cast<void*>(::strdup(text.c_str())); }},
      {"malloc", [] { return std::malloc(kLarge); }},
      {"calloc", [] { return std::calloc(kLarge / 8, 8); }},
      {"realloc grown", [] { return std::realloc(std::malloc(16), kLarge); }},
      {"posix_memalign",
       [] {
         void* block = nullptr;
         return ::posix_memalign(&block, 256, kLarge) == 0 ? block : nullptr;
       }},
      {"aligned_alloc", [] { return std::aligned_alloc(256, kLarge); }},
  };
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer's runtime tells its hooks of no aligned block: the build that checks the
  // threads counts the other forms.
  forms.resize(4);
#endif
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    const auto verdict = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter& meter) {
      void* block = form.take();
      ASSERT_NE(block, nullptr);
      asm volatile("" : : "r"(block) : "memory");
      EXPECT_GE(meter.held(), static_cast<std::int64_t>(kLarge));
      std::free(block);
    });
    EXPECT_EQ(verdict.held, 0);
    EXPECT_GE(verdict.peak, static_cast<std::int64_t>(kLarge));
  }
}

/// A block of `bytes` that the compiler may not leave out (it removes a pair of new and delete
/// whose block nothing reads).
std::unique_ptr<char[]> largeBlock(std::size_t bytes) {
  auto block = std::make_unique_for_overwrite<char[]>(bytes);
  asm volatile("" : : "r"(block.get()) : "memory");
  return block;
}

TEST(AnswerMeterTest, ABlockCountsWhereItWasTakenWhereverItIsFreed) {
  constexpr std::size_t kLarge = std::size_t{1} << 20;
  // Taken inside a reading nested in another and freed after the inner one closed: the outer one
  // counted it and is given it back.
  auto verdict = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter& outer) {
    std::unique_ptr<char[]> block;
    const auto inner = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter&) { block = largeBlock(kLarge); });
    EXPECT_GE(inner.held, static_cast<std::int64_t>(kLarge));
    EXPECT_GE(outer.held(), static_cast<std::int64_t>(kLarge));
    block.reset();
    EXPECT_EQ(outer.held(), 0);
  });
  EXPECT_EQ(verdict.held, 0);
  // Taken before a reading and freed inside it: less is held than at its opening.
  {
    auto block = largeBlock(kLarge);
    verdict = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter&) { block.reset(); });
    EXPECT_LE(verdict.held, -static_cast<std::int64_t>(kLarge));
  }
  // Freed on another thread: it stays counted. Taken on another thread: not counted here, and given
  // back here where it is freed here. (The thread's own start takes a few bytes here, freed there.)
  verdict = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter& meter) {
    auto block = largeBlock(kLarge);
    std::unique_ptr<char[]> elsewhere;
    std::thread([&] {
      block.reset();
      elsewhere = largeBlock(kLarge);
    }).join();
    const auto large = static_cast<std::int64_t>(kLarge);
    EXPECT_GE(meter.held(), large);
    EXPECT_LT(meter.held(), large + 4096);
    elsewhere.reset();
    EXPECT_LT(meter.held(), 4096);
  });
  // Taken aside: no meter counts it, nor its freeing.
  verdict = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter& meter) {
    std::unique_ptr<char[]> block;
    {
      const AnswerMeter::Aside aside;
      block = largeBlock(kLarge);
      EXPECT_EQ(AnswerMeter::innermost(), nullptr);
    }
    EXPECT_EQ(meter.held(), 0);
    {
      const AnswerMeter::Aside aside;
      block.reset();
    }
    EXPECT_EQ(meter.held(), 0);
  });
  EXPECT_EQ(verdict.peak, 0);
}

// A count's verdict: over its budget where what it held at once passed it, even when that was freed
// again before the count ended, and where a road was told there was no room; within it otherwise.
TEST(AnswerMeterTest, AVerdictIsOverItsBudgetWhereWhatItHeldAtOncePassedIt) {
  constexpr std::size_t kBudget = std::size_t{1} << 20;
  const struct {
    const char* what;
    std::size_t block;  // taken first
    std::size_t asked;  // room asked for then, if any
    bool kept;          // the block outlives the count, else it is freed in it
    bool over;
  } cases[] = {
      {"a block within, kept", kBudget / 2, 0, true, false},
      {"a block past, kept", 2 * kBudget, 0, true, true},
      {"a block past, freed again", 2 * kBudget, 0, false, true},
      {"a block within, room asked within", kBudget / 2, kBudget / 4, false, false},
      {"a block within, room asked past", kBudget / 2, kBudget, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<char[]> kept;
    const auto verdict = AnswerMeter::measure(kBudget, [&](AnswerMeter& meter) {
      auto block = largeBlock(c.block);
      if (c.asked != 0) {
        EXPECT_EQ(meter.hasRoom(c.asked), !c.over);
      }
      if (c.kept) kept = std::move(block);
    });
    EXPECT_EQ(verdict.overBudget, c.over);
    EXPECT_GE(verdict.peak, static_cast<std::int64_t>(c.block));
    EXPECT_EQ(verdict.held >= static_cast<std::int64_t>(c.block), c.kept);
  }
}

/// A value that takes a block of `takes` bytes when it is read, asking nobody: from the view, or
/// (`fromTree`: refused there) from the tree of a short text.
struct Taker {
  static inline thread_local std::size_t takes = 0;
  static inline thread_local bool fromTree = false;
  std::shared_ptr<char[]> block;

  static DecodeResult<Taker> fromJson(const Json&, const std::string&) { return Taker{largeBlock(takes)}; }
  static bool fromJsonView(const JsonView&, Taker& out) {
    if (fromTree) return false;
    out.block = largeBlock(takes);
    return true;
  }
  Json toJson() const { return 0; }
};

// What a reading may take is eight bytes per byte of its text and 64 KiB besides, judged when it
// ends, on the view's road and on a short text's road through the tree alike: a value that takes a
// block just within that is read, one that takes just past it refused as too large.
TEST(AnswerMeterTest, AReadingMayTakeEightBytesPerByteOfItsTextAndNoMore) {
  constexpr std::size_t kMargin = std::size_t{16} << 10;
  const struct {
    const char* road;
    std::size_t textBytes;
    bool fromTree;
    std::size_t alsoMade;  // besides the block: the tree's copy of the text's string
  } roads[] = {
      {"the view's", std::size_t{1} << 20, false, 0},
      {"the tree's", std::size_t{32} << 10, true, std::size_t{32} << 10},
  };
  for (const auto& road : roads) {
    const std::string text = R"({"pad":")" + std::string(road.textBytes - 10, 'x') + R"("})";
    ASSERT_EQ(text.size(), road.textBytes);
    const std::size_t budget = text.size() * 8 + (std::size_t{64} << 10);
    Taker::fromTree = road.fromTree;
    for (const bool within : {true, false}) {
      Taker::takes = within ? budget - road.alsoMade - kMargin : budget + kMargin;
      SCOPED_TRACE(std::string(road.road) + " road, a block of " + std::to_string(Taker::takes));
      const auto decoded = decodeJsonText<Taker>(text);
      if (within) {
        EXPECT_TRUE(decoded) << decoded.error().description();
      } else {
        ASSERT_FALSE(decoded);
        EXPECT_TRUE(decoded.error().tooLarge) << decoded.error().description();
      }
    }
  }
  Taker::fromTree = false;
}

/// A value that takes a block of its own for each value it reads, through the given form of new,
/// asking nobody: what the reading counts all the same.
template <bool kAligned>
struct Hoarder {
  static constexpr std::size_t kBlockBytes = 1024;
  std::shared_ptr<void> block;

  static std::shared_ptr<void> take() {
    if constexpr (kAligned) {
      return std::make_shared<Aligned>();
    } else {
      return std::make_shared<std::array<char, kBlockBytes>>();
    }
  }
  static DecodeResult<Hoarder> fromJson(const Json&, const std::string&) { return Hoarder{take()}; }
  static bool fromJsonView(const JsonView&, Hoarder& out) {
    out.block = take();
    return true;
  }
  Json toJson() const { return 0; }
};

/// Whether a list of `count` zeros reads as Hoarders, or is refused for what it would take.
template <class T>
bool reads(std::size_t count) {
  std::string text = "[0";
  for (std::size_t at = 1; at < count; ++at) text += ",0";
  text += "]";
  const auto decoded = decodeJsonText<std::vector<T>>(text);
  if (!decoded) {
    EXPECT_TRUE(decoded.error().tooLarge) << count << ": " << decoded.error().description();
    return false;
  }
  EXPECT_EQ(decoded.value().size(), count);
  return true;
}

// The reading's verdict follows what it took, whichever form of new took it: a few blocks of far
// more than their text are read, many refused as too large.
TEST(AnswerMeterTest, AReadingIsRefusedOnceWhatItsValuesTookPassesItsBudget) {
  const std::size_t fits = json_detail::kRecordBytesAllowance / Hoarder<false>::kBlockBytes / 2;
  for (const std::size_t count : {std::size_t{1}, fits}) {
    EXPECT_TRUE(reads<Hoarder<false>>(count)) << count;
    EXPECT_TRUE(reads<Hoarder<true>>(count)) << count;
  }
  for (const std::size_t count : {std::size_t{1000}, std::size_t{100000}}) {
    EXPECT_FALSE(reads<Hoarder<false>>(count)) << count;
    EXPECT_FALSE(reads<Hoarder<true>>(count)) << count;
  }
}

struct Named {
  std::string name;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("name", r.name);
  }
};

// What a reading made and its reader dropped afterwards is given back to the meter around it: once
// its result is dropped, nothing of it is held.
TEST(AnswerMeterTest, WhatAReadingMadeIsGivenBackWhenItsResultIsDropped) {
  std::string text = "[";
  for (int at = 0; at < 1000; ++at)
    text += std::string(at ? "," : "") + R"({"name":"a name longer than a short one\n"})";
  text += "]";
  ASSERT_TRUE(decodeJsonText<std::vector<Named>>(text));  // what the first reading of a type keeps
  const auto verdict = AnswerMeter::measure(kNoBudget, [&](const AnswerMeter& meter) {
    const auto decoded = decodeJsonText<std::vector<Named>>(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().back().name, "a name longer than a short one\n");
    EXPECT_GE(meter.held(), static_cast<std::int64_t>(1000 * sizeof(Named)));
  });
  EXPECT_EQ(verdict.held, 0);
  EXPECT_GE(verdict.peak, static_cast<std::int64_t>(text.size()));
}

}  // namespace
}  // namespace platform
