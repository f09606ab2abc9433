// SPDX-License-Identifier: Apache-2.0
#include "app/olderclient/OlderAnswerStatus.h"

namespace brenvold {
namespace {

// Judges HTTP statuses by the kind of caller. 422 stands apart: it is a success for no kind, names
// a refusal for one of them and does not end a session.
constexpr std::int64_t kUnprocessable = 422;

}  // namespace

bool answerSucceeds(OlderAnswerKind kind, std::int64_t status) {
  switch (kind) {
    case OlderAnswerKind::model:
    case OlderAnswerKind::refusal:
      return status == 200 || status == 201;
    case OlderAnswerKind::decision:
      return status >= 200 && status < 300;
    case OlderAnswerKind::login:
      return status == 200;
  }
  // Reached only by a value outside the four enumerators, which then counts as a failure.
  return false;
}

bool answerNamesRefusal(OlderAnswerKind kind, std::int64_t status) {
  return kind == OlderAnswerKind::refusal && status == kUnprocessable;
}

bool failureEndsSession(std::int64_t status) {
  // 200, 201 and 422 give false; 204, 401 and 500 give true, because the model rule takes no other
  // 2xx status.
  return status != kUnprocessable && !answerSucceeds(OlderAnswerKind::model, status);
}

}  // namespace brenvold
