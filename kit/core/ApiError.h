// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include "kit/core/BrenvoldException.h"
#include "platform/foundation/Error.h"

namespace brenvoldkit {

/// The failure of every completion of the newer requests. Callers tell failures apart by `kind()`
/// and look into the payload where they need to: `error()` for serializationError,
/// deserializationError and connectionError (possibly none), `path()` for invalidEndpoint,
/// `errorCode()` for brenvoldException.
class ApiError final : public platform::Error {
 public:
  enum class Kind {
    serializationError,
    deserializationError,
    invalidEndpoint,
    connectionError,
    updateWithoutUuid,
    noDataReceived,
    noResultReceived,
    brenvoldException,
  };

  static ApiError serializationError(platform::ErrorPtr error) {
    return ApiError(Kind::serializationError, std::move(error));
  }
  static ApiError deserializationError(platform::ErrorPtr error = nullptr) {
    return ApiError(Kind::deserializationError, std::move(error));
  }
  static ApiError invalidEndpoint(std::string path) {
    ApiError e(Kind::invalidEndpoint);
    e.path_ = std::move(path);
    return e;
  }
  static ApiError connectionError(platform::ErrorPtr error) {
    return ApiError(Kind::connectionError, std::move(error));
  }
  static ApiError updateWithoutUuid() { return ApiError(Kind::updateWithoutUuid); }
  static ApiError noDataReceived() { return ApiError(Kind::noDataReceived); }
  static ApiError noResultReceived() { return ApiError(Kind::noResultReceived); }
  static ApiError brenvoldException(BrenvoldException::ErrorCode code) {
    ApiError e(Kind::brenvoldException);
    e.errorCode_ = code;
    return e;
  }

  Kind kind() const { return kind_; }
  const platform::ErrorPtr& error() const { return error_; }
  const std::string& path() const { return path_; }
  std::optional<BrenvoldException::ErrorCode> errorCode() const { return errorCode_; }

  /// Same kind, path and error code; the carried error is not compared.
  friend bool operator==(const ApiError& a, const ApiError& b) {
    return a.kind_ == b.kind_ && a.path_ == b.path_ && a.errorCode_ == b.errorCode_;
  }

  std::string domain() const override { return "brenvoldkit.ApiError"; }
  long code() const override { return static_cast<long>(kind_); }
  std::string localizedDescription() const override;

 private:
  explicit ApiError(Kind kind, platform::ErrorPtr error = nullptr) : kind_(kind), error_(std::move(error)) {}

  Kind kind_;
  platform::ErrorPtr error_;
  std::string path_;
  std::optional<BrenvoldException::ErrorCode> errorCode_;
};

/// The kind of an ApiError that `error` holds, if it holds one.
std::optional<ApiError::Kind> apiErrorKind(const platform::ErrorPtr& error);

}  // namespace brenvoldkit
