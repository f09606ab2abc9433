// SPDX-License-Identifier: Apache-2.0
// The URL session on the process's HTTP transport.
#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/foundation/Data.h"
#include "platform/foundation/HttpTransport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLSession.h"

namespace platform {
namespace {

/// The configuration's origin-bound fields, with those its source gives now.
OriginBoundHeaderFields originBoundFields(const URLSessionConfiguration& configuration) {
  OriginBoundHeaderFields fields = configuration.originBoundHeaderFields;
  if (configuration.originBoundHeaderSource) {
    auto more = configuration.originBoundHeaderSource();
    fields.insert(fields.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return fields;
}

/// What the tasks of one session share: the delivery queue while the session lives, and the
/// running tasks.
struct SessionState {
  std::mutex mutex;
  bool alive = true;
  /// `invalidateAndCancel` ran: no task starts a load any more.
  bool invalidated = false;
  DispatchQueue* queue = nullptr;
  std::map<std::uint64_t, std::weak_ptr<URLSessionTask>> tasks;

  /// Runs `task` on `to`, or on the delegate queue, while the session lives.
  void post(std::uint64_t taskId, DispatchQueue* to, DispatchQueue::Task task) {
    std::lock_guard lock(mutex);
    tasks.erase(taskId);
    if (alive) (to ? to : queue)->async(std::move(task));
  }
};

/// A task of the session, and the observer of its load (the transport holds it until the load ends).
template <class Base>
class CurlTask final : public Base, public TransportObserver, public std::enable_shared_from_this<CurlTask<Base>> {
 public:
  CurlTask(std::uint64_t id, URLRequest&& request, std::optional<Data> body, std::shared_ptr<SessionState> session,
           const URLSessionConfiguration& configuration, URLSessionCompletion completion,
           DispatchQueue* completionQueue = nullptr)
      : Base(id, std::move(request)),
        body_(std::move(body)),
        session_(std::move(session)),
        additionalHeaders_(configuration.httpAdditionalHeaders),
        cookies_(configuration.httpCookieStorage),
        caFile_(configuration.caFile),
        originBound_(originBoundFields(configuration)),
        maximumResponseBytes_(configuration.maximumResponseBytes),
        completionQueue_(completionQueue),
        onMainRunLoop_(RunLoop::isMainLoop(completionQueue ? completionQueue : session_->queue)),
        completion_(std::move(completion)) {}

  void resume() override {
    bool invalidated = false;
    {
      std::lock_guard state(session_->mutex);
      invalidated = session_->invalidated;
    }
    // Outside the session's lock, which the completion's delivery takes.
    if (invalidated) return cancel(false);
    std::lock_guard lock(mutex_);
    if (!this->transition(URLSessionTask::State::suspended, URLSessionTask::State::running)) return;
    // Resumed once: what the task kept for its load goes with it.
    TransportLoad load{this->originalRequest(), std::move(additionalHeaders_), std::move(body_),      cookies_,
                       std::move(caFile_),      std::move(originBound_),       maximumResponseBytes_, onMainRunLoop_};
    loadId_ = HttpTransport::shared().start(std::move(load), this->shared_from_this());
  }

  // On the thread that drives the load.
  void didReceiveResponse(HTTPURLResponse response) override {
    response_ = std::move(response);
    data_.clear();
    // Room for the announced body (which the transport has held to the bounds), so that it is not
    // copied as it grows. An answer without a body may announce any length, unchecked: none for it
    // (a redirect keeps the method of a HEAD).
    const long long announced = response_->expectedContentLength();
    if (announced > 0 && HttpTransport::answerHasBody(this->originalRequest().httpMethod(), response_->statusCode()))
      data_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(announced, maximumResponseBytes_)));
  }
  void didReceiveData(const char* bytes, std::size_t length) override { appendBytes(data_, bytes, length); }
  void didComplete(std::optional<NetworkError> error) override {
    if (error) {
      finish(std::nullopt, std::nullopt, std::move(error));
    } else {
      finish(std::move(data_), std::move(response_), std::nullopt);
    }
  }

  void cancel() override { cancel(false); }

  void cancel(bool wait) {
    std::unique_lock lock(mutex_);
    if (this->transition(URLSessionTask::State::suspended, URLSessionTask::State::canceling)) {
      lock.unlock();
      finish(std::nullopt, std::nullopt, NetworkError(NetworkError::Kind::cancelled));
    } else if (this->transition(URLSessionTask::State::running, URLSessionTask::State::canceling)) {
      auto id = loadId_;
      lock.unlock();
      HttpTransport::shared().cancel(id, wait);
      // Told now, also where the transport stops the load later (a load on the main run loop,
      // cancelled off its thread): the session may be gone by then.
      finish(std::nullopt, std::nullopt, NetworkError(NetworkError::Kind::cancelled));
    }
  }

 private:
  void finish(std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<NetworkError> error) {
    URLSessionCompletion completion;
    {
      std::lock_guard lock(mutex_);
      if (finished_) return;
      finished_ = true;
      completion = std::move(completion_);
    }
    this->setState(URLSessionTask::State::completed);
    session_->post(this->taskIdentifier(), completionQueue_,
                   [completion = std::move(completion), data = std::move(data), response = std::move(response),
                    error = std::move(error)]() mutable {
                     if (completion) completion(std::move(data), std::move(response), std::move(error));
                   });
  }

  std::mutex mutex_;
  std::optional<Data> body_;
  std::shared_ptr<SessionState> session_;
  HTTPHeaderFields additionalHeaders_;
  HTTPCookieStorage* cookies_;
  std::optional<std::string> caFile_;
  OriginBoundHeaderFields originBound_;
  std::uint64_t maximumResponseBytes_;
  DispatchQueue* completionQueue_;  // nullptr: the session's delegate queue
  bool onMainRunLoop_;              // completions go to the main loop: the load runs there too
  URLSessionCompletion completion_;
  // The answer as it comes in; on the thread that drives the load.
  std::optional<HTTPURLResponse> response_;
  Data data_;
  HttpTransport::LoadId loadId_ = 0;
  bool finished_ = false;
};

class CurlURLSession final : public URLSession {
 public:
  CurlURLSession(URLSessionConfiguration configuration, DispatchQueue* delegateQueue)
      : URLSession(std::move(configuration), delegateQueue), state_(std::make_shared<SessionState>()) {
    state_->queue = &this->delegateQueue();
  }

