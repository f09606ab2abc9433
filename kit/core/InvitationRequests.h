// SPDX-License-Identifier: Apache-2.0
#pragma once

// Checking and accepting an invitation, on the older request path. The user uuid travels as one
// percent-encoded path segment and the one-time password as one percent-encoded query value; the
// invitation's host must be https (plain http only for loopback). Nothing here is logged.

#include <memory>
#include <optional>
#include <string>

#include "kit/core/APIRequest.h"
#include "platform/foundation/Error.h"

namespace brenvoldkit {

struct BVInvitation {
  std::optional<std::string> oldPassword;
  std::optional<std::string> newPassword;
  std::optional<std::string> userName;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> email;

  /// The request body: "oldPassword", "newPassword", "givenName", "surname", "username", "email",
  /// in this order, absent values as null.
  platform::Json invitationDictionary() const;
};

class InviteRequestError final : public platform::Error {
 public:
  enum class Kind {
    invalidURL,
    noPassword,
    noUserUuid,
    noNewPassword,
    noGivenName,
    noSurname,
    noUsername,
    noEmail,
    invitationExpired,
    noHttpResponse,
    wrongHttpStatus,
    invalidPassword,
  };

  explicit InviteRequestError(Kind kind) : kind_(kind) {}
  static platform::ErrorPtr make(Kind kind) { return std::make_shared<InviteRequestError>(kind); }

  Kind kind() const { return kind_; }
  /// The main bundle's text for the case's key, else its English default.
  std::string errorDescription() const;

  std::string domain() const override { return "brenvoldkit.InviteRequestError"; }
  long code() const override { return static_cast<long>(kind_); }
  std::string localizedDescription() const override { return errorDescription(); }

  friend bool operator==(const InviteRequestError& a, const InviteRequestError& b) { return a.kind_ == b.kind_; }

 private:
  Kind kind_;
};

/// The kind of an InviteRequestError that `error` holds, if it holds one.
std::optional<InviteRequestError::Kind> inviteRequestErrorKind(const platform::ErrorPtr& error);

/// GET host + "/vizaz/security/rest/users/{uuid}/invitations?password={password}". Success only
/// on 200 with a JSON object; 404 is `invitationExpired`.
class InvitationGetRequest final : public APIRequest {
 public:
  InvitationGetRequest(std::string host, std::string userUUID, std::string password,
                       std::shared_ptr<APIRequestDelegate> delegate);

  std::string userUUID;

  Result<platform::URL, platform::ErrorPtr> getURL() const override;
  void handleResponse(const std::optional<platform::Data>& data,
                      const std::optional<platform::HTTPURLResponse>& response,
                      const platform::ErrorPtr& error) override;
  void parseResponse(const platform::Data& data);

 private:
  std::string password_;
};

/// PUT host + "/vizaz/security/rest/users/{uuid}/invitations" with the invitation's body.
/// Success only on a 2xx status with a JSON object; 422 is `invalidPassword` with the body's
/// "message".
class InvitationUpdateRequest final : public APIRequest {
 public:
  /// A body that cannot be written is reported to the delegate at once; the request is still made,
  /// but sending it does nothing (its outcome was told).
  static std::shared_ptr<InvitationUpdateRequest> create(const BVInvitation& invitation, std::string host,
                                                         std::string userUUID,
                                                         std::shared_ptr<APIRequestDelegate> delegate);

  std::string userUUID;

  Result<platform::URL, platform::ErrorPtr> getURL() const override;
  void handleResponse(const std::optional<platform::Data>& data,
                      const std::optional<platform::HTTPURLResponse>& response,
                      const platform::ErrorPtr& error) override;

 private:
  InvitationUpdateRequest() = default;
};

}  // namespace brenvoldkit
