// SPDX-License-Identifier: Apache-2.0
#pragma once

// Builds the tree of a parse from its events, in time and memory linear in the text. The events
// are the JSON library's SAX interface: its parser gives them for texts the fast parse refuses,
// and the walk of a JsonView gives the same (JsonView::toJson).
//
// An object's members are appended as they come; its repeated keys are found once, when it
// closes, and each keeps the place of its first occurrence and the value of its last, as the
// library's own reader keeps them. (The library's reader looks through every member before it to
// set a key, which makes an object of n keys cost n² comparisons.)

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/AnswerMeter.h"
#include "platform/foundation/JsonValueCoding.h"

namespace platform::json_detail {

class JsonTreeBuilder {
 public:
  /// `root` takes the parsed value. With a `meter`, the parse stops before a value once the meter
  /// has no more room (its verdict then refuses the tree).
  explicit JsonTreeBuilder(Json& root, AnswerMeter* meter = nullptr) : root_(root), meter_(meter) {}

  bool null() { return add(nullptr); }
  bool boolean(bool value) { return add(value); }
  bool number_integer(std::int64_t value) { return add(value); }
  bool number_unsigned(std::uint64_t value) { return add(value); }
  bool number_float(double value, const std::string& /*text*/) { return add(value); }
  bool string(std::string& value) { return add(std::move(value)); }
  bool binary(Json::binary_t& /*value*/) { return false; }  // never in JSON text
  /// `count` the members to come, or -1 when they are not known yet.
  bool start_object(std::size_t count);
  bool key(std::string& key) {
    auto& members = open_.back()->get_ref<Json::object_t&>();
    member_ = &members.emplace_back(std::move(key), nullptr).second;
    return true;
  }
  bool end_object();
  bool start_array(std::size_t count);
  bool end_array() {
    open_.pop_back();
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Exception& error) {
    error_ = withoutQuotedText(error.what());
    return false;
  }

  /// The parser's message when the text did not parse.
  const std::string& error() const { return error_; }

  /// A parser's message without the text it quotes ("; last read: '…'", a number "parsing '…'"):
  /// it may be any part of the answer, a secret too, and the message is logged.
  static std::string withoutQuotedText(std::string message) {
    const std::string_view number = " parsing '";
    if (const auto at = message.find(number); at != std::string::npos) {
      const auto end = message.find('\'', at + number.size());
      message.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    const std::string_view quote = "; last read: '";
    const auto at = message.find(quote);
    if (at == std::string::npos) return message;
    const auto expected = message.rfind("'; expected ");
    const auto end = expected != std::string::npos && expected >= at + quote.size() ? expected + 1 : message.size();
    return message.erase(at, end - at);
  }

 private:
  /// Puts a value where the parse stands: the root, the next element, or the member just keyed.
  template <class V>
  bool add(V&& value) {
    if (!hasRoom()) return false;
    placed(std::forward<V>(value));
    return true;
  }
  bool hasRoom() const { return meter_ == nullptr || meter_->hasRoom(0); }
  template <class V>
  Json& placed(V&& value) {
    if (open_.empty()) return root_ = Json(std::forward<V>(value));
    Json& parent = *open_.back();
    if (parent.is_array()) return parent.get_ref<Json::array_t&>().emplace_back(std::forward<V>(value));
    return *member_ = Json(std::forward<V>(value));
  }
  /// Resolves the repeated keys of an object that has closed.
  void resolveRepeatedKeys(Json::object_t& object);

  Json& root_;
  AnswerMeter* meter_;
  std::vector<Json*> open_;  ///< the containers being filled, innermost last
  Json* member_ = nullptr;   ///< the member whose key came last
  struct Slot {
    std::size_t hash;
    std::uint32_t place;
  };
  std::vector<Slot> slots_;  ///< scratch: an object's members' places, sorted to find repeated keys
  std::string error_;
};

}  // namespace platform::json_detail
