// SPDX-License-Identifier: Apache-2.0
#pragma once

// How large the organisation's server's answers may be, by what they carry. An answer beyond its
// bound fails as too large (the transport's `dataLengthExceedsMaximum`, the failure its request
// gives for any transport error) at its head when its "Content-Length" says so, else as soon as its
// bytes pass the bound: nothing of it is parsed, kept or written. Each bound lies far above the
// largest real answer of its kind, and far below what would hold up a user: reading an answer costs
// about a tenth of a second per 10 MB.

#include <cstdint>

#include "platform/foundation/URLRequest.h"

namespace brenvoldkit {

/// The bounds of one request's answer: of its body on success, and of the body of an answer with
/// status 400 or more.
struct AnswerBounds {
  std::uint64_t answerBytes = 0;
  std::uint64_t errorBytes = 0;
};

/// An error's body holds an envelope or `{"message"}`: a status, a message, an error code and its
/// text; the demo's are below 200 bytes.
inline constexpr std::uint64_t kErrorAnswerBytes = std::uint64_t{64} << 10;

/// One record, or an envelope of a few: the current authorization with its roles, the settings,
/// the login settings, a device, a push device, one app's details, an invitation, a lesson, a
/// decision's answer. The demo's largest are an app's record with its versions (2.7 KB) and a
/// lesson (2.2 KB); at a login, the current authorization (1.2 KB). A user with a hundred roles,
/// an app with a hundred versions in five languages, stay below 200 KB.
inline constexpr AnswerBounds kRecordAnswer{std::uint64_t{2} << 20, kErrorAnswerBytes};

/// A list that grows with the organisation: the app list (about 1.9 KB an app in the demo, so that
/// the bound holds some 17,000 apps; a catalogue of 10,000 apps is about 18 MB), the catalogue's
/// other lists, lessons, courses and their students, templates, licences, compliance violations.
inline constexpr AnswerBounds kListAnswer{std::uint64_t{32} << 20, kErrorAnswerBytes};

/// A login, whose refusal (451) carries the terms of use to accept, each with its whole text.
inline constexpr AnswerBounds kLoginAnswer{kRecordAnswer.answerBytes, kRecordAnswer.answerBytes};

/// Gives `request` the bounds of its answer.
inline void boundAnswer(platform::URLRequest& request, const AnswerBounds& bounds) {
  request.setMaximumResponseBytes(bounds.answerBytes);
  request.setMaximumErrorResponseBytes(bounds.errorBytes);
}

}  // namespace brenvoldkit
