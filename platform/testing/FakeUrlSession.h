// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/URLSession.h"

namespace platform::testing {

/// The exact transport state a fake task completes with.
struct FakeAnswer {
  std::optional<Data> data;
  /// No value: no response at all.
  std::optional<int> status;
  HTTPHeaderFields headers;
  std::optional<NetworkError> error;

  static FakeAnswer http(int status, std::optional<Data> data = Data()) { return {std::move(data), status, {}, {}}; }
  static FakeAnswer http(int status, std::string_view body) { return http(status, dataFromString(body)); }
  static FakeAnswer failure(NetworkError error) { return {std::nullopt, std::nullopt, {}, std::move(error)}; }
};

/// A URL session that sends nothing: it records each task and completes it when the test says
/// (or at once on resume with a scripted answer). Completions run on the delegate queue, once.
class FakeUrlSession final : public URLSession {
 public:
  enum class Kind { data, upload };

  class FakeTask;
  struct Call {
    Kind kind;
    URLRequest request;
    std::optional<Data> uploadBody;
    std::shared_ptr<FakeTask> task;
  };

  explicit FakeUrlSession(URLSessionConfiguration configuration = {}, DispatchQueue* delegateQueue = nullptr);
  ~FakeUrlSession() override;

  std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, CompletionHandler completion) override;
  std::shared_ptr<URLSessionUploadTask> uploadTask(URLRequest request, Data body,
                                                   CompletionHandler completion) override;
  void invalidateAndCancel() override;
  using URLSession::dataTask;

  /// Every task created so far, in order.
  std::vector<Call> calls() const;
  /// Tasks created and resumed.
  std::size_t resumedCount() const;
  /// Tasks resumed from now on complete at once with `answer` (no value: wait for `complete`).
  void setAutoAnswer(std::optional<FakeAnswer> answer);
  /// Completes the `index`-th task with `answer`; false when it already completed.
  bool complete(std::size_t index, const FakeAnswer& answer);

 private:
  struct Shared;
  std::shared_ptr<Shared> state_;
};

}  // namespace platform::testing
