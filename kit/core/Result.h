// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>
#include <variant>

#include "kit/core/ApiError.h"

namespace brenvoldkit {

/// A success value or a failure (by default an ApiError), as completions receive them.
template <class T, class E = ApiError>
class Result {
 public:
  static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
  static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

  bool isSuccess() const { return v_.index() == 0; }
  explicit operator bool() const { return isSuccess(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const E& error() const { return std::get<1>(v_); }

 private:
  template <std::size_t I, class V>
  Result(std::in_place_index_t<I> index, V&& value) : v_(index, std::forward<V>(value)) {}

  std::variant<T, E> v_;
};

}  // namespace brenvoldkit
