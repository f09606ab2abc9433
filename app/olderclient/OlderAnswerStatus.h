// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

namespace brenvold {

/// Which HTTP statuses of an older-client answer count as success, by the kind of caller. No status
/// of 400 or more is a success for any caller, with or without a login handler (also before the
/// first login).
///
///   caller kind  success   callers
///   -----------  --------  --------------------------------------------------------------------
///   model        200, 201  the loaders and handlers that read a model from the body: every
///                          `checkResponse(connection, logout)`, whoever answers it
///   refusal      200, 201  the public-app request; its 422 is read too, for the server's reason
///                          in "errors", and reported as that refusal (without one, as a failure)
///   decision     200-299   the review decisions, judged when the response header arrives
///   login        200       the user-and-password login (which must also set a session cookie)
///
/// A failing answer to a `checkResponse` with the logout flag ends the session, except 422: the
/// server refused the request's content, the session itself is fine.
enum class OlderAnswerKind { model, refusal, decision, login };

/// Whether an answer with `status` counts as success for a caller of `kind`.
bool answerSucceeds(OlderAnswerKind kind, std::int64_t status);
/// A 422 of the public-app request: read for the refusal it names.
bool answerNamesRefusal(OlderAnswerKind kind, std::int64_t status);
/// A failing answer with this status ends the session when its caller asks for that.
bool failureEndsSession(std::int64_t status);

}  // namespace brenvold
