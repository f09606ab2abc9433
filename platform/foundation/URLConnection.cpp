// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/URLConnection.h"

#include <condition_variable>
#include <cstdio>

#include "platform/foundation/Data.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/Log.h"

namespace platform {

/// Carries the transport's events over to the connection's run loop.
class URLConnection::Observer final : public TransportObserver {
 public:
  explicit Observer(std::shared_ptr<URLConnection> connection) : connection_(std::move(connection)) {}

  void willRedirect(const URLRequest& proposed, const HTTPURLResponse& redirectResponse,
                    RedirectDecision decide) override {
    // The redirect waits for an answer through decide, so a cancelled connection also answers,
    // with no request. Without a delegate the proposed request is followed.
    onLoop(
        [proposed, redirectResponse, decide](URLConnection& c) {
          auto next = c.delegate_ ? c.delegate_->willSendRequest(c, proposed, redirectResponse)
                                  : std::optional<URLRequest>(proposed);
          if (next) {
            // currentRequest() takes the same lock, so it can be called off the loop. A refused
            // redirect leaves the last request in place.
            std::lock_guard lock(c.mutex_);
            c.currentRequest_ = *next;
          }
          decide(std::move(next));
        },
        [decide] { decide(std::nullopt); });
  }

  void didReceiveResponse(HTTPURLResponse response) override {
    onLoop([response = std::move(response)](URLConnection& c) {
      // Kept for didComplete, where the status settles whether a download's file is moved into
      // place.
      c.status_ = response.statusCode();
      if (c.delegate_) c.delegate_->didReceiveResponse(c, response);
    });
  }

  void didReceiveData(const char* bytes, std::size_t length) override {
    // The work runs after this call returns, so it takes its own copy of the bytes.
    Data chunk;
    appendBytes(chunk, bytes, length);
    onLoop([chunk = std::move(chunk)](URLConnection& c) {
      if (c.file_ && std::fwrite(chunk.data(), 1, chunk.size(), c.file_) != chunk.size()) {
        Log::error("network", "Could not write the download file " + c.temporaryDownloadPath().value_or(""));
      }
      if (c.delegate_) c.delegate_->didReceiveData(c, chunk);
    });
  }

  void didComplete(std::optional<NetworkError> error) override {
    onLoop(
        [error](URLConnection& c) {
          // Moving the delegate out drops the connection's hold on it before the final callback,
          // which also breaks a cycle if the delegate owns the connection. The local keeps it
          // alive during the call.
          auto delegate = std::move(c.delegate_);
          if (error) {
            c.endDownload(false, c.status_);
            if (delegate) delegate->didFailWithError(c, *error);
          } else {
            // The file is settled before the delegate hears of the end, so didFinishLoading can
            // look for it at its final path.
            c.endDownload(true, c.status_);
            if (delegate) delegate->didFinishLoading(c);
          }
        },
        [](URLConnection& c) {
          c.endDownload(false, 0);
          c.delegate_.reset();
        });
    // The connection is let go here, while work already posted holds its own reference. onLoop()
    // dereferences this pointer, so completion has to be the last event.
    connection_.reset();
  }

 private:
  /// Runs `work` on the connection's loop unless it was cancelled by then (else `otherwise`).
  template <typename Work, typename Otherwise>
  void onLoop(Work work, Otherwise otherwise) {
    auto connection = connection_;
    connection->loop_->post([connection, work = std::move(work), otherwise = std::move(otherwise)]() mutable {
      // Tested when the work runs, not when it is posted, so a cancel() made on the loop also
      // silences events already queued.
      if (connection->cancelled_) {
        // The fallback may take the connection or nothing; the choice is made at compile time.
        if constexpr (std::is_invocable_v<Otherwise, URLConnection&>) {
          otherwise(*connection);
        } else {
          otherwise();
        }
        return;
      }
      work(*connection);
    });
  }
  template <typename Work>
  void onLoop(Work work) {
    onLoop(std::move(work), [] {});
  }

  std::shared_ptr<URLConnection> connection_;
};

URLConnection::URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate)
    : originalRequest_(request), currentRequest_(std::move(request)), delegate_(std::move(delegate)) {}

URLConnection::~URLConnection() {
  if (file_) std::fclose(file_);
}

std::shared_ptr<URLConnection> URLConnection::create(URLRequest request,
                                                     std::shared_ptr<URLConnectionDelegate> delegate,
                                                     bool startImmediately) {
  std::shared_ptr<URLConnection> connection(new URLConnection(std::move(request), std::move(delegate)));
  // start() calls shared_from_this(), so it can run only once a shared_ptr owns the connection,
  // not from the constructor.
  if (startImmediately) connection->start();
  return connection;
}

