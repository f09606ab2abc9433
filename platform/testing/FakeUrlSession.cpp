// SPDX-License-Identifier: Apache-2.0
#include "platform/testing/FakeUrlSession.h"

namespace platform::testing {

// Stands in for a network session: creating a task only records it, and the test or a preset
// answer decides how it ends. Cancelling, complete() and a resume with an answer set all lead to
// finish(), which lets one of them win and posts the completion to the delegate queue. The session
// owns this shared state, its call list owns the tasks, and the tasks point back weakly, so no
// ownership cycle keeps them alive.
struct FakeUrlSession::Shared {
  std::mutex mutex;
  DispatchQueue* queue = nullptr;
  std::vector<Call> calls;
  std::optional<FakeAnswer> autoAnswer;
  bool invalidated = false;
};

class FakeUrlSession::FakeTask final : public URLSessionUploadTask {
 public:
  FakeTask(std::uint64_t id, URLRequest request, URLSessionCompletion completion, std::weak_ptr<Shared> state)
      : URLSessionUploadTask(id, std::move(request)), completion_(std::move(completion)), state_(std::move(state)) {}

  void resume() override {
    std::optional<FakeAnswer> answer;
    bool invalidated = false;
    if (auto state = state_.lock()) {
      std::lock_guard lock(state->mutex);
      answer = state->autoAnswer;
      invalidated = state->invalidated;
    }
    // A task resumed after invalidation still completes, with the cancelled error.
    if (invalidated) return cancel();
    if (!transition(State_::suspended, State_::running)) return;
    if (answer) finish(*answer);
  }

  void cancel() override {
    // A completed task passes neither transition, so a late cancel does nothing.
    if (transition(State_::suspended, State_::canceling) || transition(State_::running, State_::canceling)) {
      finish(FakeAnswer::failure(NetworkError(NetworkError::Kind::cancelled)));
    }
  }

  bool finish(const FakeAnswer& answer) {
    URLSessionCompletion completion;
    {
      std::lock_guard lock(mutex_);
      // Whoever sets done_ first takes the completion; when cancel and complete() race, the loser
      // gets false and the completion is not posted twice.
      if (done_) return false;
      done_ = true;
      completion = std::move(completion_);
    }
    setState(State_::completed);
    auto state = state_.lock();
    // With the session's state gone there is no queue to post to: the task counts as finished, but
    // its completion is dropped.
    if (!state) return true;
    std::optional<HTTPURLResponse> response;
    if (answer.status) response = HTTPURLResponse(originalRequest().url(), *answer.status, answer.headers);
    state->queue->async([completion = std::move(completion), data = answer.data, response, error = answer.error] {
      if (completion) completion(data, response, error);
    });
    return true;
  }

 private:
  using State_ = URLSessionTask::State;
  std::mutex mutex_;
  bool done_ = false;
  URLSessionCompletion completion_;
  std::weak_ptr<FakeUrlSession::Shared> state_;
};

FakeUrlSession::FakeUrlSession(URLSessionConfiguration configuration, DispatchQueue* delegateQueue)
    : URLSession(std::move(configuration), delegateQueue), state_(std::make_shared<Shared>()) {
  state_->queue = &this->delegateQueue();
}

FakeUrlSession::~FakeUrlSession() = default;

std::shared_ptr<URLSessionDataTask> FakeUrlSession::dataTask(URLRequest request, CompletionHandler completion) {
  std::lock_guard lock(state_->mutex);
  // Ids follow the position in the call list: the task at index 0 gets id 1. The request is copied
  // here because the next line moves it into the record.
  auto task = std::make_shared<FakeTask>(state_->calls.size() + 1, request, std::move(completion), state_);
  state_->calls.push_back({Kind::data, std::move(request), std::nullopt, task});
  return task;
}

std::shared_ptr<URLSessionUploadTask> FakeUrlSession::uploadTask(URLRequest request, Data body,
                                                                 CompletionHandler completion) {
  std::lock_guard lock(state_->mutex);
  auto task = std::make_shared<FakeTask>(state_->calls.size() + 1, request, std::move(completion), state_);
  state_->calls.push_back({Kind::upload, std::move(request), std::move(body), task});
  return task;
}

void FakeUrlSession::invalidateAndCancel() {
  {
    std::lock_guard lock(state_->mutex);
    // Set before the cancelling, so a task created afterwards is cancelled when it is resumed. The
    // lock must end with this block, because calls() takes the same mutex.
    state_->invalidated = true;
  }
  for (auto& call : calls()) call.task->cancel();
}

std::vector<FakeUrlSession::Call> FakeUrlSession::calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::size_t FakeUrlSession::resumedCount() const {
  std::size_t n = 0;
  for (auto& call : calls()) {
    if (call.task->state() != URLSessionTask::State::suspended) ++n;
  }
  return n;
}

void FakeUrlSession::setAutoAnswer(std::optional<FakeAnswer> answer) {
  std::lock_guard lock(state_->mutex);
  state_->autoAnswer = std::move(answer);
}

bool FakeUrlSession::complete(std::size_t index, const FakeAnswer& answer) {
  std::shared_ptr<FakeTask> task;
  {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->calls.size()) return false;
    task = state_->calls[index].task;
  }
  // The task need not have been resumed first.
  return task->finish(answer);
}

}  // namespace platform::testing
