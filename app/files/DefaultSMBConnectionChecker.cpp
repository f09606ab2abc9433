// SPDX-License-Identifier: Apache-2.0
#include "app/files/DefaultSMBConnectionChecker.h"

namespace brenvold {

DefaultSMBConnectionChecker::DefaultSMBConnectionChecker(std::shared_ptr<const CredentialsAccessor> credentials)
    : credentials_(std::move(credentials)) {}

std::variant<std::unique_ptr<SMBCheckProcess>, SMBCheckAnswer> DefaultSMBConnectionChecker::takeProgram() {
  std::vector<std::unique_ptr<SMBCheckProcess>> ended;
  std::unique_lock lock(mutex_);
  while (!waiting_.empty()) {
    auto program = std::move(waiting_.back());
    waiting_.pop_back();
    if (program->usable()) return program;
    ended.push_back(std::move(program));
  }
  lock.unlock();
  return SMBCheckProcess::start();
}

void DefaultSMBConnectionChecker::giveBack(std::unique_ptr<SMBCheckProcess> program, const CheckStop& stop) {
  {
    std::lock_guard lock(mutex_);
    if (program->usable() && !stop.stopped()) {
      waiting_.push_back(std::move(program));
      return;
    }
  }
  // A program that cannot go on (its check was stopped) ends here, before the check answers; so
  // does one whose check's user left after it answered (the rest at that end may have come first).
  program.reset();
}

void DefaultSMBConnectionChecker::check(std::shared_ptr<const Share> share, std::shared_ptr<CheckStop> stop,
                                        Completion completion) {
  auto checked = target(*share, *credentials_);
  if (!checked) return completion(checked.error());
  if (stop->stopped()) return completion(stoppedResult());
  const auto& [url, credential] = checked.value();
  auto program = takeProgram();
  std::optional<SMBCheckAnswer> answer;
  if (auto* running = std::get_if<std::unique_ptr<SMBCheckProcess>>(&program)) {
    answer = (*running)->check({url.absoluteString(), credential.user, credential.password}, *stop);
    giveBack(std::move(*running), *stop);
  } else {
    answer = std::get<SMBCheckAnswer>(std::move(program));
  }
  if (!answer) return completion(stoppedResult());
  using Kind = ShareConnectionError::Kind;
  switch (answer->outcome) {
    case SMBCheckAnswer::Outcome::opened:
      return completion(true);
    case SMBCheckAnswer::Outcome::clientUnavailable:
      return completion(ShareConnectionError{Kind::couldNotInitializeSmbClient, std::move(answer->error)});
    case SMBCheckAnswer::Outcome::notOpened:
      return completion(ShareConnectionError{Kind::shareConnectionError, std::move(answer->error)});
  }
}

void DefaultSMBConnectionChecker::rest() {
  std::vector<std::unique_ptr<SMBCheckProcess>> ending;
  {
    std::lock_guard lock(mutex_);
    ending.swap(waiting_);
  }
  // Each ends at the end of its input; waits for their ends outside the lock.
  ending.clear();
}

}  // namespace brenvold