  ~CurlURLSession() override {
    cancelAll(true);
    std::lock_guard lock(state_->mutex);
    state_->alive = false;
  }

  std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, CompletionHandler completion) override {
    return makeDataTask(std::move(request), std::move(completion), nullptr);
  }

  std::shared_ptr<URLSessionDataTask> dataTaskAnsweredOn(DispatchQueue& completionQueue, URLRequest request,
                                                         CompletionHandler completion) override {
    return makeDataTask(std::move(request), std::move(completion), &completionQueue);
  }

  std::shared_ptr<URLSessionUploadTask> uploadTask(URLRequest request, Data body,
                                                   CompletionHandler completion) override {
    return track(std::make_shared<CurlTask<URLSessionUploadTask>>(nextId(), std::move(request), std::move(body), state_,
                                                                  configuration(), std::move(completion)));
  }

  void invalidateAndCancel() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->invalidated = true;
    }
    cancelAll(false);
  }

 private:
  std::uint64_t nextId() { return ++lastId_; }

  /// A data task that completes on `completionQueue`, or on the delegate queue (nullptr).
  std::shared_ptr<URLSessionDataTask> makeDataTask(URLRequest request, CompletionHandler completion,
                                                   DispatchQueue* completionQueue) {
    auto body = request.httpBody();
    return track(std::make_shared<CurlTask<URLSessionDataTask>>(nextId(), std::move(request), std::move(body), state_,
                                                                configuration(), std::move(completion),
                                                                completionQueue));
  }

  template <class Task>
  std::shared_ptr<Task> track(std::shared_ptr<Task> task) {
    std::lock_guard lock(state_->mutex);
    state_->tasks.emplace(task->taskIdentifier(), task);
    return task;
  }

  void cancelAll(bool wait) {
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    {
      std::lock_guard lock(state_->mutex);
      for (auto& [id, weak] : state_->tasks) {
        if (auto task = weak.lock()) tasks.push_back(std::move(task));
      }
    }
    for (auto& task : tasks) {
      if (auto* data = dynamic_cast<CurlTask<URLSessionDataTask>*>(task.get())) data->cancel(wait);
      if (auto* upload = dynamic_cast<CurlTask<URLSessionUploadTask>*>(task.get())) upload->cancel(wait);
    }
  }

  std::shared_ptr<SessionState> state_;
  std::atomic<std::uint64_t> lastId_{0};
};

}  // namespace

std::shared_ptr<URLSession> URLSession::create(URLSessionConfiguration configuration, DispatchQueue* delegateQueue) {
  return std::make_shared<CurlURLSession>(std::move(configuration), delegateQueue);
}

}  // namespace platform
