// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/URLConnection.h"

#include <algorithm>
#include <limits>

#include "app/support/StringHelpers.h"
#include "platform/foundation/OptionalText.h"

namespace brenvold {

/// The platform connection's delegate: does the wrapper's own work, then tells the wrapper's
/// delegate. It keeps the wrapper alive until the load ends.
class URLConnection::Events final : public platform::URLConnectionDelegate {
 public:
  // The strong reference keeps a running load alive even when the caller has dropped its own
  // pointer.
  explicit Events(std::shared_ptr<URLConnection> owner) : owner_(std::move(owner)) {}

  std::optional<platform::URLRequest> willSendRequest(platform::URLConnection&, platform::URLRequest request,
                                                      const platform::HTTPURLResponse& redirectResponse) override {
    // For a user who has left the redirect is answered with none, so no request goes to the new
    // address.
    if (userLeft()) return std::nullopt;
    auto& c = *owner_;
    if (!c.delegate_) return request;
    return c.delegate_->willSendRequest(c, std::move(request), redirectResponse);
  }
  void didReceiveResponse(platform::URLConnection&, const platform::HTTPURLResponse& response) override {
    if (userLeft()) return;
    auto& c = *owner_;
    // Stored before the check below, because `contentLength()` reads `response_`.
    c.response_ = response;
    // `contentLength()` is at least 0, so the unsigned cast cannot turn a negative length into a
    // huge one. A length equal to the bound passes: with a bound of 1000, 1000 goes on and 1001
    // fails. An absent length counts as 0 and passes here. Downloads skip the check.
    if (!c.filename_ && static_cast<std::uint64_t>(c.contentLength()) > c.maximumBytes_) {
      tooLarge();
      return;
    }
    if (c.delegate_) c.delegate_->didReceiveResponse(c, response);
  }
  void didReceiveData(platform::URLConnection&, const platform::Data& data) override {
    if (userLeft()) return;
    auto& c = *owner_;
    // Added up in 64 bits and held at the 32-bit maximum instead of wrapping: 2147483000 + 1000 is
    // stored as 2147483647.
    auto grown = static_cast<std::int64_t>(c.dataLength_) + static_cast<std::int64_t>(data.size());
    c.dataLength_ = static_cast<std::int32_t>(std::min<std::int64_t>(grown, std::numeric_limits<std::int32_t>::max()));
    if (!c.filename_) {
      if (!c.responseData_) {
        // Room for the announced body (within the bound), so that a large one is not copied as it grows.
        const auto most = static_cast<std::int64_t>(c.maximumBytes_);
        c.responseData_.emplace();
        // With a bound of 1000000, an announced 50000 reserves 50000 and an unannounced body 2048.
        // With a bound of 500 both limits are 500: the inner `min` keeps the lower limit from
        // passing the upper one, which `std::clamp` requires.
        c.responseData_->reserve(static_cast<std::size_t>(
            std::clamp<std::int64_t>(c.contentLength(), std::min<std::int64_t>(2048, most), most)));
      }
      c.responseData_->insert(c.responseData_->end(), data.begin(), data.end());
    }
    // Told after the append, so the delegate finds this piece already in `responseData()` and
    // `dataLength()`.
    if (c.delegate_) c.delegate_->didReceiveData(c, data);
  }
  void didFinishLoading(platform::URLConnection&) override {
    if (userLeft()) return;
    // Emptying `owner_` marks the load as ended for `userLeft()`, while the local pointer keeps
    // the wrapper alive through the delegate's call.
    auto owner = std::move(owner_);
    // Once the load has ended, the user's leaving has nothing more to cancel.
    owner->stopOnEnd_.reset();
    // Moved out first, so the wrapper no longer holds its delegate when the callback runs, and a
    // `cancel()` from inside the callback does not destroy the delegate under it.
    auto delegate = std::move(owner->delegate_);
    if (delegate) delegate->connectionDidFinishLoading(*owner);
  }
  void didFailWithError(platform::URLConnection&, const platform::NetworkError& error) override {
    if (userLeft()) return;
    auto owner = std::move(owner_);
    owner->stopOnEnd_.reset();
    // Kept before the delegate is told, so `error()` already answers inside the callback.
    owner->error_ = error;
    auto delegate = std::move(owner->delegate_);
    if (delegate) delegate->didFailWithError(*owner, *owner->error_);
  }

 private:
  /// The body announced passes the bound: the load fails before any of it comes. The cancel lets
  /// this object go; nothing of it is used after.
  void tooLarge() {
    // Owner and delegate are both taken out before `cancel()`, which resets `delegate_`; otherwise
    // nobody would be left to hear the failure.
    auto owner = std::move(owner_);
    auto delegate = std::move(owner->delegate_);
    owner->error_ = platform::NetworkError(platform::NetworkError::Kind::dataLengthExceedsMaximum,
                                           "more than " + std::to_string(owner->maximumBytes_) + " bytes");
    owner->cancel();
    if (delegate) delegate->didFailWithError(*owner, *owner->error_);
  }
  /// The user the request was made for has left (an event already on its way when the load was
  /// cancelled): it ends as if cancelled.
  bool userLeft() {
    // An empty `owner_` means the load has already ended, and the answer is true, so callers drop
    // the event. With an owner whose user is still current it is false and the event goes on. Only
    // an owner whose user has left reaches the cancel below.
    if (!owner_ || owner_->forUser_.current()) return !owner_;
    auto owner = std::move(owner_);
    owner->cancel();
    return true;
  }

