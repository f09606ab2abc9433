// SPDX-License-Identifier: Apache-2.0
#pragma once

// Decoders of answer bodies. A body is the bytes the session delivered, or no value when no body
// arrived; zero bytes are a body (that does not decode). A decoder that "throws" in the
// request operations' terms answers a `Decoded<T>`: the value or the error, which is an ApiError
// (noDataReceived, noResultReceived, brenvoldException) or the JsonCodingError that stopped
// decoding. None of them looks at the HTTP status.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/ApiError.h"
#include "kit/core/BrenvoldResponseWrapper.h"
#include "kit/core/BrenvoldResponseWrapperLegacy.h"
#include "kit/core/JsonCodingError.h"
#include "kit/core/Result.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NetworkError.h"

namespace brenvoldkit {

/// A body's bytes.
using BodyText = std::string_view;

using Body = std::optional<BodyText>;

/// The bytes the session delivered as a body (no value when none arrived).
inline Body bodyOf(const std::optional<platform::Data>& data) {
  if (!data) return std::nullopt;
  return BodyText(reinterpret_cast<const char*>(data->data()), data->size());
}

template <class T>
using Decoded = Result<T, platform::ErrorPtr>;

namespace decoding_detail {

template <class T>
Decoded<T> thrown(ApiError error) {
  return Decoded<T>::failure(std::make_shared<ApiError>(std::move(error)));
}

/// T read from the whole body. A body whose records would cost more than its size allows fails as
/// one beyond its bound does, in the transport (`dataLengthExceedsMaximum`), with words of its own;
/// why a body was refused goes to the log.
template <class T>
Decoded<T> decodeBody(BodyText body) {
  auto decoded = platform::decodeJsonText<T>(body, {.allowFragments = true});
  if (!decoded) {
    platform::Log::error("json", "An answer was refused: " + decoded.error().description());
    if (decoded.error().tooLarge) {
      return Decoded<T>::failure(
          std::make_shared<platform::NetworkError>(platform::NetworkError::recordsTooCostly(decoded.error().message)));
    }
    return Decoded<T>::failure(JsonCodingError::decoding(decoded.error()));
  }
  return Decoded<T>::success(std::move(decoded).value());
}

/// The transport's failure that a decoder gave for a body refused as too large, else none.
inline std::shared_ptr<const platform::NetworkError> transportFailure(const platform::ErrorPtr& error) {
  return std::dynamic_pointer_cast<const platform::NetworkError>(error);
}

}  // namespace decoding_detail

/// The envelope's results; an empty list for no body or an envelope without "results".
template <class T>
Decoded<std::vector<T>> deserializeResponseResults(Body data) {
  if (!data) return Decoded<std::vector<T>>::success({});
  auto wrapper = decoding_detail::decodeBody<BrenvoldResponseWrapper<T>>(*data);
  if (!wrapper) return Decoded<std::vector<T>>::failure(wrapper.error());
  return Decoded<std::vector<T>>::success(std::move(wrapper.value().results).value_or(std::vector<T>{}));
}

/// The first result. A known exception code in "errors" fails before the results are looked at.
template <class T>
Decoded<T> deserializeResponseResult(Body data) {
  if (!data) return decoding_detail::thrown<T>(ApiError::noDataReceived());
  auto wrapper = decoding_detail::decodeBody<BrenvoldResponseWrapper<T>>(*data);
  if (!wrapper) return Decoded<T>::failure(wrapper.error());
  if (const auto& errors = wrapper.value().errors) {
    for (const auto& [code, text] : *errors) {
      if (auto known = BrenvoldException::errorCodeFromRawValue(code)) {
        return decoding_detail::thrown<T>(ApiError::brenvoldException(*known));
      }
    }
  }
  auto& results = wrapper.value().results;
  if (!results || results->empty()) return decoding_detail::thrown<T>(ApiError::noResultReceived());
  return Decoded<T>::success(std::move(results->front()));
}

namespace decoding_detail {

/// What deserializeLegacyResponseResult reads of the older envelope (BrenvoldResponseWrapperLegacy's
/// rules), its results read as `Results`; the members it does not read make nothing.
template <class Results>
struct LegacyEnvelope {
  std::int64_t total = 0;
  std::string status;
  std::string message;
  Results results;

  template <class Self, class F>
  static void fields(Self& r, F&& f) {
    f("total", r.total);
    f("status", r.status);
    f("message", r.message);
    f("results", r.results);
  }
};

/// The older envelope whose results are trees made of the answer, counted by its reading's meter.
using LegacyResults = LegacyEnvelope<std::vector<platform::Json>>;

}  // namespace decoding_detail

/// For records that read themselves (`T::init(json)`): the first result of the older envelope, or
/// nullptr on any failure.
template <class T>
std::shared_ptr<T> deserializeLegacyResponseResult(Body data) {
  if (!data) return nullptr;
  auto envelope = platform::decodeJsonText<decoding_detail::LegacyResults>(*data);
  if (!envelope) return nullptr;
  const auto& results = envelope.value().results;
  if (results.empty()) return nullptr;
  for (const auto& result : results) {
    if (!result.is_object()) return nullptr;
  }
  return T::init(results.front());
}

/// The whole envelope, or deserializationError (carrying the decoder's error; none without body).
template <class T>
Result<BrenvoldResponseWrapper<T>> deserializeWrappedResponseResults(Body data) {
  using R = Result<BrenvoldResponseWrapper<T>>;
  if (!data) return R::failure(ApiError::deserializationError());
  auto wrapper = decoding_detail::decodeBody<BrenvoldResponseWrapper<T>>(*data);
  if (!wrapper) {
    const auto& error = wrapper.error();
    return R::failure(decoding_detail::transportFailure(error) ? ApiError::connectionError(error)
                                                               : ApiError::deserializationError(error));
  }
  return R::success(std::move(wrapper).value());
}

/// T read from the body itself, without an envelope.
template <class T>
Decoded<T> deserializeResponse(Body data) {
  if (!data) return decoding_detail::thrown<T>(ApiError::noDataReceived());
  return decoding_detail::decodeBody<T>(*data);
}

}  // namespace brenvoldkit
