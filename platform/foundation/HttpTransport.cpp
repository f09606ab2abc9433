// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/HttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/TransportSecurity.h"

namespace platform {
namespace {

constexpr int kMaxRedirects = 16;
constexpr const char* kSystemCaPath = "/etc/ssl/certs";

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

NetworkError errorFor(CURLcode code, const char* detail) {
  using K = NetworkError::Kind;
  K kind = K::unknown;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: kind = K::timedOut; break;
    case CURLE_COULDNT_CONNECT: kind = K::cannotConnectToHost; break;
    case CURLE_COULDNT_RESOLVE_HOST: kind = K::cannotFindHost; break;
    case CURLE_URL_MALFORMAT: kind = K::badURL; break;
    case CURLE_UNSUPPORTED_PROTOCOL: kind = K::unsupportedURL; break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE: kind = K::secureConnectionFailed; break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: kind = K::networkConnectionLost; break;
    case CURLE_WEIRD_SERVER_REPLY: kind = K::badServerResponse; break;
    default: break;
  }
  std::string text = detail && *detail ? detail : curl_easy_strerror(code);
  return NetworkError(kind, text);
}

std::string withoutFragment(const URL& url) {
  const auto& text = url.absoluteString();
  return text.substr(0, text.find('#'));
}

struct Load {
  explicit Load(TransportLoad l) : load(std::move(l)), originalOrigin(load.request.url().origin()) {}

  HttpTransport::LoadId id = 0;
  TransportLoad load;
  std::string originalOrigin;
  std::shared_ptr<TransportObserver> observer;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool inMulti = false;
  int redirects = 0;
  /// The store's cookies for the first hop, taken when the load started: what the caller's store
  /// held then is sent, also when the caller clears it at once (a logout does).
  std::optional<std::string> startCookies;
  std::string urlText;
  std::array<char, CURL_ERROR_SIZE> errorBuffer{};

  // The answer of the current hop.
  int status = 0;
  HTTPHeaderFields responseHeaders;
  std::vector<std::string> setCookies;
  bool headComplete = false;
  bool headDelivered = false;
  bool holdsRedirect = false;  // the answer is a redirect: its body is kept, not delivered
  Data redirectBody;
  std::uint64_t bodyBytes = 0;
  bool tooLarge = false;

  HTTPURLResponse response() const { return HTTPURLResponse(load.request.url(), status, responseHeaders); }
};

}  // namespace

bool HttpTransport::isCredentialField(std::string_view name) {
  return HTTPHeaderFields::namesEqual(name, "Authorization") || HTTPHeaderFields::namesEqual(name, "Cookie");
}

struct HttpTransport::Impl {
  struct Decision {
    LoadId id;
    std::optional<URLRequest> request;
  };
  struct Cancel {
    LoadId id;
    std::shared_ptr<std::promise<void>> done;
  };

  std::mutex mutex;
  // `pending`: something was queued since the worker last looked. `polling`: the worker sleeps,
  // or is about to sleep, in curl_multi_poll. Each side stores its flag, then reads the other's
  // (both sequentially consistent), so a queued item is either seen or followed by a wake-up.
  std::atomic<bool> pending{false};
  std::atomic<std::size_t> active{0};  // started loads whose observer has not yet heard didComplete
  std::atomic<bool> polling{false};
  LoadId nextId = 1;
  std::vector<std::unique_ptr<Load>> starts;
  std::vector<Decision> decisions;
  std::vector<Cancel> cancels;

  // Worker thread only.
  CURLM* multi = nullptr;
  std::map<LoadId, std::unique_ptr<Load>> loads;
  std::vector<CURL*> idleHandles;
  std::thread worker;
  std::thread::id workerId;

