// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/JsonCoding.h"

namespace brenvoldkit {

/// A command that the server delivers to a managed device and follows until it is carried out.
/// The client only carries the server's view of it; every field is optional.
struct Action {
  /// Unrecognised values decode as `unknown` ("unknown", lower case unlike the other texts).
  enum class State { new_, pending, pushSent, deliveredCancelable, delivered, executed, cancelled, error, unknown };
  /// Unrecognised values decode as `unknown` ("unknown", lower case unlike the other texts).
  enum class ActionType { addShortcut, refreshDeviceInfo, unknown };

  // Details that are present but have no type are not equal to absent details, since `Action`
  // holds this struct in an optional.
  struct Details {
    std::optional<std::string> type;

    friend bool operator==(const Details&, const Details&) = default;

    // `Self` is deduced, so one list of fields serves both a const record and one that is being
    // filled.
    template <class Self, class F>
    static void fields(Self& r, F&& f) {
      f("type", r.type);
    }
  };

  std::optional<std::string> comment;
  std::optional<std::string> createdBy;
  std::optional<std::string> createdByUuid;
  // Dates are kept as the plain integers received; nothing here converts them.
  std::optional<std::int64_t> creationDate;
  std::optional<std::int64_t> deliveredDate;
  std::optional<Details> details;
  std::optional<std::int64_t> errorCode;
  std::optional<std::string> errorMessage;
  std::optional<std::string> externalId;
  std::optional<bool> hidden;
  std::optional<std::int64_t> modificationDate;
  std::optional<std::string> modifiedBy;
  std::optional<std::int64_t> retryCount;
  // Empty and `State::unknown` differ: the first means that no state is set, the second that a
  // text was there but is not in the table below. The same holds for `type`.
  std::optional<State> state;
  std::optional<ActionType> type;
  std::optional<std::string> uuid;

  // Compares every member, so two actions with the same uuid but a different retry count are not
  // equal. Absent values equal only absent values.
  friend bool operator==(const Action&, const Action&) = default;

  // Pairs each JSON key with its member. A new member needs a line here as well: the comparison
  // above picks it up by itself, but this list does not, so it would take no part in coding.
  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("comment", r.comment);
    f("createdBy", r.createdBy);
    f("createdByUuid", r.createdByUuid);
    f("creationDate", r.creationDate);
    f("deliveredDate", r.deliveredDate);
    f("details", r.details);
    f("errorCode", r.errorCode);
    f("errorMessage", r.errorMessage);
    f("externalId", r.externalId);
    f("hidden", r.hidden);
    f("modificationDate", r.modificationDate);
    f("modifiedBy", r.modifiedBy);
    f("retryCount", r.retryCount);
    f("state", r.state);
    f("type", r.type);
    f("uuid", r.uuid);
  }
};

}  // namespace brenvoldkit

// The specialization has to stand outside `brenvoldkit`, after the complete enum and before any
// code that would instantiate the table for it.
template <>
struct platform::RawEnumTable<brenvoldkit::Action::State> {
  using E = brenvoldkit::Action::State;
  // The array takes its length from the entries, so a new state needs its own pair here and no
  // count to adjust. Mind the spelling: "DELIVERED_CANCELABLE" has one L where "CANCELLED" has
  // two.
  static constexpr std::array cases{
      std::pair{E::new_, std::string_view{"NEW"}},
      std::pair{E::pending, std::string_view{"PENDING"}},
      std::pair{E::pushSent, std::string_view{"PUSH_SENT"}},
      std::pair{E::deliveredCancelable, std::string_view{"DELIVERED_CANCELABLE"}},
      std::pair{E::delivered, std::string_view{"DELIVERED"}},
      std::pair{E::executed, std::string_view{"EXECUTED"}},
      std::pair{E::cancelled, std::string_view{"CANCELLED"}},
      std::pair{E::error, std::string_view{"ERROR"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // The enum has no room for the received text, so an unrecognised state cannot be given back in
  // its original wording.
  static constexpr E fallback = E::unknown;
};

template <>
struct platform::RawEnumTable<brenvoldkit::Action::ActionType> {
  using E = brenvoldkit::Action::ActionType;
  // These texts are the server's names for the commands; renaming an enumerator is harmless to the
  // JSON, changing a text is not.
  static constexpr std::array cases{
      std::pair{E::addShortcut, std::string_view{"ADD_SHORTCUT"}},
      std::pair{E::refreshDeviceInfo, std::string_view{"REFRESH_DEVICE_INFO"}},
      std::pair{E::unknown, std::string_view{"unknown"}},
  };
  // Lets a command type added on the server later decode as `unknown`, so the rest of the action
  // remains readable.
  static constexpr E fallback = E::unknown;
};
