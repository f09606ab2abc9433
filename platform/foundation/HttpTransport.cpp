// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HttpTransport.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TransportSecurity.h"

namespace platform {
namespace {

constexpr int kMaxRedirects = 16;
/// Answers of the usual servers have up to about this many fields: room for them at once.
constexpr std::size_t kUsualResponseFields = 8;
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

NetworkError errorFor(CURLcode code, const char* detail) {
  using K = NetworkError::Kind;
  K kind = K::unknown;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      kind = K::timedOut;
      break;
    case CURLE_COULDNT_CONNECT:
      kind = K::cannotConnectToHost;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      kind = K::cannotFindHost;
      break;
    case CURLE_URL_MALFORMAT:
      kind = K::badURL;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      kind = K::unsupportedURL;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      kind = K::secureConnectionFailed;
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      kind = K::networkConnectionLost;
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      kind = K::badServerResponse;
      break;
    default:
      break;
  }
  std::string text = detail && *detail ? detail : curl_easy_strerror(code);
  return NetworkError(kind, text);
}

std::string withoutFragment(const URL& url) {
  const auto& text = url.absoluteString();
  return text.substr(0, text.find('#'));
}

struct Load;

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);
int onRequestGoesOut(void* user, char* remoteIp, char* localIp, int remotePort, int localPort);
curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address);

/// One easy handle with what it was last set to. A handle goes from load to load with its options
/// kept: only those that differ from the last load's are set again.
struct Handle {
  Handle() : easy(curl_easy_init()) { setFixedOptions(); }
  ~Handle() {
    curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  // The options every load has. The callbacks and libcurl's private pointer get the handle, which
  // knows its load.
  void setFixedOptions() {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &onRequestGoesOut);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  }

  /// Sets the CA file; a handle that had one and is to have none starts over from its defaults.
  void setCaFile(const std::optional<std::string>& file) {
    if (file == caFile) return;
    if (!file) {
      curl_easy_reset(easy);
      setFixedOptions();
      caFile.reset();
      timeoutMs = -1;
      noBody = false;
      isGet = true;
      customRequest.clear();
      if (headers) curl_slist_free_all(headers);
      headers = nullptr;
      headerLines.clear();
      return;
    }
    curl_easy_setopt(easy, CURLOPT_CAINFO, file->c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, kSystemCaPath);
    caFile = file;
  }

  void setTimeout(long milliseconds) {
    if (milliseconds == timeoutMs) return;
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds);
    timeoutMs = milliseconds;
  }

  void setMethod(std::string_view method, const std::optional<Data>& body) {
    const bool head = !body && method == "HEAD";
    if (noBody && !head) curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    std::string_view custom;
    bool get = false;
    if (body) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->empty() ? "" : reinterpret_cast<const char*>(body->data()));
      if (method != "POST") custom = method;
    } else if (head) {
      if (!noBody) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    } else {
      get = true;
      if (!isGet) curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      if (method != "GET") custom = method;
    }
    noBody = head;
    isGet = get;
    if (custom != customRequest) {
      customRequest = custom;
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, customRequest.empty() ? nullptr : customRequest.c_str());
    }
  }

  /// `lines`: "Name: value" each. The list is built again only when the lines differ.
  void setHeaderLines(std::vector<std::string>& lines) {
    if (lines == headerLines) return;  // also no lines and no list
    if (headers) curl_slist_free_all(headers);
    headers = nullptr;
    for (const auto& line : lines) headers = curl_slist_append(headers, line.c_str());
    headerLines.swap(lines);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }

  CURL* easy;
  std::array<char, CURL_ERROR_SIZE> errorBuffer{};
  Load* load = nullptr;  // the load the handle runs now
  /// libcurl went to send a request again on this handle. It counts that over all the handle's
  /// transfers and fails the sixth time, whichever transfer it is: such a handle is not used again.
  bool retried = false;

  // What was last set (the options that change from load to load).
  std::optional<std::string> caFile;
  long timeoutMs = -1;
  bool noBody = false;
  bool isGet = true;  // a new or reset handle sends GET
  std::string customRequest;
  std::vector<std::string> headerLines;
  curl_slist* headers = nullptr;
};