  // Empty once the load has ended; callbacks must ask `userLeft()` before they use it.
  std::shared_ptr<URLConnection> owner_;
};

URLConnection::URLConnection(platform::URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate,
                             UserLifetime::Token forUser)
    : request_(std::move(request)), forUser_(std::move(forUser)), delegate_(std::move(delegate)) {}

URLConnection::~URLConnection() {
  if (connection_) connection_->cancel();
}

std::shared_ptr<URLConnection> URLConnection::create(platform::URLRequest request,
                                                     std::shared_ptr<URLConnectionDelegate> delegate,
                                                     UserLifetime::Token forUser, bool startImmediately) {
  // The connection must belong to a shared pointer before `start()`, which calls
  // `shared_from_this()`.
  std::shared_ptr<URLConnection> connection(
      new URLConnection(std::move(request), std::move(delegate), std::move(forUser)));
  if (startImmediately) connection->start();
  return connection;
}

std::shared_ptr<URLConnection> URLConnection::createDownload(platform::URLRequest request,
                                                             std::shared_ptr<URLConnectionDelegate> delegate,
                                                             std::string filename) {
  std::shared_ptr<URLConnection> connection(new URLConnection(std::move(request), std::move(delegate), {}));
  // Set before `start()`, which chooses download mode by whether there is a filename.
  connection->filename_ = std::move(filename);
  connection->start();
  return connection;
}

void URLConnection::start() {
  // `connection_` is not cleared when a load ends or is cancelled, so one object makes at most one
  // load.
  if (connection_) return;
  // Nothing is sent for a user who has left.
  if (!forUser_.current()) {
    delegate_.reset();
    return;
  }
  // Captured weakly: the wrapper holds this registration itself, and a strong pointer in it could
  // keep the wrapper alive.
  stopOnEnd_ = forUser_.stopOnEnd([weak = weak_from_this()] {
    if (auto connection = weak.lock()) connection->cancel();
  });
  auto events = std::make_shared<Events>(shared_from_this());
  if (filename_) {
    connection_ = platform::URLConnection::createDownload(request_, std::move(events), *filename_);
    return;
  }
  // Created without starting, so that the bound is set before any data can come.
  connection_ = platform::URLConnection::create(request_, std::move(events), false);
  connection_->setMaximumResponseBytes(maximumBytes_);
  connection_->start();
}

// The caller needs a shared pointer of its own across this call: cancelling the platform
// connection can release the one held by `Events`, and `delegate_` is still reset afterwards.
void URLConnection::cancel() {
  stopOnEnd_.reset();
  if (connection_) connection_->cancel();
  delegate_.reset();
}

platform::Data URLConnection::takeResponseData() {
  platform::Data data;
  if (responseData_) data.swap(*responseData_);
  responseData_.reset();
  // The cached text goes with the bytes, so `responseString()` gives none afterwards;
  // `dataLength()` keeps its count.
  responseString_.reset();
  return data;
}

std::optional<std::string> URLConnection::tmpFilename() const {
  if (!filename_) return std::nullopt;
  return *filename_ + ".tmp";
}

std::int64_t URLConnection::contentLength() const {
  if (!response_) return 0;
  return std::max<long long>(0, response_->expectedContentLength());
}

const std::optional<std::string>& URLConnection::responseString() {
  // The outer optional says whether the text was worked out, the inner one whether there is any.
  // An empty body is stored as an inner none.
  if (!responseString_) {
    if (!responseData_ || responseData_->empty()) {
      responseString_.emplace(std::nullopt);
    } else {
      std::string bytes = platform::stringFromData(*responseData_);
      // Each byte is a Latin-1 character, so the fallback gives text for any bytes.
      responseString_.emplace(isValidUtf8(bytes) ? std::move(bytes) : latin1ToUtf8(bytes));
    }
  }
  return *responseString_;
}

std::optional<std::string_view> URLConnection::responseText() {
  // A string already worked out is used again. Empty or non-UTF-8 bytes fall through to
  // `responseString()`, which makes and keeps the converted copy that the view needs.
  if (!responseString_ && responseData_) {
    const std::string_view bytes(reinterpret_cast<const char*>(responseData_->data()), responseData_->size());
    if (!bytes.empty() && isValidUtf8(bytes)) return bytes;
  }
  return platform::viewOf(responseString());
}

std::string latin1ToUtf8(std::string_view bytes) {
  std::string text;
  // No byte becomes more than two, so the text never has to grow.
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      // The top two bits go into the first byte and the low six into the second: 0xE9 becomes 0xC3
      // 0xA9.
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return text;
}

}  // namespace brenvold
