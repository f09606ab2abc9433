// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/components/ProgrammingError.h"
#include "platform/foundation/Error.h"

namespace brenvold {

class DataSourceObservatory;
class AsyncDataSource;

/// An observable source of items.
class AnyDataSource {
 public:
  virtual ~AnyDataSource() = default;
  virtual DataSourceObservatory& observatory() = 0;
  virtual int count() const = 0;
};

class SelectableDataSource : public virtual AnyDataSource {
 public:
  virtual bool isSelected(int item) const = 0;
  /// Flips the item's selection and reports the change.
  virtual void toggleSelection(int item) = 0;
};

class AsyncDataSource : public virtual AnyDataSource {
 public:
  virtual bool isLoading() const = 0;
};

class SearchableDataSource : public virtual AnyDataSource {
 public:
  virtual std::optional<std::string> searchText() const = 0;
  virtual void setSearchText(std::optional<std::string> text) = 0;
};

/// Told of a source's changes, synchronously on the thread that changed it.
class DataSourceObserver {
 public:
  virtual ~DataSourceObserver() = default;
  /// The items changed as a whole.
  virtual void dataSourceDidChange(AnyDataSource& source) = 0;
  /// One item changed (its selection or its value).
  virtual void dataSourceDidChangeItemAt(AnyDataSource& source, int item) = 0;
  virtual void dataSourceDidChangeLoadingState(AsyncDataSource& source) = 0;
  virtual void dataSourceDidFailWith(AsyncDataSource& source, const platform::ErrorPtr& error) = 0;
};

/// Fans notifications out to weakly held observers in the order they were added. An observer added
/// twice hears everything twice; released observers are skipped and pruned on the next `add`.
class DataSourceObservatory : public DataSourceObserver {
 public:
  struct Item {
    std::weak_ptr<DataSourceObserver> observer;
  };

  const std::vector<Item>& items() const { return items_; }
  void addObserver(const std::shared_ptr<DataSourceObserver>& observer);

  void dataSourceDidChange(AnyDataSource& source) override;
  void dataSourceDidChangeItemAt(AnyDataSource& source, int item) override;
  void dataSourceDidChangeLoadingState(AsyncDataSource& source) override;
  void dataSourceDidFailWith(AsyncDataSource& source, const platform::ErrorPtr& error) override;

 private:
  template <class Notify>
  void fanOut(const Notify& notify);

  std::vector<Item> items_;
};

/// Base of item sources; subclasses give `count`.
template <class T>
class DataSource : public virtual AnyDataSource {
 public:
  using Element = T;

  DataSourceObservatory& observatory() override { return observatory_; }
  virtual const std::string& name() const { return name_; }
  virtual void setName(std::string name) { name_ = std::move(name); }
  int count() const override { programmingError("DataSource::count must be overridden"); }

 private:
  DataSourceObservatory observatory_;
  std::string name_;
};

/// Items in a list; every assignment reports a change, also of an equal list.
template <class T>
class ArrayDataSource : public DataSource<T> {
 public:
  explicit ArrayDataSource(std::vector<T> items = {}) : items_(std::move(items)) {}

  const std::vector<T>& items() const { return items_; }
  void setItems(std::vector<T> items) {
    items_ = std::move(items);
    this->observatory().dataSourceDidChange(*this);
  }
  int count() const override { return static_cast<int>(items_.size()); }

 private:
  std::vector<T> items_;
};

}  // namespace brenvold