struct Load {
  explicit Load(TransportLoad&& l) : load(std::move(l)) {}

  HttpTransport::LoadId id = 0;
  std::size_t slot = 0;  // its place in the engine's list of loads
  TransportLoad load;
  /// The first hop's origin, taken at the first redirect (before its request is replaced).
  std::string originalOrigin;
  std::shared_ptr<TransportObserver> observer;
  std::unique_ptr<Handle> handle;
  bool inMulti = false;
  int redirects = 0;
  /// The store's cookies for the first hop, taken when the load started: what the caller's store
  /// held then is sent, also when the caller clears it at once (a logout does).
  std::optional<std::string> startCookies;
  /// This hop's request went out; libcurl was stopped from sending it again (onRequestGoesOut).
  bool sent = false;
  bool resendStopped = false;

  // The answer of the current hop.
  int status = 0;
  HTTPHeaderFields responseHeaders;
  std::vector<std::string> setCookies;
  bool headComplete = false;
  bool holdsRedirect = false;  // the answer is a redirect: its body is kept, not delivered
  Data redirectBody;
  std::uint64_t bodyBytes = 0;
  /// The bound of this hop's body: the load's and the request's, the error bound once the status
  /// is 400 or more.
  std::uint64_t maximumBodyBytes = 0;
  bool tooLarge = false;

  HTTPURLResponse response() const { return HTTPURLResponse(load.request.url(), status, responseHeaders); }
  /// The final answer's head, its fields moved out (nothing reads them after it is delivered).
  HTTPURLResponse takeResponse() { return HTTPURLResponse(load.request.url(), status, std::move(responseHeaders)); }
};

/// The bound of a hop's body, by its status (0 before the status line).
std::uint64_t bodyBound(const Load& l) {
  std::uint64_t bound = l.load.maximumBodyBytes;
  const auto& request = l.load.request;
  if (auto own = request.maximumResponseBytes()) bound = std::min(bound, *own);
  if (l.status >= 400) {
    if (auto own = request.maximumErrorResponseBytes()) bound = std::min(bound, *own);
  }
  return bound;
}

/// False when the head announces a body beyond the hop's bound: the load fails as too large before
/// any of it comes.
bool onHeadComplete(Load& l) {
  if (l.headComplete) return true;
  l.headComplete = true;
  l.maximumBodyBytes = bodyBound(l);
  const bool bodyFollows = HttpTransport::answerHasBody(l.load.request.httpMethod(), l.status);
  if (auto length = l.responseHeaders.value("Content-Length"); length && bodyFollows) {
    std::uint64_t announced = 0;
    const auto [end, error] = std::from_chars(length->data(), length->data() + length->size(), announced);
    if ((error == std::errc() && end == length->data() + length->size() && announced > l.maximumBodyBytes) ||
        error == std::errc::result_out_of_range) {
      l.tooLarge = true;
      return false;
    }
  }
  if (l.load.cookies && !l.setCookies.empty()) {
    l.load.cookies->setCookiesFromResponse(l.setCookies, l.load.request.url());
  }
  if (isRedirectStatus(l.status) && l.responseHeaders.contains("Location")) {
    l.holdsRedirect = true;
  } else {
    l.observer->didReceiveResponse(l.takeResponse());
  }
  return true;
}

/// The load of the handle that libcurl calls back for.
Load& loadOf(void* handle) { return *static_cast<Handle*>(handle)->load; }

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& l = loadOf(user);
  std::size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    l.status = 0;
    l.responseHeaders = {};
    l.responseHeaders.reserve(kUsualResponseFields);
    l.setCookies.clear();
    l.headComplete = false;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      auto code = line.substr(space + 1, 3);
      if (std::from_chars(code.data(), code.data() + code.size(), l.status).ec != std::errc()) l.status = 0;
    }
  } else if (line.empty()) {
    if (l.status >= 100 && l.status < 200) return length;  // an interim answer; the real one follows
    if (!onHeadComplete(l)) return 0;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    auto name = line.substr(0, colon);
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (HTTPHeaderFields::namesEqual(name, "Set-Cookie")) l.setCookies.emplace_back(value);
    l.responseHeaders.addValue(std::string(value), name);
  }
  return length;
}

