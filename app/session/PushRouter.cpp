// SPDX-License-Identifier: Apache-2.0
#include "app/session/PushRouter.h"

#include "app/components/NotificationHelper.h"
#include "app/olderclient/UserModel.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ApplicationDelegate.h"
#include "app/session/ApplicationListModel.h"
#include "app/session/LoginChain.h"
#include "app/session/ModernDataManager.h"
#include "app/session/SessionModels.h"
#include "app/session/UserSession.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogRedaction.h"
#include "platform/ui/Application.h"
#include "platform/ui/UserNotificationCenter.h"

namespace brenvold {
namespace {

// Keeps the device's push token and turns each arriving payload into a banner, a command and a
// reload of the app lists. Both registration callbacks end in setApnToken, which stores the token
// and passes it to the running session. Payloads enter at didReceiveRemoteNotification, which
// leaves the text to notificationMessage and the command to handleCommand. The user is asked for
// through user_ at each use instead of being held, because the session can change between calls
// and even while a command is handled.
constexpr std::string_view kPushLog = "session";

}  // namespace

PushRouter::PushRouter(std::function<std::shared_ptr<UserSession>()> user, std::shared_ptr<AppSettings> settings,
                       std::weak_ptr<ApplicationDelegate> delegate)
    : user_(std::move(user)), settings_(std::move(settings)), delegate_(std::move(delegate)) {}

PushRouter::~PushRouter() = default;

void PushRouter::registerAPN() {
  platform::RunLoop::assertMainThread();
  using namespace platform::ui::AuthorizationOptions;
  // The platform answers with the delegate's did-register-settings, which asks the user and
  // registers for pushes only when they allow it.
  platform::ui::Application::shared().registerUserNotificationSettings(badge | sound | alert);
  if (apnToken_) platform::Log::debug(kPushLog, [&] { return "apnToken: " + *apnToken_; });
}

void PushRouter::setApnToken(const std::optional<std::string>& token) {
  platform::RunLoop::assertMainThread();
  apnToken_ = token;
  // The session gets an empty text where apnToken_ holds none. With no session running, only the
  // stored copy changes.
  if (const auto user = user_()) user->newer()->didSetApnToken(token.value_or(""));
}

void PushRouter::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<std::uint8_t>& deviceToken) {
  platform::RunLoop::assertMainThread();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  // Each byte gives two digits, high half first, so leading zeros survive: the bytes 0x0a 0xf3
  // become "0af3", and 32 bytes make 64 characters.
  for (const auto byte : deviceToken) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0f];
  }
  setApnToken(token);
  // The token addresses this device's pushes: its value stays out of the log.
  platform::Log::debug(kPushLog, [] { return "My token is: " + std::string(platform::kRedactedValue); });
}

void PushRouter::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  platform::RunLoop::assertMainThread();
  platform::Log::error(kPushLog, "Failed to get token, error: " + error);
  // A failure also discards the token of an earlier successful registration.
  setApnToken(std::nullopt);
}

std::string PushRouter::notificationMessage(const nlohmann::json& payload) {
  std::optional<std::string> message;
  // For a payload that is no object, end() stands for "not found", so the checks below fall
  // through to the default text.
  const auto aps = payload.is_object() ? payload.find("aps") : payload.end();
  if (aps != payload.end() && aps->is_object()) {
    const auto alert = aps->find("alert");
    if (alert != aps->end() && alert->is_object()) {
      const auto key = alert->find("loc-key");
      const auto body = alert->find("body");
      if (key != alert->end() && key->is_string()) {
        // Only a text of the string tables is a format; an unknown key is shown as it stands.
        const auto& name = key->get_ref<const std::string&>();
        const auto found = platform::Bundle::main().localizedString(name, "Localizable", "");
        const auto text = found.empty() ? std::nullopt : std::optional<std::string>(found);
        std::vector<std::string> arguments;
        // Arguments that are not text are kept as their JSON form, so 3 becomes "3" and later
        // arguments do not move to another position.
        if (const auto args = alert->find("loc-args"); args != alert->end() && args->is_array()) {
          for (const auto& argument : *args)
            arguments.push_back(argument.is_string() ? argument.get<std::string>() : argument.dump());
        }
        if (!text) {
          message = name;
        } else {
          // Without arguments the text skips formatting, so a percent sign in it stays as it is.
          message = arguments.empty() ? *text : stringWithFormat(*text, arguments);
        }
      } else if (body != alert->end() && body->is_string()) {
        // The body counts only when "loc-key" is missing or not a string. A present key wins even
        // if the string tables do not know it.
        message = localizedStringForKey(body->get_ref<const std::string&>());
      }
    } else if (alert != aps->end() && alert->is_string()) {
      message = localizedStringForKey(alert->get_ref<const std::string&>());
    }
  }
  // Covers a payload without a usable alert as well as a text that came out empty, so the
  // dereference below has a value.
  if (!nonEmptyText(message)) message = localizedStringForKey("Notification");
  return *message;
}

void PushRouter::didReceiveRemoteNotification(const nlohmann::json& payload) {
  platform::RunLoop::assertMainThread();
  platform::Log::debug(kPushLog, [&] {
    // Outside input that may carry tokens: its start only, redacted.
    const auto text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "didReceiveRemoteNotification: " + platform::LogRedaction::redactedExcerpt(text, 160);
  });
  auto& application = platform::ui::Application::shared();
  const int badge = application.applicationIconBadgeNumber();
  // On iOS a badge of zero also clears the app's delivered notifications. The number was read
  // beforehand so that it can be put back: 3 goes to 0 and returns to 3.
  application.setApplicationIconBadgeNumber(0);
  application.setApplicationIconBadgeNumber(badge);
  // This comes before the login check, so an active app shows the banner even when nobody is
  // signed in.
  if (application.applicationState() == platform::ui::Application::State::active) {
    NotificationHelper::showNotificationWithMessage(notificationMessage(payload));
  }
  const auto user = user_();
  if (!user || !user->chain().isLoggedIn()) return;
  // Taken before the command runs, to tell afterwards whether the same session still goes on.
  // Holding the shared pointer only keeps the object alive. This is not the push token.
  const auto token = user->token();
  handleCommand(payload);
  // The command may have ended the user's session.
  if (!token.current()) return;
  const auto& model = user->models().userModel();
  if (model && model->couldReadApplications()) user->models().reloadAppsAndInstalledApps();
}

void PushRouter::handleCommand(const nlohmann::json& payload) {
  platform::RunLoop::assertMainThread();
  const auto command = payload.is_object() ? payload.find(kCommandKey) : payload.end();
  // A missing command or one that is not a string is ignored, as is an unknown value further down.
  if (command == payload.end() || !command->is_string()) return;
  const auto& value = command->get_ref<const std::string&>();
  platform::Log::debug(kPushLog, [&] { return "COMMAND: " + value; });
  // Both compliance states lead to the same reset, so the direction of the change makes no
  // difference here.
  if (value == kStateCompliant || value == kStateNonCompliant) {
    if (const auto user = user_()) user->models().resetComplianceViolations();
  } else if (value == kStateWithdrawn) {
    // Set before the delegate is tried, so the setting is recorded even when the delegate is
    // already gone.
    settings_->setResetContent(true);
    if (const auto delegate = delegate_.lock()) {
      delegate->popToRootViewControllerAnimated(true);
      // The way back to the login screen ends the user's session first.
      delegate->reloadControllerAnimated(true);
    }
  }
}

}  // namespace brenvold
