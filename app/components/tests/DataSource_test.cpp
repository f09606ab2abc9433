// SPDX-License-Identifier: Apache-2.0
#include "app/components/DataSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace brenvold {
namespace {

// Checks how data sources notify their observers through an observatory: the order of calls,
// double adds, released observers and changes made during a notification. Observers append lines
// to a log vector owned by the test, which is compared with the expected lines. The observatory
// does not keep observers alive, so a test releases one by resetting its own pointer.
class FailedLoad : public platform::Error {
 public:
  std::string domain() const override { return "test"; }
  long code() const override { return 7; }
  std::string localizedDescription() const override { return "failed"; }
};

// Joins a list with the loading interface, so one source can send all four kinds of notification.
// The fixed loading state is logged as "loading1".
class LoadingNames : public ArrayDataSource<std::string>, public AsyncDataSource {
 public:
  bool isLoading() const override { return true; }
};

/// Writes every notification as "NAME:what" into a shared log.
class LoggingObserver : public DataSourceObserver {
 public:
  // The log is kept by reference and must outlive the observer, so tests declare it first.
  LoggingObserver(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  // Runs after the change has been logged, so the line is there even if the hook releases or adds
  // observers.
  std::function<void()> onChange;
  void dataSourceDidChange(AnyDataSource& source) override {
    log_.push_back(name_ + ":change" + std::to_string(source.count()));
    if (onChange) onChange();
  }
  void dataSourceDidChangeItemAt(AnyDataSource&, int item) override {
    log_.push_back(name_ + ":item" + std::to_string(item));
  }
  void dataSourceDidChangeLoadingState(AsyncDataSource& source) override {
    log_.push_back(name_ + ":loading" + (source.isLoading() ? "1" : "0"));
  }
  // The error must not be null, since its description is read for the log line.
  void dataSourceDidFailWith(AsyncDataSource&, const platform::ErrorPtr& error) override {
    log_.push_back(name_ + ":failed " + error->localizedDescription());
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Translates each entry into its observer's position in `order`, or "released" if the observer is
// gone. Addresses are compared without being followed, so `order` may hold pointers to released
// observers. One that is not listed gives the size of `order`.
std::vector<std::string> names(const DataSourceObservatory& observatory, const std::vector<const void*>& order) {
  std::vector<std::string> result;
  for (const auto& item : observatory.items()) {
    auto observer = item.observer.lock();
    result.push_back(observer ? std::to_string(std::find(order.begin(), order.end(), observer.get()) - order.begin())
                              : "released");
  }
  return result;
}

TEST(DataSourceObservatoryTest, FansOutInOrderTwiceForDoubleAddsAndSkipsReleased) {
  std::vector<std::string> log;
  LoadingNames source;
  auto a = std::make_shared<LoggingObserver>("a", log);
  auto b = std::make_shared<LoggingObserver>("b", log);
  source.observatory().addObserver(a);
  source.observatory().addObserver(b);
  // The second add makes a second entry after b, so each notification is logged as a, b, a.
  source.observatory().addObserver(a);

  source.setItems({"x", "y"});
  source.observatory().dataSourceDidChangeItemAt(source, 1);
  source.observatory().dataSourceDidChangeLoadingState(source);
  source.observatory().dataSourceDidFailWith(source, std::make_shared<FailedLoad>());
  EXPECT_EQ(log, (std::vector<std::string>{"a:change2", "b:change2", "a:change2", "a:item1", "b:item1", "a:item1",
                                           "a:loading1", "b:loading1", "a:loading1", "a:failed failed",
                                           "b:failed failed", "a:failed failed"}));

  log.clear();
  // Ends both entries of a, since they refer to the same object.
  a.reset();
  source.setItems({"x", "y"});
  EXPECT_EQ(log, (std::vector<std::string>{"b:change2"})) << "an equal list still reports; released a skipped";
  EXPECT_EQ(source.observatory().items().size(), 3u) << "released entries stay until the next add";
  b.reset();
  log.clear();
  source.setItems({});
  EXPECT_TRUE(log.empty());
}

TEST(DataSourceObservatoryTest, AddPrunesReleasedAndKeepsOrder) {
  std::vector<std::string> log;
  DataSourceObservatory observatory;
  auto first = std::make_shared<LoggingObserver>("1", log);
  auto second = std::make_shared<LoggingObserver>("2", log);
  auto third = std::make_shared<LoggingObserver>("3", log);
  auto fourth = std::make_shared<LoggingObserver>("4", log);
  // Collected before the second observer is released, because its pointer would be null
  // afterwards. All four objects exist by then, so a later one cannot reuse a released address.
  const std::vector<const void*> order{first.get(), second.get(), third.get(), fourth.get()};
  observatory.addObserver(first);
  observatory.addObserver(second);
  observatory.addObserver(third);
  second.reset();
  // This add drops the released entry. The numbers left are positions in `order`: 0, 2 and 3, with
  // 1 gone.
  observatory.addObserver(fourth);
  EXPECT_EQ(names(observatory, order), (std::vector<std::string>{"0", "2", "3"}));
}

TEST(DataSourceObservatoryTest, ObserversReleasedOrAddedDuringANotification) {
  std::vector<std::string> log;
  ArrayDataSource<std::string> source;
  auto first = std::make_shared<LoggingObserver>("first", log);
  auto second = std::make_shared<LoggingObserver>("second", log);
  auto late = std::make_shared<LoggingObserver>("late", log);
  source.observatory().addObserver(first);
  source.observatory().addObserver(second);
  // Runs in the middle of the fan-out, when the first observer is called. It releases an observer
  // whose turn has not come and adds a new one to the list being notified.
  first->onChange = [&] {
    second.reset();
    source.observatory().addObserver(late);
  };
  source.setItems({"x"});
  EXPECT_EQ(log, (std::vector<std::string>{"first:change1"})) << "released skipped; the new one waits";
  log.clear();
  // Without this the next change would add the late observer a second time.
  first->onChange = nullptr;
  source.setItems({"x"});
  EXPECT_EQ(log, (std::vector<std::string>{"first:change1", "late:change1"}));
}

TEST(DataSourceDeathTest, BaseCountIsAProgrammingError) {
  // Compiles without a count of its own because the base class supplies one, which ends the
  // program when called.
  class NoCount : public DataSource<int> {};
  NoCount source;
  EXPECT_DEATH((void)source.count(), "count must be overridden");
}

}  // namespace
}  // namespace brenvold
