// SPDX-License-Identifier: Apache-2.0
#include "app/shell/SystemMessages.h"

#include <algorithm>

#include "platform/media/CaptureAuthorization.h"
#include "platform/ui/ScreenText.h"
#include "platform/ui/UserNotificationCenter.h"

namespace brenvold {
namespace {

using platform::media::CaptureMediaType;
using platform::ui::ScreenText;
using platform::ui::UserNotificationCenter;

std::string bannerLine(const platform::ui::NotificationContent& content) {
  // With neither text there is no line at all, not a bare "Notification". With only one, the other
  // leaves no gap: title "Hi" and an empty body give `Notification "Hi"`.
  if (content.title.empty() && content.body.empty()) return {};
  std::string line = "Notification";
  for (const auto* text : {&content.title, &content.body}) {
    if (!text->empty()) line += " " + ScreenText::quote(*text);
  }
  return line + "\n";
}

std::string promptLine(CaptureMediaType type) {
  // Every type other than video is worded as the microphone.
  const std::string device = type == CaptureMediaType::video ? "camera" : "microphone";
  return "System asks: " + device + " access (answer: access " + device + " grant|deny)\n";
}

}  // namespace

// Starting at the current count makes everything delivered so far count as seen. Seen and shown
// problems start equal, so a `userActs` before the first `lines` moves nothing.
SystemMessages::SystemMessages(std::size_t settingsProblemsSeen)
    : bannersSeen_(UserNotificationCenter::current().deliveredNotifications().size()),
      settingsProblemsSeen_(settingsProblemsSeen),
      settingsProblemsShown_(settingsProblemsSeen) {}

std::string SystemMessages::settingsProblemText(const platform::UserDefaultsError& problem) {
  using Kind = platform::UserDefaultsError::Kind;
  // Two levels up from the file: for `/data/prefs/app.json` this names `/data`.
  const std::string folder = problem.file.parent_path().parent_path().string();
  switch (problem.kind) {
    case Kind::writeFailed:
      return problem.message +
             ". The change is kept while the program runs and saved as soon as it can be: free space in " + folder +
             " (or fix what stops the write there) before you quit, or it is lost.";
    case Kind::corruptFile:
      return "The settings file " + problem.file.string() + " could not be read and was moved to " +
             (problem.movedTo ? problem.movedTo->string() : std::string("another name")) +
             ": the settings it held are not used (they start again from their defaults). Look at it there or "
             "remove it.";
    case Kind::readFailed:
      return problem.message +
             ". The settings it holds are not used and no change is saved in this run: fix or remove that file, "
             "or start with another --data-home DIR.";
  }
  // Reached only for a kind without a case above. Leaving out a `default` lets the compiler warn
  // when a new kind is not handled.
  return problem.message;
}

std::string SystemMessages::lines() {
  std::string text;
  const auto& delivered = UserNotificationCenter::current().deliveredNotifications();
  // The count seen is also the index of the first unseen banner: with 2 seen of 5 delivered,
  // entries 2, 3 and 4 are printed. Nothing is marked as seen here, so drawing the screen again
  // repeats them.
  for (std::size_t i = std::min(bannersSeen_, delivered.size()); i < delivered.size(); ++i) {
    text += bannerLine(delivered[i].content);
  }
  // Prompts have no counter: each is printed for as long as it is pending, whatever the user does
  // in between.
  for (const auto type : platform::media::CaptureAuthorization::shared().pendingPrompts()) text += promptLine(type);
  const auto problems = platform::UserDefaults::problemsFrom(settingsProblemsSeen_);
  for (const auto& problem : problems) {
    text += "Settings not kept " + ScreenText::quote(settingsProblemText(problem)) + "\n";
  }
  // Remembers how far the problems were printed without marking them as seen. With 1 seen and 2
  // new ones this becomes 3; `userActs` then moves the seen count to 3, and a problem that arrived
  // after this call has index 3 and still appears next time. The maximum keeps the count from
  // going back.
  settingsProblemsShown_ = std::max(settingsProblemsShown_, settingsProblemsSeen_ + problems.size());
  return text;
}

void SystemMessages::userActs() {
  bannersSeen_ = UserNotificationCenter::current().deliveredNotifications().size();
  // Only what was on show: what came since (before the first screen) is shown next.
  settingsProblemsSeen_ = settingsProblemsShown_;
}

}  // namespace brenvold