  Impl() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi = curl_multi_init();
    // Without this the cache is sized by the handles in the multi handle, and shrinks as finished
    // loads leave it: under many loads at once, connections were closed only to be opened again.
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxIdleConnections);
    worker = std::thread([this] { run(); });
    workerId = worker.get_id();
    worker.detach();  // lives as long as the process
  }

  std::atomic<std::int64_t> idleSpinMicroseconds{kDefaultIdleSpin.count()};  // see setIdleSpin

  void spinWhileIdle() {
    const auto spin = std::chrono::microseconds(idleSpinMicroseconds.load(std::memory_order_relaxed));
    if (spin.count() <= 0) return;
    const auto until = std::chrono::steady_clock::now() + spin;
    while (!pending.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  void wake() {
    pending.store(true);
    if (polling.load()) curl_multi_wakeup(multi);
  }

  void run() {
    for (;;) {
      pending.store(false);
      std::vector<std::unique_ptr<Load>> newLoads;
      std::vector<Decision> newDecisions;
      std::vector<Cancel> newCancels;
      {
        std::lock_guard lock(mutex);
        newLoads.swap(starts);
        newDecisions.swap(decisions);
        newCancels.swap(cancels);
      }
      for (auto& load : newLoads) {
        auto id = load->id;
        loads.emplace(id, std::move(load));
        startHop(*loads[id]);
      }
      for (auto& decision : newDecisions) decide(decision);
      for (auto& cancel : newCancels) {
        if (auto it = loads.find(cancel.id); it != loads.end()) {
          complete(*it->second, NetworkError(NetworkError::Kind::cancelled));
        }
        if (cancel.done) cancel.done->set_value();
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      bool answered = false;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Load* load = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&load));
        if (load) finished(*load, msg->data.result);
        answered = true;
      }
      if (answered && running == 0) spinWhileIdle();
      polling.store(true);
      if (!pending.load()) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
      polling.store(false);
    }
  }

  // --- one hop -------------------------------------------------------------------------------

  void startHop(Load& l) {
    if (auto refusal = TransportSecurity::check(l.load.request.url())) {
      complete(l, *refusal);
      return;
    }
    if (l.load.request.url().origin() != l.originalOrigin) {
      HTTPHeaderFields kept;
      for (const auto& [name, value] : l.load.request.allHTTPHeaderFields().fields()) {
        if (!isCredentialField(name)) kept.setValue(value, name);
      }
      l.load.request.setAllHTTPHeaderFields(std::move(kept));
      HTTPHeaderFields keptExtra;
      for (const auto& [name, value] : l.load.additionalHeaders.fields()) {
        if (!isCredentialField(name)) keptExtra.setValue(value, name);
      }
      l.load.additionalHeaders = std::move(keptExtra);
    }
    l.status = 0;
    l.responseHeaders = {};
    l.setCookies.clear();
    l.headComplete = l.headDelivered = l.holdsRedirect = false;
    l.redirectBody.clear();
    l.bodyBytes = 0;
    l.tooLarge = false;
    l.errorBuffer[0] = 0;
    if (!l.easy) {
      if (!idleHandles.empty()) {
        l.easy = idleHandles.back();
        idleHandles.pop_back();
      } else {
        l.easy = curl_easy_init();
      }
    }
    configure(l);
    curl_multi_add_handle(multi, l.easy);
    l.inMulti = true;
  }

  void configure(Load& l) {
    CURL* e = l.easy;
    curl_easy_reset(e);
    const URLRequest& request = l.load.request;
    l.urlText = withoutFragment(request.url());
    curl_easy_setopt(e, CURLOPT_URL, l.urlText.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &l);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    auto caFile = l.load.caFile ? l.load.caFile : TransportSecurity::caFile();
    if (caFile) {
      curl_easy_setopt(e, CURLOPT_CAINFO, caFile->c_str());
      curl_easy_setopt(e, CURLOPT_CAPATH, kSystemCaPath);
    }
    auto timeoutMs = std::max<long>(1, static_cast<long>(request.timeoutInterval().count() * 1000.0));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, l.errorBuffer.data());

    const std::string& method = request.httpMethod();
    if (l.load.body) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(l.load.body->size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, l.load.body->empty() ? "" : reinterpret_cast<const char*>(l.load.body->data()));
      if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      if (method != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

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
    if (l.headers) curl_slist_free_all(l.headers);
    l.headers = nullptr;
    for (const auto& [name, value] : fields.fields()) {
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      l.headers = curl_slist_append(l.headers, line.c_str());
    }
    // libcurl adds "Expect: 100-continue" to larger bodies; an empty "Expect:" line removes it
    // without sending the field.
    if (!fields.contains("Expect")) l.headers = curl_slist_append(l.headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, l.headers);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &l);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &l);
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& l = *static_cast<Load*>(user);
    std::size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      l.status = 0;
      l.responseHeaders = {};
      l.setCookies.clear();
      l.headComplete = false;
      auto space = line.find(' ');
      if (space != std::string_view::npos) {
        l.status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
      }
    } else if (line.empty()) {
      if (l.status >= 100 && l.status < 200) return length;  // an interim answer; the real one follows
      onHeadComplete(l);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string name(line.substr(0, colon));
      auto value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      if (HTTPHeaderFields::namesEqual(name, "Set-Cookie")) l.setCookies.emplace_back(value);
      l.responseHeaders.addValue(std::string(value), name);
    }
    return length;
  }

  static void onHeadComplete(Load& l) {
    if (l.headComplete) return;
    l.headComplete = true;
    if (l.load.cookies && !l.setCookies.empty()) {
      l.load.cookies->setCookiesFromResponse(l.setCookies, l.load.request.url());
    }
    if (isRedirectStatus(l.status) && l.responseHeaders.contains("Location")) {
      l.holdsRedirect = true;
    } else {
      l.headDelivered = true;
      l.observer->didReceiveResponse(l.response());
    }
  }

  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& l = *static_cast<Load*>(user);
    std::size_t length = size * count;
    if (!l.headComplete) onHeadComplete(l);
    l.bodyBytes += length;
    if (l.bodyBytes > l.load.maximumBodyBytes) {
      l.tooLarge = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (l.holdsRedirect) {
      l.redirectBody.insert(l.redirectBody.end(), data, data + length);
    } else {
      l.observer->didReceiveData(data, length);
    }
    return length;
  }

  void finished(Load& l, CURLcode result) {
    if (l.tooLarge) {
      complete(l, NetworkError(NetworkError::Kind::dataLengthExceedsMaximum,
                               "more than " + std::to_string(l.load.maximumBodyBytes) + " bytes"));
      return;
    }
    if (result != CURLE_OK) {
      complete(l, errorFor(result, l.errorBuffer.data()));
      return;
    }
    if (!l.headComplete) {
      if (l.status == 0) {
        complete(l, NetworkError(NetworkError::Kind::badServerResponse));
        return;
      }
      onHeadComplete(l);
    }
    if (!l.holdsRedirect) {
      complete(l, std::nullopt);
      return;
    }
    auto proposed = redirectRequest(l);
    if (!proposed) {
      deliverRedirectAnswer(l);
      return;
    }
    if (auto refusal = bodyLeavesOrigin(l, *proposed)) {
      complete(l, *refusal);
      return;
    }
    if (++l.redirects > kMaxRedirects) {
      complete(l, NetworkError(NetworkError::Kind::tooManyRedirects));
      return;
    }
    removeFromMulti(l);
    auto id = l.id;
    l.observer->willRedirect(*proposed, l.response(), [this, id](std::optional<URLRequest> request) {
      {
        std::lock_guard lock(mutex);
        decisions.push_back({id, std::move(request)});
      }
      wake();
    });
  }

  std::optional<URLRequest> redirectRequest(const Load& l) {
    auto location = l.responseHeaders.value("Location");
    CURLU* u = curl_url();
    std::optional<URL> target;
    if (curl_url_set(u, CURLUPART_URL, l.urlText.c_str(), 0) == CURLUE_OK &&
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

  // A redirect never takes a body to another origin than the one first asked (a password sent
  // to the server the user chose must not reach one its answer names).
  static std::optional<NetworkError> bodyLeavesOrigin(const Load& l, const URLRequest& next) {
    const auto& body = next.httpBody();
    if (!body || body->empty() || next.url().origin() == l.originalOrigin) return std::nullopt;
    return NetworkError(NetworkError::Kind::redirectRefused, "with a body to " + next.url().origin());
  }

  void decide(Decision& decision) {
    auto it = loads.find(decision.id);
    if (it == loads.end()) return;
    Load& l = *it->second;
    if (!decision.request) {
      deliverRedirectAnswer(l);
      return;
    }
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
    l.headDelivered = true;
    l.observer->didReceiveResponse(l.response());
    if (!l.redirectBody.empty()) {
      l.observer->didReceiveData(reinterpret_cast<const char*>(l.redirectBody.data()), l.redirectBody.size());
    }
    complete(l, std::nullopt);
  }

  void removeFromMulti(Load& l) {
    if (l.inMulti) {
      curl_multi_remove_handle(multi, l.easy);
      l.inMulti = false;
    }
  }

  void complete(Load& l, std::optional<NetworkError> error) {
    removeFromMulti(l);
    if (l.easy) {
      curl_easy_reset(l.easy);
      idleHandles.push_back(l.easy);
      l.easy = nullptr;
    }
    if (l.headers) curl_slist_free_all(l.headers);
    l.headers = nullptr;
    auto observer = std::move(l.observer);
    loads.erase(l.id);  // `l` is gone from here on
    observer->didComplete(std::move(error));
    active.fetch_sub(1);
  }
};

HttpTransport::HttpTransport() : impl_(std::make_unique<Impl>()) {}

HttpTransport& HttpTransport::shared() {
  static HttpTransport* transport = new HttpTransport();  // its thread runs until the process ends
  return *transport;
}

HttpTransport::LoadId HttpTransport::start(TransportLoad load, std::shared_ptr<TransportObserver> observer) {
  auto entry = std::make_unique<Load>(std::move(load));
  entry->observer = std::move(observer);
  if (entry->load.cookies) entry->startCookies = entry->load.cookies->cookieHeader(entry->load.request.url());
  impl_->active.fetch_add(1);
  LoadId id;
  {
    std::lock_guard lock(impl_->mutex);
    id = impl_->nextId++;
    entry->id = id;
    impl_->starts.push_back(std::move(entry));
  }
  impl_->wake();
  return id;
}

std::size_t HttpTransport::activeLoadCount() const { return impl_->active.load(); }

void HttpTransport::setIdleSpin(std::chrono::microseconds spin) { impl_->idleSpinMicroseconds.store(spin.count()); }

void HttpTransport::cancel(LoadId id, bool wait) {
  auto done = wait && std::this_thread::get_id() != impl_->workerId ? std::make_shared<std::promise<void>>() : nullptr;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancels.push_back({id, done});
  }
  impl_->wake();
  if (done) done->get_future().wait();
}

}  // namespace platform