std::shared_ptr<URLConnection> URLConnection::createDownload(URLRequest request,
                                                             std::shared_ptr<URLConnectionDelegate> delegate,
                                                             std::string filePath, std::uint64_t maximumBytes) {
  std::shared_ptr<URLConnection> connection(new URLConnection(std::move(request), std::move(delegate)));
  // Path and limit are set before start(), which opens the file and copies the limit into the
  // load.
  connection->filePath_ = std::move(filePath);
  connection->maximumBytes_ = maximumBytes;
  connection->start();
  return connection;
}

std::optional<std::string> URLConnection::temporaryDownloadPath() const {
  if (!filePath_) return std::nullopt;
  return *filePath_ + ".tmp";
}

URLRequest URLConnection::currentRequest() const {
  std::lock_guard lock(mutex_);
  return currentRequest_;
}

void URLConnection::start() {
  // The exchange lets only the first call through, from whichever thread. A connection cancelled
  // beforehand does not start.
  if (started_.exchange(true) || cancelled_) return;
  // Callbacks arrive on the loop of the thread that starts the connection, or on the main loop if
  // that thread has none.
  loop_ = RunLoop::current();
  if (!loop_) loop_ = &RunLoop::main();
  if (filePath_) {
    auto temporary = *temporaryDownloadPath();
    // Files left at either path by an earlier download go first, so an old result cannot pass for
    // this one.
    std::remove(filePath_->c_str());
    std::remove(temporary.c_str());
    file_ = std::fopen(temporary.c_str(), "w+");
    if (!file_) {
      fail(NetworkError(NetworkError::Kind::cannotCreateFile, temporary));
      return;
    }
  }
  TransportLoad load{originalRequest_,
                     {},
                     originalRequest_.httpBody(),
                     &HTTPCookieStorage::shared(),
                     std::nullopt,
                     {},
                     maximumBytes_,
                     loop_ == &RunLoop::main()};
  // Held until the id is stored, so a cancel() that reaches the lock meanwhile waits and reads the
  // new id.
  std::lock_guard lock(mutex_);
  loadId_ = HttpTransport::shared().start(std::move(load), std::make_shared<Observer>(shared_from_this()));
}

void URLConnection::fail(const NetworkError& error) {
  // Posted rather than called directly, so the delegate is not entered from inside start(). A
  // cancel() before the work runs suppresses the callback.
  loop_->post([self = shared_from_this(), error] {
    auto delegate = std::move(self->delegate_);
    if (!self->cancelled_ && delegate) delegate->didFailWithError(*self, error);
  });
}

void URLConnection::cancel() {
  if (cancelled_.exchange(true)) return;
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    id = loadId_;
  }
  if (id != 0) HttpTransport::shared().cancel(id);
  // The delegate is used on the loop without a lock, so it is released here only when already
  // there. Otherwise the completion work drops it.
  if (loop_ && loop_->isCurrent()) delegate_.reset();
}

void URLConnection::endDownload(bool success, int status) {
  // Does nothing for a connection that is not a download, or once the file has been closed.
  if (!filePath_ || !file_) return;
  // Closing writes out what is still buffered, so it comes before the rename.
  std::fclose(file_);
  file_ = nullptr;
  auto temporary = *temporaryDownloadPath();
  // A load can finish without error and still be no download: a 404 body is deleted here, though
  // the delegate is told that loading finished.
  if (success && status == 200) {
    if (std::rename(temporary.c_str(), filePath_->c_str()) != 0) {
      Log::error("network", "Could not move the download to " + *filePath_);
      std::remove(temporary.c_str());
    }
  } else {
    std::remove(temporary.c_str());
  }
}

// Blocks the caller until the load completes. The waiter takes the transport's events directly,
// without a run loop.
URLConnection::Response URLConnection::sendSynchronousRequest(const URLRequest& request) {
  class Waiter final : public TransportObserver {
   public:
    void didReceiveResponse(HTTPURLResponse response) override {
      result.response = std::move(response);
      // A response without a body thus yields empty data rather than no data.
      result.data = Data();
    }
    void didReceiveData(const char* bytes, std::size_t length) override {
      if (!result.data) result.data = Data();
      appendBytes(*result.data, bytes, length);
    }
    void didComplete(std::optional<NetworkError> error) override {
      std::lock_guard lock(mutex);
      // An error replaces the whole result, so a partly received body is not returned.
      if (error) result = Response{std::nullopt, std::nullopt, std::move(error)};
      done = true;
      cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    Response result;
  };
  auto waiter = std::make_shared<Waiter>();
  HttpTransport::shared().start(TransportLoad{request,
                                              {},
                                              request.httpBody(),
                                              &HTTPCookieStorage::shared(),
                                              std::nullopt,
                                              {},
                                              kDefaultMaximumResponseBytes},
                                waiter);
  std::unique_lock lock(waiter->mutex);
  // The wait tests done under the mutex, so a completion that came before it is not missed.
  waiter->cv.wait(lock, [&] { return waiter->done; });
  return waiter->result;
}

}  // namespace platform
