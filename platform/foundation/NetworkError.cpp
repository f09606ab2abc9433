// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/NetworkError.h"

namespace platform {

NetworkError::NetworkError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

NetworkError NetworkError::recordsTooCostly(std::string detail) {
  NetworkError error(Kind::dataLengthExceedsMaximum, std::move(detail));
  error.costlyRecords_ = true;
  return error;
}

std::string NetworkError::localizedDescription() const {
  switch (kind_) {
    case Kind::cancelled:
      return "The request was cancelled.";
    case Kind::badURL:
      return "The URL is not valid.";
    case Kind::timedOut:
      return "The request timed out.";
    case Kind::unsupportedURL:
      return "The URL is not supported.";
    case Kind::cannotFindHost:
      return "A server with the specified hostname could not be found.";
    case Kind::cannotConnectToHost:
      return "Could not connect to the server.";
    case Kind::networkConnectionLost:
      return "The network connection was lost.";
    case Kind::tooManyRedirects:
      return "There were too many redirects.";
    case Kind::redirectRefused:
      return "The server redirected the request to another server; it was not sent there.";
    case Kind::badServerResponse:
      return "The server gave a response that could not be read.";
    case Kind::fileDoesNotExist:
      return "The requested file does not exist.";
    case Kind::dataLengthExceedsMaximum:
      if (costlyRecords_) return "The server's answer would take more than its size allows to read.";
      return "The server's answer is larger than the maximum allowed size.";
    case Kind::insecureHttpRefused:
      return "A plain http connection was refused: only https may be used for this server.";
    case Kind::secureConnectionFailed:
      return "A secure connection to the server could not be made (the certificate was not trusted).";
    case Kind::cannotCreateFile:
      return "The download file could not be created.";
    case Kind::unknown:
      break;
  }
  return "An unknown network error occurred.";
}

}  // namespace platform