/// A request of these methods may be sent again to the same effect (RFC 9110; PROPFIND, a share's
/// listing, by RFC 4918).
bool isIdempotent(std::string_view method) {
  return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE" || method == "PUT" ||
         method == "DELETE" || method == "PROPFIND";
}

/// libcurl sends a request again by itself (over another kept connection or a new one) when the
/// kept connection it went out on closed before any answer. The server may have carried it out all
/// the same: a request that is not idempotent goes out once, and its load fails as the connection
/// did. That has a cost, and the user pays it: a server that ends an idle kept connection just as
/// the request goes out (its idle timeout, in the same millisecond) never got the request, and the
/// user's action fails where a second sending would have done it (a few in a hundred actions sent
/// right at the server's idle timeout; none reached a server twice). So does one whose HTTP/2
/// stream the server refused, which it never processed. A browser makes the other choice and may
/// carry an action out twice; here it is never done twice. Opening a new connection for each such
/// request instead, on which libcurl never retries, would cost a connect each. A second sending
/// that would need a new connection is refused before it is opened (onOpenSocket).
bool mayGoOutAgain(Handle& h) {
  h.retried = true;
  if (isIdempotent(h.load->load.request.httpMethod())) return true;
  h.load->resendStopped = true;
  return false;
}

int onRequestGoesOut(void* user, char*, char*, int, int) {
  auto& h = *static_cast<Handle*>(user);
  Load& l = *h.load;
  if (!l.sent) {
    l.sent = true;
    return CURL_PREREQFUNC_OK;
  }
  return mayGoOutAgain(h) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

/// Opens a connection's socket as libcurl would; after the hop's request went out, only for a
/// request that may go out again.
curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto& h = *static_cast<Handle*>(user);
  if (h.load->sent && !mayGoOutAgain(h)) return CURL_SOCKET_BAD;
  return ::socket(address->family, address->socktype, address->protocol);
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& l = loadOf(user);
  std::size_t length = size * count;
  if (!onHeadComplete(l)) return CURL_WRITEFUNC_ERROR;
  l.bodyBytes += length;
  if (l.bodyBytes > l.maximumBodyBytes) {
    l.tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (l.holdsRedirect) {
    appendBytes(l.redirectBody, data, length);
  } else {
    l.observer->didReceiveData(data, length);
  }
  return length;
}

/// A redirect never takes a body to another origin than the one first asked (a password sent to
/// the server the user chose must not reach one its answer names).
std::optional<NetworkError> bodyLeavesOrigin(const Load& l, const URLRequest& next) {
  const auto& body = next.httpBody();
  if (!body || body->empty() || next.url().origin() == l.originalOrigin) return std::nullopt;
  return NetworkError(NetworkError::Kind::redirectRefused, "with a body to " + next.url().origin());
}

/// A curl multi handle with its loads, driven by one thread at a time: the transport's worker, or
/// the main run loop while it waits. Loads, decisions and cancels come in from any thread through
/// queues; `wakeDriver` tells the driving thread that something came.
class Engine {
 public:
  Engine(std::atomic<std::size_t>& active, std::function<void()> wakeDriver)
      : active_(active), wakeDriver_(std::move(wakeDriver)) {
    multi_ = curl_multi_init();
    // Without this the cache is sized by the handles in the multi handle, and shrinks as finished
    // loads leave it: under many loads at once, connections were closed only to be opened again.
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, HttpTransport::kMaxIdleConnections);
  }

  // --- any thread ----------------------------------------------------------------------------

  void submit(std::unique_ptr<Load> load) {
    {
      std::lock_guard lock(mutex_);
      starts_.push_back(std::move(load));
      queued_.store(true, std::memory_order_release);
    }
    wakeDriver_();
  }

  void submitDecision(HttpTransport::LoadId id, std::optional<URLRequest> request) {
    {
      std::lock_guard lock(mutex_);
      decisions_.push_back({id, std::move(request)});
      queued_.store(true, std::memory_order_release);
    }
    wakeDriver_();
  }

  void submitCancel(HttpTransport::LoadId id, std::shared_ptr<std::promise<void>> done) {
    {
      std::lock_guard lock(mutex_);
      cancels_.push_back({id, std::move(done)});
      queued_.store(true, std::memory_order_release);
    }
    wakeDriver_();
  }

  /// Ends the current or the next `wait` at once.
  void interruptWait() { curl_multi_wakeup(multi_); }

  // --- the driving thread --------------------------------------------------------------------

  /// Takes what came in and moves the transfers on, without waiting. True when a load ended.
  bool step() {
    if (stepping_) return false;  // an observer that drives its own loop from a callback
    stepping_ = true;
    takeQueued();
    bool answered = false;
    stepWanted_ = false;
    justSent_ = false;
    if (!loads_.empty()) {
      curl_multi_perform(multi_, &running_);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Handle* handle = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&handle));
        if (handle && handle->load) finished(*handle->load, msg->data.result);
        answered = true;
      }
    }
    stepping_ = false;
    return answered;
  }

  /// Starts `load`. When it is the only load, its request leaves now (on a kept connection) or its
  /// connection is opened, as it would on a thread of its own. Beside other loads it leaves with
  /// the next step, which the loop takes before it waits: libcurl's step goes through every
  /// transfer and polls its socket, so the loads that the loop's tasks start one after another (an
  /// answer's follow-ups, a screen's icons) go out together in one step rather than one step each.
  /// Completions wait for the next step, so that no observer hears one inside its own call to
  /// start. Gives the load back while a step runs. The caller has applied the transport rules to
  /// the load's URL.
  std::unique_ptr<Load> startNow(std::unique_ptr<Load> load) {
    if (stepping_) return load;
    stepping_ = true;
    takeQueued();  // what came before it goes first
    startHop(add(std::move(load)), /*checked=*/true);
    if (loads_.size() == 1) {
      curl_multi_perform(multi_, &running_);
      // An answer that was there at once (a near server) ended the transfer within this perform:
      // its completion is for the step before the wait, which would not see it.
      if (running_ == 0) stepWanted_ = true;
      justSent_ = true;
    } else {
      stepWanted_ = true;
    }
    stepping_ = false;
    return nullptr;
  }

  /// The step at the start of a pass of the loop. Right after `startNow` sent its only load it is
  /// the step before a wait instead (only when wanted): nothing else runs, and what the answer
  /// brings shows in the loop's wait, which sees a socket that is ready at once. Only that one step
  /// is left out: a loop that never waits still moves its loads on.
  void stepAtStartOfPass() {
    if (std::exchange(justSent_, false)) {
      stepIfWanted();
    } else {
      step();
    }
  }

  /// A step only when the loop's tasks started loads since the last one (queued, or left for the
  /// step by `startNow`) or `startNow` saw one end: the loop is about to wait, and its wait sees
  /// only what comes on the sockets.
  void stepIfWanted() {
    if (stepWanted_ || queued_.load(std::memory_order_acquire)) step();
  }

  /// Cancels at once (the observer hears it before this returns) unless a step is running or the
  /// load has not been taken in yet.
  void cancelNow(HttpTransport::LoadId id) {
    Load* load = find(id);
    if (stepping_ || !load) {
      submitCancel(id, nullptr);  // after the load's start, if that is still queued
      return;
    }
    complete(*load, NetworkError(NetworkError::Kind::cancelled));
  }

  /// Waits at most `timeout` for socket events or `interruptWait`.
  void wait(std::chrono::milliseconds timeout) {
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<std::int64_t>(timeout.count(), INT32_MAX)), nullptr);
  }

  bool hasLoads() const { return !loads_.empty(); }
  int running() const { return running_; }

 private:
  struct Decision {
    HttpTransport::LoadId id;
    std::optional<URLRequest> request;
  };
  struct Cancel {
    HttpTransport::LoadId id;
    std::shared_ptr<std::promise<void>> done;
  };

  void takeQueued() {
    if (!queued_.load(std::memory_order_acquire)) return;  // the usual case: no lock taken
    std::vector<std::unique_ptr<Load>> starts;
    std::vector<Decision> decisions;
    std::vector<Cancel> cancels;
    {
      std::lock_guard lock(mutex_);
      queued_.store(false, std::memory_order_relaxed);
      starts.swap(starts_);
      decisions.swap(decisions_);
      cancels.swap(cancels_);
    }
    for (auto& load : starts) startHop(add(std::move(load)));
    for (auto& decision : decisions) decide(decision);
    for (auto& cancel : cancels) {
      if (Load* load = find(cancel.id)) complete(*load, NetworkError(NetworkError::Kind::cancelled));
      if (cancel.done) cancel.done->set_value();
    }
  }

  Load& add(std::unique_ptr<Load> load) {
    load->slot = loads_.size();
    return *loads_.emplace_back(std::move(load));
  }

  /// The running load `id`; a search, for cancels and redirect decisions only.
  Load* find(HttpTransport::LoadId id) const {
    auto it = std::find_if(loads_.begin(), loads_.end(), [id](const auto& load) { return load->id == id; });
    return it == loads_.end() ? nullptr : it->get();
  }

  /// Destroys `l`: the last load takes its place.
  void remove(Load& l) {
    const std::size_t slot = l.slot;
    loads_.back()->slot = slot;
    std::swap(loads_[slot], loads_.back());
    loads_.pop_back();
  }

  // --- one hop -------------------------------------------------------------------------------

  /// `checked`: the transport rules were applied to this hop's URL already.
  void startHop(Load& l, bool checked = false) {
    if (auto refusal = checked ? std::nullopt : TransportSecurity::check(l.load.request.url())) {
      complete(l, *refusal);
      return;
    }
    if (l.redirects > 0 && l.load.request.url().origin() != l.originalOrigin) {
      HTTPHeaderFields kept;
      for (const auto& [name, value] : l.load.request.allHTTPHeaderFields().fields()) {
        if (!HttpTransport::isCredentialField(name)) kept.setValue(value, name);
      }
      l.load.request.setAllHTTPHeaderFields(std::move(kept));
      HTTPHeaderFields keptExtra;
      for (const auto& [name, value] : l.load.additionalHeaders.fields()) {
        if (!HttpTransport::isCredentialField(name)) keptExtra.setValue(value, name);
      }
      l.load.additionalHeaders = std::move(keptExtra);
    }
    l.status = 0;
    l.responseHeaders = {};
    l.setCookies.clear();
    l.headComplete = l.holdsRedirect = false;
    l.sent = false;
    l.redirectBody.clear();
    l.bodyBytes = 0;
    l.tooLarge = false;
    if (!l.handle) {
      if (!idle_.empty()) {
        l.handle = std::move(idle_.back());
        idle_.pop_back();
      } else {
        l.handle = std::make_unique<Handle>();
      }
    }
    configure(l);
    curl_multi_add_handle(multi_, l.handle->easy);
    l.inMulti = true;
  }

  void configure(Load& l) {
    Handle& h = *l.handle;
    CURL* e = h.easy;
    const URLRequest& request = l.load.request;
    h.setCaFile(l.load.caFile ? l.load.caFile : TransportSecurity::caFile());  // first: it may start over
    h.errorBuffer[0] = 0;
    // libcurl keeps a copy of the text.
    if (const std::string& text = request.url().absoluteString(); text.find('#') == std::string::npos) {
      curl_easy_setopt(e, CURLOPT_URL, text.c_str());
    } else {
      curl_easy_setopt(e, CURLOPT_URL, withoutFragment(request.url()).c_str());
    }
    h.load = &l;
    h.setTimeout(std::max<long>(1, static_cast<long>(request.timeoutInterval().count() * 1000.0)));
    h.setMethod(request.httpMethod(), l.load.body);

    HTTPHeaderFields fields = l.load.additionalHeaders;
    for (const auto& [name, value] : request.allHTTPHeaderFields().fields()) fields.setValue(value, name);
    // Checked against this hop's URL: a hop to another origin or path gets none of them.
    const OriginBoundHeaderFields& fromSession = l.load.originBoundHeaderFields;
    for (const auto* bound : {&fromSession, &request.originBoundHeaderFields()}) {
      for (const auto& field : *bound) {
        if (field.appliesTo(request.url())) fields.setValue(field.value, field.name);
      }
    }
    if (l.load.cookies && !fields.contains("Cookie")) {
      auto cookie = l.redirects == 0 ? l.startCookies : l.load.cookies->cookieHeader(request.url());
      if (cookie) fields.setValue(*cookie, "Cookie");
    }
    // libcurl adds "Expect: 100-continue" to larger bodies; an empty "Expect:" line removes it
    // without sending the field.
    const bool dropExpect = l.load.body && !fields.contains("Expect");
    std::vector<std::string> lines;
    lines.reserve(fields.fields().size() + (dropExpect ? 1 : 0));
    for (const auto& [name, value] : fields.fields()) lines.push_back(value.empty() ? name + ";" : name + ": " + value);
    if (dropExpect) lines.emplace_back("Expect:");
    h.setHeaderLines(lines);
  }

  void completeTooLarge(Load& l) {
    complete(l, NetworkError(NetworkError::Kind::dataLengthExceedsMaximum,
                             "more than " + std::to_string(l.maximumBodyBytes) + " bytes"));
  }

  void finished(Load& l, CURLcode result) {
    if (l.tooLarge) return completeTooLarge(l);
    if (result != CURLE_OK) {
      complete(l,
               l.resendStopped ? errorFor(CURLE_GOT_NOTHING, nullptr) : errorFor(result, l.handle->errorBuffer.data()));
      return;
    }
    if (!l.headComplete) {
      if (l.status == 0) {
        complete(l, NetworkError(NetworkError::Kind::badServerResponse));
        return;
      }
      if (!onHeadComplete(l)) return completeTooLarge(l);
    }
    if (!l.holdsRedirect) {
      complete(l, std::nullopt);
      return;
    }
    if (l.redirects == 0) l.originalOrigin = l.load.request.url().origin();
    auto proposed = redirectRequest(l);
    if (!proposed) {
      deliverRedirectAnswer(l);
      return;
    }
    if (++l.redirects > kMaxRedirects) {
      complete(l, NetworkError(NetworkError::Kind::tooManyRedirects));
      return;
    }
    removeFromMulti(l);
    auto id = l.id;
    l.observer->willRedirect(*proposed, l.response(),
                             [this, id](std::optional<URLRequest> request) { submitDecision(id, std::move(request)); });
  }

  std::optional<URLRequest> redirectRequest(const Load& l) {
    auto location = l.responseHeaders.value("Location");
    CURLU* u = curl_url();
    std::optional<URL> target;
    if (curl_url_set(u, CURLUPART_URL, withoutFragment(l.load.request.url()).c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location->c_str(), 0) == CURLUE_OK) {
      char* text = nullptr;
      if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) {
        target = URL::fromString(text);
        curl_free(text);
      }
    }
    curl_url_cleanup(u);
    if (!target) return std::nullopt;
    URLRequest next = l.load.request;
    next.setUrl(*target);
    const std::string method = next.httpMethod();
    bool toGet = (l.status == 303 && method != "HEAD") || ((l.status == 301 || l.status == 302) && method == "POST");
    if (toGet) {
      next.setHttpMethod("GET");
      next.setHttpBody(std::nullopt);
      next.setValue(std::nullopt, "Content-Type");
    } else {
      next.setHttpBody(l.load.body);
    }
    if (target->origin() != l.originalOrigin) {
      for (const char* field : {"Authorization", "Cookie"}) next.setValue(std::nullopt, field);
    }
    return next;
  }

  void decide(Decision& decision) {
    Load* found = find(decision.id);
    if (!found) return;
    Load& l = *found;
    if (!decision.request) {
      deliverRedirectAnswer(l);
      return;
    }
    // Checked on what the observer chose to follow: one that keeps the redirect's answer gets it.
    if (auto refusal = bodyLeavesOrigin(l, *decision.request)) {
      complete(l, *refusal);
      return;
    }
    l.load.body = decision.request->httpBody();
    l.load.request = std::move(*decision.request);
    startHop(l);
  }

  void deliverRedirectAnswer(Load& l) {
    l.holdsRedirect = false;
    l.observer->didReceiveResponse(l.takeResponse());
    if (!l.redirectBody.empty()) {
      l.observer->didReceiveData(reinterpret_cast<const char*>(l.redirectBody.data()), l.redirectBody.size());
    }
    complete(l, std::nullopt);
  }

  void removeFromMulti(Load& l) {
    if (l.inMulti) {
      curl_multi_remove_handle(multi_, l.handle->easy);
      l.inMulti = false;
    }
  }

  void complete(Load& l, std::optional<NetworkError> error) {
    removeFromMulti(l);
    if (l.handle && !l.handle->retried) {
      l.handle->load = nullptr;
      idle_.push_back(std::move(l.handle));
    }
    auto observer = std::move(l.observer);
    remove(l);  // `l` is gone from here on
    observer->didComplete(std::move(error));
    active_.fetch_sub(1);
  }

  std::atomic<std::size_t>& active_;
  std::function<void()> wakeDriver_;
  CURLM* multi_ = nullptr;

  std::mutex mutex_;
  std::vector<std::unique_ptr<Load>> starts_;
  std::vector<Decision> decisions_;
  std::vector<Cancel> cancels_;
  /// Set with the mutex held when something is queued; the driving thread looks at it before it
  /// takes the mutex (a queue that misses it is followed by `wakeDriver`, and the next step sees it).
  std::atomic<bool> queued_{false};

  // The driving thread only.
  // The loads in no order; each knows its place, so that one leaves the list without a search.
  std::vector<std::unique_ptr<Load>> loads_;
  std::vector<std::unique_ptr<Handle>> idle_;
  int running_ = 0;
  bool stepping_ = false;
  bool stepWanted_ = false;  // set by `startNow`: loads that wait for the next step, or one that ended
  bool justSent_ = false;    // set by `startNow`: it sent its only load, and no step ran since
};

