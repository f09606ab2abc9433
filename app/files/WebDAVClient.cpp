// SPDX-License-Identifier: Apache-2.0
#include "app/files/WebDAVClient.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/NetworkError.h"
#include "platform/security/Base64.h"

namespace brenvold {
namespace {

using platform::HttpTransport;
using platform::URLRequest;

// Asks a WebDAV server for its quota properties to learn whether a share's address can be reached
// with its credential. Each request is one Propfind observer, handed to the transport as a shared
// pointer: start sends it, didReceiveResponse keeps the status and the challenge, and didComplete
// turns them into the verdict. The first request carries no credential; a 401 that offers Basic
// makes a second observer take over the stop and the completion and send it. The body of the
// answer is ignored, so the verdict rests on the status or the transport's error.
constexpr std::string_view kQuotaRequest =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:quota-available-bytes/><D:quota-used-bytes/></D:prop></D:propfind>\n";

/// Whether one of the challenges of a WWW-Authenticate value is Basic.
bool offersBasic(std::string_view challenges) {
  // Splits at commas and compares the first five characters of each piece, ignoring case: in
  // Digest realm="a", Basic realm="b" the second piece matches once its leading space is dropped.
  // Further parameters of a challenge come by as pieces too and fail the comparison.
  std::size_t start = 0;
  while (start <= challenges.size()) {
    // Without a further comma, find gives npos, which min turns into the end of the text; start
    // then passes the size and the loop ends.
    auto end = std::min(challenges.find(',', start), challenges.size());
    auto part = challenges.substr(start, end - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    if (part.size() >= 5) {
      std::string scheme(part.substr(0, 5));
      std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
      // The name must end here or be followed by a space, so a longer scheme that merely begins
      // with these letters does not match.
      if (scheme == "basic" && (part.size() == 5 || part[5] == ' ')) return true;
    }
    start = end + 1;
  }
  return false;
}

/// One PROPFIND; answers a Basic challenge once with a second request carrying the credential.
class Propfind final : public platform::TransportObserver, public std::enable_shared_from_this<Propfind> {
 public:
  Propfind(platform::URL url, platform::URLCredential credential, std::shared_ptr<CheckStop> stop,
           WebDAVClient::Completion completion)
      : url_(std::move(url)),
        credential_(std::move(credential)),
        stop_(std::move(stop)),
        completion_(std::move(completion)) {}

  void start(bool authenticated) {
    authenticated_ = authenticated;
    status_ = 0;
    challenge_.reset();
    URLRequest request(url_, platform::URLRequestCachePolicy::reloadIgnoringLocalCacheData, WebDAVClient::kTimeout);
    request.setHttpMethod("PROPFIND");
    request.setValue("0", "Depth");
    request.setValue("text/xml; charset=\"utf-8\"", "Content-Type");
    if (authenticated) {
      // Bound to the share's own address: it never goes anywhere else.
      request.addOriginBoundHeaderField(
          {"Authorization", "Basic " + platform::security::base64Encode(credential_.user + ":" + credential_.password),
           url_});
    }
    platform::TransportLoad load{std::move(request)};
    load.body = platform::dataFromString(kQuotaRequest);
    load.maximumBodyBytes = WebDAVClient::kMaximumAnswerBytes;
    // Starting the load inside begin ties its id to the stop through the returned canceller. When
    // nothing was begun, no didComplete will come, so the completion has to be called here.
    const bool begun = stop_->begin([&] {
      const auto id = HttpTransport::shared().start(std::move(load), shared_from_this());
      return [id] { HttpTransport::shared().cancel(id); };
    });
    if (!begun) finish(false, std::make_shared<platform::NetworkError>(platform::NetworkError::Kind::cancelled));
  }

  void willRedirect(const URLRequest&, const platform::HTTPURLResponse&, RedirectDecision decide) override {
    decide(std::nullopt);  // the redirect's answer is the final one
  }

  void didReceiveResponse(platform::HTTPURLResponse response) override {
    status_ = response.statusCode();
    challenge_ = response.value("WWW-Authenticate");
  }

  void didReceiveData(const char*, std::size_t) override {}

  void didComplete(std::optional<platform::NetworkError> error) override {
    if (error) return finish(false, std::make_shared<platform::NetworkError>(*error));
    // authenticated_ limits this to one retry: a 401 to the second request falls through to
    // StatusError, as does a 401 without a Basic offer.
    if (status_ == 401 && !authenticated_ && challenge_ && offersBasic(*challenge_)) {
      // A new load of a fresh observer: this one is done once this call returns.
      auto again = std::make_shared<Propfind>(url_, credential_, stop_, std::move(completion_));
      again->start(true);
      return;
    }
    // For example, 207 is reachable, 301 is not and carries no error, and 404 is not and carries a
    // StatusError.
    if (status_ < 300) return finish(true, nullptr);
    if (status_ < 400) return finish(false, nullptr);
    finish(false, std::make_shared<WebDAVClient::StatusError>(status_));
  }

 private:
  void finish(bool reachable, platform::ErrorPtr error) {
    // Emptying the member before the call means a second finish finds nothing to run.
    if (auto completion = std::exchange(completion_, nullptr)) completion(reachable, std::move(error));
  }

  platform::URL url_;
  platform::URLCredential credential_;
  std::shared_ptr<CheckStop> stop_;
  WebDAVClient::Completion completion_;
  bool authenticated_ = false;
  int status_ = 0;
  std::optional<std::string> challenge_;
};

}  // namespace

std::string WebDAVClient::StatusError::localizedDescription() const {
  return "The server answered with HTTP status " + std::to_string(status_) + ".";
}

std::unique_ptr<WebDAVClient> WebDAVClient::create(platform::URL baseUrl, platform::URLCredential credential) {
  const auto& scheme = baseUrl.scheme();
  if (!scheme || (*scheme != "http" && *scheme != "https") || !baseUrl.host() || baseUrl.host()->empty()) {
    return nullptr;
  }
  // The constructor is private, so make_unique could not reach it.
  return std::unique_ptr<WebDAVClient>(new WebDAVClient(std::move(baseUrl), std::move(credential)));
}

void WebDAVClient::checkServerIsReachable(std::shared_ptr<CheckStop> stop, Completion completion) const {
  // The observer gets copies of the address and the credential, so this client may be destroyed
  // before the answer comes.
  std::make_shared<Propfind>(baseUrl_, credential_, std::move(stop), std::move(completion))->start(false);
}

std::string_view WebDAVClient::quotaRequestBody() { return kQuotaRequest; }

}  // namespace brenvold
