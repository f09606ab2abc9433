// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a reading of an answer takes of the heap, counted where the heap is taken rather than by each
// road that makes something: while a meter is open on a thread, every block allocated there is added
// to it (and to every meter it is nested in), and subtracted when freed there. A block freed on
// another thread, or after the meter closed, stays counted, which errs on the side of refusing.
//
// A meter is opened only by `measure`, which runs the work and answers the verdict: the code that
// opens a count judges it in one place. Inside, a road that is about to grow a block asks `hasRoom`
// first, so that a reading passes its budget by one step at most; what no road asked about is counted
// all the same and is in the verdict.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform {

class AnswerMeter {
 public:
  /// What a count took, and whether that passed its budget.
  struct [[nodiscard]] Verdict {
    bool overBudget = false;
    /// Bytes held at the end beyond what was held at the opening (less where older blocks were freed).
    std::int64_t held = 0;
    /// The most bytes held at once.
    std::int64_t peak = 0;
  };

  /// Runs `work(meter)` with a meter of `budget` bytes open as the innermost of this thread, and
  /// answers what it took. What `work` made and keeps beyond it (a result it moved out) is counted.
  template <class Work>
  [[nodiscard]] static Verdict measure(std::size_t budget, Work&& work) {
    AnswerMeter meter(budget);
    std::forward<Work>(work)(meter);
    return {meter.overBudget(), meter.held_, meter.peak_};
  }

  ~AnswerMeter();
  AnswerMeter(const AnswerMeter&) = delete;
  AnswerMeter& operator=(const AnswerMeter&) = delete;

  /// The innermost meter open on this thread, or none.
  static AnswerMeter* innermost();

  std::size_t budget() const { return budget_; }
  /// Bytes held now beyond what was held at the opening (less where older blocks were freed).
  std::int64_t held() const { return held_; }
  /// The most bytes held at once.
  std::int64_t peak() const { return peak_; }
  /// Whether `bytes` more could be taken within the budget: a question, nothing is counted. Where
  /// not, the meter is over its budget from then on.
  bool hasRoom(std::size_t bytes) {
    if (!exceeded_ && (peak_ > static_cast<std::int64_t>(budget_) ||
                       held_ + static_cast<std::int64_t>(bytes) > static_cast<std::int64_t>(budget_))) {
      exceeded_ = true;
    }
    return !exceeded_;
  }
  /// Whether what was held so far ever passed the budget, or a question was answered no: an early
  /// stop for a road; the count's verdict is `measure`'s.
  bool overBudget() const { return exceeded_ || peak_ > static_cast<std::int64_t>(budget_); }

  /// While it lives, what this thread takes is counted by no meter: for what the process keeps for
  /// itself whichever reading first asks for it (a resource's table loaded once).
  class Aside {
   public:
    Aside();
    ~Aside();
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

   private:
    AnswerMeter* innermost_;
  };

  /// The heap's counting, on the allocating thread: `bytes` taken or given back.
  static void taken(std::size_t bytes) noexcept;
  static void givenBack(std::size_t bytes) noexcept;

 private:
  /// Opens the meter as the innermost of this thread; it closes at its end, and the one it was
  /// opened in is the innermost again.
  explicit AnswerMeter(std::size_t budget);

  std::size_t budget_;
  std::int64_t held_ = 0;
  std::int64_t peak_ = 0;
  bool exceeded_ = false;
  AnswerMeter* enclosing_;
};

}  // namespace platform