/// The worker thread's loop over its engine.
class Worker {
 public:
  explicit Worker(std::atomic<std::size_t>& active) : engine_(active, [this] { wake(); }) {
    thread_ = std::thread([this] { run(); });
    threadId_ = thread_.get_id();
    thread_.detach();  // lives as long as the process
  }

  Engine& engine() { return engine_; }
  bool isCurrent() const { return std::this_thread::get_id() == threadId_; }
  void setIdleSpin(std::chrono::microseconds spin) { idleSpinMicroseconds_.store(spin.count()); }

 private:
  void wake() {
    pending_.store(true);
    if (polling_.load()) engine_.interruptWait();
  }

  void run() {
    for (;;) {
      pending_.store(false);
      if (engine_.step() && engine_.running() == 0) spinWhileIdle();
      polling_.store(true);
      if (!pending_.load()) engine_.wait(std::chrono::milliseconds(1000));
      polling_.store(false);
    }
  }

  void spinWhileIdle() {
    const auto spin = std::chrono::microseconds(idleSpinMicroseconds_.load(std::memory_order_relaxed));
    if (spin.count() <= 0) return;
    const auto until = std::chrono::steady_clock::now() + spin;
    while (!pending_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  Engine engine_;
  // `pending_`: something was queued since the worker last looked. `polling_`: the worker sleeps,
  // or is about to sleep, in curl_multi_poll. Each side stores its flag, then reads the other's
  // (both sequentially consistent), so a queued item is either seen or followed by a wake-up.
  std::atomic<bool> pending_{false};
  std::atomic<bool> polling_{false};
  std::atomic<std::int64_t> idleSpinMicroseconds_{HttpTransport::kDefaultIdleSpin.count()};
  std::thread thread_;
  std::thread::id threadId_;
};

/// The engine of the loads on the main run loop: the loop moves them on whenever it runs what is
/// due, and waits on their sockets while it has nothing else to do.
class MainLoopSource final : public RunLoop::WaitSource {
 public:
  explicit MainLoopSource(std::atomic<std::size_t>& active) : engine_(active, [] { RunLoop::main().wakeUp(); }) {}

  Engine& engine() { return engine_; }

  void dispatch() override { engine_.stepAtStartOfPass(); }
  void prepareToWait() override { engine_.stepIfWanted(); }
  bool isActive() const override { return engine_.hasLoads(); }
  void wait(std::chrono::milliseconds timeout) override { engine_.wait(timeout); }
  void wake() override { engine_.interruptWait(); }

 private:
  Engine engine_;
};

}  // namespace

bool HttpTransport::isCredentialField(std::string_view name) {
  return HTTPHeaderFields::namesEqual(name, "Authorization") || HTTPHeaderFields::namesEqual(name, "Cookie");
}

bool HttpTransport::answerHasBody(std::string_view method, int status) {
  return status != 204 && status != 304 && method != "HEAD";
}

struct HttpTransport::Impl {
  Impl() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  // A load's id tells its engine: odd on the main loop, even on the worker.
  static bool onMainLoop(LoadId id) { return (id & 1) != 0; }

