// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/HTTPURLResponse.h"
#include "platform/foundation/NetworkError.h"
#include "platform/foundation/URLRequest.h"

namespace platform {

/// What one load sends: the request, the fields added to every hop (a session's configuration),
/// the body, the cookie store, the CA file, the fields bound to an origin (a session's
/// configuration; the request carries its own) and the largest answer body it takes.
struct TransportLoad {
  static constexpr std::uint64_t kNoLimit = UINT64_MAX;

  URLRequest request;
  HTTPHeaderFields additionalHeaders;
  std::optional<Data> body;  // no value: no body
  HTTPCookieStorage* cookies = nullptr;
  std::optional<std::string> caFile;
  OriginBoundHeaderFields originBoundHeaderFields;
  /// A body (of the answer or of a redirect) longer than this, or than the request's own bounds
  /// (`URLRequest::maximumResponseBytes`, and `maximumErrorResponseBytes` for a status of 400 or
  /// more), fails the load with `dataLengthExceedsMaximum`: at the answer's head when its
  /// "Content-Length" passes the bound, else as soon as its bytes do. Nothing of it is delivered.
  std::uint64_t maximumBodyBytes = kNoLimit;
  /// The load runs on the main run loop's thread, which waits on its socket (no other thread takes
  /// part): for callers that want its events there. Otherwise on the transport's worker thread.
  bool onMainRunLoop = false;
};

/// Hears the events of one load, on the thread that runs it (the transport's worker, or the main
/// run loop's), in order: `willRedirect` (any number), `didReceiveResponse` then `didReceiveData`
/// (the final answer), `didComplete` (exactly once, also after a cancel).
class TransportObserver {
 public:
  using RedirectDecision = std::function<void(std::optional<URLRequest> request)>;

  virtual ~TransportObserver() = default;
  /// A redirect to `proposed` was answered with `redirectResponse`. Call `decide` (once, from any
  /// thread) with the request to follow, or no value to take the redirect answer as the final one.
  virtual void willRedirect(const URLRequest& proposed, const HTTPURLResponse& redirectResponse,
                            // NOLINTNEXTLINE(performance-unnecessary-value-param): an override keeps it
                            RedirectDecision decide) {
    (void)redirectResponse;
    decide(proposed);
  }
  /// The final answer's head, the observer's to keep.
  virtual void didReceiveResponse(HTTPURLResponse response) = 0;
  virtual void didReceiveData(const char* bytes, std::size_t length) = 0;
  virtual void didComplete(std::optional<NetworkError> error) = 0;
};

/// Runs HTTP(S) loads with libcurl, many at once: on one worker thread of the process, or (loads
/// `onMainRunLoop`) on the main run loop's thread while it runs what is due and waits. Keeps
/// connections alive between loads (up to `kMaxIdleConnections` idle ones on each of the two).
/// A handle goes from load to load keeping its options; only those that differ are set. Applies the transport
/// rules: TLS verified, plain http only to loopback, credentials dropped on a redirect to another
/// origin, origin-bound fields sent on each hop they apply to and on no other. A redirect that
/// would carry the request's body to another origin than the first one (a 307 or 308, or a 301 or
/// 302 of a method other than POST) is not followed: when the observer chooses to follow it, the
/// load fails with `redirectRefused` (an observer that keeps the redirect's answer gets that). A
/// request whose kept connection closes before any answer goes out again on another connection
/// only when its method is idempotent (RFC 9110: GET, HEAD, OPTIONS, TRACE, PUT, DELETE); any
/// other goes out once, and its load fails with `networkConnectionLost`.
class HttpTransport {
 public:
  using LoadId = std::uint64_t;
  /// Connections kept in the cache, open and idle, for the loads that follow.
  static constexpr long kMaxIdleConnections = 64;

  static HttpTransport& shared();

  /// Starts a load; the observer is held until `didComplete`. A load refused by the transport
  /// rules completes with the refusal before anything is sent. A load on the main run loop started
  /// on that loop's thread is sent at once when no other load of the loop runs, else with the loads
  /// started beside it when the loop next moves its loads on (before it waits); its events come
  /// when the loop next runs. Started from another thread, it is sent when the loop next looks.
  LoadId start(TransportLoad&& load, std::shared_ptr<TransportObserver> observer);
  /// Stops a load; its observer hears `didComplete` with `cancelled` unless it already completed.
  /// With `wait`, returns only after that happened. A load on the main run loop is stopped at once
  /// when called on that loop's thread (outside the loop's own handling of loads); from another
  /// thread the loop stops it when it next looks, and `wait` does not wait for that.
  void cancel(LoadId id, bool wait = false);
  /// Loads started and not yet completed: a load counts until its observer's `didComplete`
  /// returned, so whatever that posted is queued by the time the count drops.
  std::size_t activeLoadCount() const;

  /// How long the worker (the main run loop never spins), idle after its last answer, keeps
  /// looking for new work before it sleeps in poll; zero: it sleeps at once. A caller on another
  /// thread that sends one request after another may then find it awake. bench/UrlSession_bench
  /// compares sequential requests through the worker with and without the spin.
  static constexpr std::chrono::microseconds kDefaultIdleSpin{50};
  void setIdleSpin(std::chrono::microseconds spin);

  /// The plain fields that never go to another origin than the one first asked ("Authorization",
  /// "Cookie"). Other credentials travel as origin-bound fields.
  static bool isCredentialField(std::string_view name);
  /// False for an answer that has no body whatever its "Content-Length" says: one to a HEAD, a 204
  /// or a 304 (RFC 9110). The transport does not hold such a length to the bounds.
  static bool answerHasBody(std::string_view method, int status);

  /// Hears every load as it is started, on the thread that starts it: for tests that tell what a
  /// program sent from what reached a server. nullptr: nobody.
  using StartObserver = std::function<void(const URLRequest& request)>;
  static void setStartObserverForTesting(StartObserver observer);

 private:
  HttpTransport();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
