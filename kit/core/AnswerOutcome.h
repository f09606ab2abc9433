// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a finished request means: one pure function from what the session delivered (data,
// response, error) to a value or an ApiError, and the shapes in which callers take it.
//
// The rules, in this order:
//  - a transport error is connectionError carrying it, whatever else arrived;
//  - the body (no value when none arrived) goes to the decoder; a decoder's failure is the
//    outcome (see DecoderFailure), and one that refused the body as too large is connectionError
//    as a transport error beyond the body's bound is;
//  - a decoded answer with HTTP status 400 or more is deserializationError carrying an
//    HTTPStatusError: an error status never completes as success;
//  - otherwise the decoded value.
// A decoder answers a Decoded<V> or a Result<V> (failures that are ApiErrors already), or, when it
// cannot fail (it answers nullptr or an empty list instead), the value itself.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "kit/core/ApiError.h"
#include "kit/core/HTTPStatusError.h"
#include "kit/core/ResponseDecoding.h"
#include "kit/core/Result.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URLSession.h"

namespace brenvoldkit {

/// How the failure of a decoder answering a Decoded<V> reaches the outcome.
enum class DecoderFailure {
  wrapped,   ///< as deserializationError carrying it
  passedOn,  ///< an ApiError as it is; anything else as deserializationError carrying it
};

namespace answer_detail {

template <class R>
struct ResultTraits {
  static constexpr bool isResult = false;
  using Value = R;
};
template <class V, class E>
struct ResultTraits<platform::Result<V, E>> {
  static constexpr bool isResult = true;
  using Value = V;
};

template <class Decode>
using DecodedBy = std::remove_cvref_t<std::invoke_result_t<Decode&, Body>>;

inline ApiError decoderFailure(const platform::ErrorPtr& error, DecoderFailure rule) {
  // A body refused as too large fails as one beyond its bound.
  if (decoding_detail::transportFailure(error)) return ApiError::connectionError(error);
  if (rule == DecoderFailure::passedOn) {
    if (auto api = std::dynamic_pointer_cast<const ApiError>(error)) return *api;
  }
  return ApiError::deserializationError(error);
}
inline ApiError decoderFailure(const ApiError& error, DecoderFailure) { return error; }

}  // namespace answer_detail

/// The value a decoder gives for a body.
template <class Decode>
using AnswerValue = typename answer_detail::ResultTraits<answer_detail::DecodedBy<Decode>>::Value;

template <class Decode>
Result<AnswerValue<Decode>> answerOutcome(const std::optional<platform::Data>& data,
                                          const std::optional<platform::HTTPURLResponse>& response,
                                          const std::optional<platform::NetworkError>& error, Decode&& decode,
                                          DecoderFailure rule = DecoderFailure::wrapped) {
  using Traits = answer_detail::ResultTraits<answer_detail::DecodedBy<Decode>>;
  using Outcome = Result<typename Traits::Value>;
  if (error) return Outcome::failure(ApiError::connectionError(std::make_shared<platform::NetworkError>(*error)));
  auto decoded = decode(bodyOf(data));
  if constexpr (Traits::isResult) {
    if (!decoded) return Outcome::failure(answer_detail::decoderFailure(decoded.error(), rule));
  }
  if (response && response->statusCode() >= 400) {
    return Outcome::failure(ApiError::deserializationError(std::make_shared<HTTPStatusError>(response->statusCode())));
  }
  if constexpr (Traits::isResult) {
    return Outcome::success(std::move(decoded).value());
  } else {
    return Outcome::success(std::move(decoded));
  }
}

/// A task's completion that decodes the answer with `decode` and gives the outcome to `deliver`.
template <class Decode, class Deliver>
platform::URLSession::CompletionHandler answering(Decode decode, Deliver deliver,
                                                  DecoderFailure rule = DecoderFailure::wrapped) {
  return [decode = std::move(decode), deliver = std::move(deliver), rule](
             std::optional<platform::Data> data, std::optional<platform::HTTPURLResponse> response,
             std::optional<platform::NetworkError> error) mutable {
    auto outcome = answerOutcome(data, response, error, decode, rule);
    // The body is let go before the caller goes on with what was read of it.
    data.reset();
    deliver(std::move(outcome));
  };
}

/// For callers that answer with an optional record or a plain list: a failure gives nullptr or an
/// empty list (the value type's empty value).
template <class Completion>
auto valueOrEmpty(Completion completion) {
  return [completion = std::move(completion)](auto outcome) {
    using Value = std::remove_cvref_t<decltype(outcome.value())>;
    completion(outcome ? std::move(outcome).value() : Value{});
  };
}

}  // namespace brenvoldkit