  Worker& worker() {
    std::call_once(workerOnce, [this] { workerSlot = new Worker(active); });  // never destroyed
    return *workerSlot;
  }

  MainLoopSource& mainLoop() {
    std::call_once(mainOnce, [this] {
      mainSlot = new MainLoopSource(active);  // never destroyed, as the main loop
      RunLoop::main().setWaitSource(mainSlot);
    });
    return *mainSlot;
  }

  std::atomic<std::size_t> active{0};  // started loads whose observer has not yet heard didComplete
  std::atomic<LoadId> nextId{1};
  std::once_flag workerOnce;
  Worker* workerSlot = nullptr;
  std::once_flag mainOnce;
  MainLoopSource* mainSlot = nullptr;
};

HttpTransport::HttpTransport() : impl_(std::make_unique<Impl>()) {}

HttpTransport& HttpTransport::shared() {
  static HttpTransport* transport = new HttpTransport();  // its thread runs until the process ends
  return *transport;
}

namespace {

// Read on every start: the flag alone while nobody listens.
std::atomic<bool> gStartObserved{false};
std::mutex gStartObserverMutex;
HttpTransport::StartObserver gStartObserver;

void tellStartObserver(const URLRequest& request) {
  if (!gStartObserved.load(std::memory_order_relaxed)) return;
  HttpTransport::StartObserver observer;
  {
    std::lock_guard lock(gStartObserverMutex);
    observer = gStartObserver;
  }
  if (observer) observer(request);
}

}  // namespace

void HttpTransport::setStartObserverForTesting(StartObserver observer) {
  std::lock_guard lock(gStartObserverMutex);
  gStartObserved.store(observer != nullptr);
  gStartObserver = std::move(observer);
}

HttpTransport::LoadId HttpTransport::start(TransportLoad&& load, std::shared_ptr<TransportObserver> observer) {
  tellStartObserver(load.request);
  const bool onMain = load.onMainRunLoop;
  auto entry = std::make_unique<Load>(std::move(load));
  entry->observer = std::move(observer);
  if (entry->load.cookies) entry->startCookies = entry->load.cookies->cookieHeader(entry->load.request.url());
  impl_->active.fetch_add(1);
  const LoadId id = (impl_->nextId.fetch_add(1) << 1) | (onMain ? 1 : 0);
  entry->id = id;
  if (!onMain) {
    impl_->worker().engine().submit(std::move(entry));
    return id;
  }
  auto& engine = impl_->mainLoop().engine();
  // On the loop's own thread the request leaves at once, as it would from a thread of its own
  // (requests of one task go out in the order they were made). A refusal is told on the next
  // pass, never inside this call.
  if (RunLoop::main().isCurrent() && !TransportSecurity::check(entry->load.request.url())) {
    entry = engine.startNow(std::move(entry));
    if (!entry) return id;
  }
  engine.submit(std::move(entry));
  return id;
}

std::size_t HttpTransport::activeLoadCount() const { return impl_->active.load(); }

void HttpTransport::setIdleSpin(std::chrono::microseconds spin) { impl_->worker().setIdleSpin(spin); }

void HttpTransport::cancel(LoadId id, bool wait) {
  if (Impl::onMainLoop(id)) {
    // Only the main loop's thread moves these loads: it cancels at once; another thread cannot
    // wait for a loop that may be waiting for it.
    auto& engine = impl_->mainLoop().engine();
    if (RunLoop::main().isCurrent()) {
      engine.cancelNow(id);
    } else {
      engine.submitCancel(id, nullptr);
    }
    return;
  }
  Worker& worker = impl_->worker();
  auto done = wait && !worker.isCurrent() ? std::make_shared<std::promise<void>>() : nullptr;
  worker.engine().submitCancel(id, done);
  if (done) done->get_future().wait();
}

}  // namespace platform
