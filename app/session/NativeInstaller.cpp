// SPDX-License-Identifier: Apache-2.0
#include "app/session/NativeInstaller.h"

#include <algorithm>

#include "app/olderclient/OlderClientSession.h"
#include "app/olderclient/OlderRequest.h"
#include "app/olderclient/URLConnectionHandler.h"
#include "app/olderclient/URLRequestUserAgent.h"
#include "app/session/AppVersionModel.h"
#include "app/session/ModernDataManager.h"
#include "app/support/StringHelpers.h"
#include "kit/core/AnswerBounds.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/ui/Application.h"

namespace brenvold {
namespace {

// Takes native app versions from a waiting list to the platform's installer, one manifest request
// at a time. A request takes over the whole waiting list as the installing list, and versions
// queued meanwhile wait until that connection reports its end. The answer's Location is opened as
// the install link, after which the installing versions are finished at once or when the
// application becomes active. Whether a request runs is told by manifestConnection_ alone, so
// callbacks compare their connection with it before touching the lists. Lists are emptied before
// versions are announced, so a listener sees the settled state.
constexpr std::string_view kInstallLog = "session";

// Compares object identity, not uuid: two models of the same version count as different.
bool holds(const NativeInstaller::Versions& list, const AppVersionModel* version) {
  return std::any_of(list.begin(), list.end(), [version](const auto& held) { return held.get() == version; });
}

}  // namespace

NativeInstaller::~NativeInstaller() {
  // Moving the pointer out leaves the member null before cancel runs, so a callback made during
  // the cancel matches no current connection.
  if (auto connection = std::move(manifestConnection_)) connection->cancel();
}

bool NativeInstaller::installApp(const std::shared_ptr<AppVersionModel>& version) {
  platform::RunLoop::assertMainThread();
  if (!version || version->type() != "NATIVE" || isInstallingApp(*version)) return false;
  installApplications(Versions{version});
  return true;
}

void NativeInstaller::installApplications(const Versions& versions) {
  platform::RunLoop::assertMainThread();
  for (const auto& version : versions) {
    // Null entries are dropped here and in markInstallingApp, which is why later loops dereference
    // the lists' entries unchecked.
    if (version && version->canInstallNativeApp() && version->type() == "NATIVE")
      installApplications_.push_back(version);
  }
  checkAppsForInstall();
}

void NativeInstaller::checkAppsForInstall() {
  platform::RunLoop::assertMainThread();
  // This check is what keeps requests single; installNativeApplications does not repeat it and
  // would replace a running connection.
  if (!manifestConnection_ && !installApplications_.empty()) installNativeApplications();
}

void NativeInstaller::installNativeApplications() {
  platform::RunLoop::assertMainThread();
  installingApplications_ = std::move(installApplications_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  installApplications_.clear();
  std::string query;
  for (const auto& version : installingApplications_) {
    if (!version->isDeviceSupportedByApp()) continue;
    // Testing the query rather than the position avoids a leading separator when the first version
    // is skipped: uuids a and b give versionUuid=a&versionUuid=b.
    if (!query.empty()) query += '&';
    query += "versionUuid=" + platform::percentEncodeQueryValue(version->uuid().value_or(""));
  }
  const auto server = session_.serverUrl();
  const auto url =
      server ? platform::URL::fromString(OlderRequest::apiUrl(session_, "/apps/ios/manifest?" + query)) : std::nullopt;
  if (!url) {
    // Without a server nothing can be asked: the versions are done.
    announceVersions(std::exchange(installingApplications_, {}));
    return;
  }
  auto request = OlderRequest::prepared(*url, platform::Seconds(session_.connectionTimeout()), session_);
  brenvoldkit::boundAnswer(request, brenvoldkit::kRecordAnswer);
  // shared_from_this needs the installer to be owned by a shared_ptr already; otherwise it throws.
  manifestConnection_ = URLConnection::create(std::move(request), shared_from_this(), session_.token());
}

bool NativeInstaller::isInstallingApp(const AppVersionModel& version) const {
  platform::RunLoop::assertMainThread();
  return holds(installApplications_, &version) || holds(installingApplications_, &version);
}

void NativeInstaller::markInstallingApp(const std::shared_ptr<AppVersionModel>& version, bool to) {
  platform::RunLoop::assertMainThread();
  if (!version) return;
  if (to) {
    installingApplications_.push_back(version);
  } else {
    // Removes every entry of this version, so one call undoes repeated marking.
    std::erase(installingApplications_, version);
  }
}

void NativeInstaller::finishInstallingOnActivation() {
  platform::RunLoop::assertMainThread();
  // While the request runs its link has not gone out yet, so an activation in that time must not
  // finish the versions.
  if (!installingApplications_.empty() && !manifestConnection_)
    announceVersions(std::exchange(installingApplications_, {}));
}

void NativeInstaller::finishInstalls(const std::function<bool(const AppVersionModel& version)>& done) {
  platform::RunLoop::assertMainThread();
  Versions finished;
  std::erase_if(installingApplications_, [&](const auto& version) {
    if (!version || !done(*version)) return false;
    finished.push_back(version);
    return true;
  });
  // Announced only after the erase is complete: a listener that changed the list during it would
  // invalidate the iteration.
  announceVersions(finished);
}

// Unlike the other ways out of the installing list, this one announces nothing.
void NativeInstaller::clear() {
  platform::RunLoop::assertMainThread();
  if (auto connection = std::move(manifestConnection_)) connection->cancel();
  installApplications_.clear();
  installingApplications_.clear();
}

void NativeInstaller::announceVersions(const Versions& versions) {
  for (const auto& version : versions) version->postActionTypeChanged();
}

std::optional<platform::URLRequest> NativeInstaller::willSendRequest(
    URLConnection& connection, platform::URLRequest request, const platform::HTTPURLResponse& redirectResponse) {
  platform::RunLoop::assertMainThread();
  // The redirect answer's header fields only: the proposed request carries the device key.
  OlderRequestLog::redirect("", request, redirectResponse);
  if (&connection == manifestConnection_.get()) {
    const auto scheme = request.url().scheme();
    // A redirect to another scheme is not followed as a web request; its Location is left for
    // didReceiveResponse to hand to the platform.
    if (scheme != "http" && scheme != "https") return std::nullopt;
  }
  return request;
}

void NativeInstaller::didReceiveResponse(URLConnection& connection, const platform::HTTPURLResponse& response) {
  platform::RunLoop::assertMainThread();
  platform::Log::debug(kInstallLog, [&] {
    return stringWithFormat("### didReceiveResponse:\n%@\nStatus: %@\n",
                            {response.url().absoluteString(), std::to_string(response.statusCode())});
  });
  if (&connection != manifestConnection_.get()) return;
  auto& application = platform::ui::Application::shared();
  if (const auto location = response.value("Location"); location && platform::URL::fromString(*location)) {
    if (application.canOpenURL(*location)) application.open(*location);
  }
  for (const auto& version : installingApplications_) newer_->hasInstalledWithAppVersion(*version);
  Versions done;
  // Still active means that nothing has taken the focus, so no later activation can be counted on
  // to finish these versions; otherwise they stay listed for finishInstallingOnActivation.
  if (application.applicationState() == platform::ui::Application::State::active) {
    done = std::exchange(installingApplications_, {});
  }
  // Dropped here: the connection still reports its end, which starts the versions queued meanwhile.
  manifestConnection_.reset();
  announceVersions(done);
}

void NativeInstaller::connectionDidFinishLoading(URLConnection& connection) {
  platform::RunLoop::assertMainThread();
  platform::Log::debug(kInstallLog, [&] {
    return stringWithFormat("### connectionDidFinishLoading:\n%@", {connection.request().url().absoluteString()});
  });
  // Usually already null after the response. If a newer request has started since, the pointers
  // differ and it is kept, and the check below then starts nothing.
  if (&connection == manifestConnection_.get()) manifestConnection_.reset();
  checkAppsForInstall();
}

void NativeInstaller::didFailWithError(URLConnection& connection, const platform::NetworkError& error) {
  platform::RunLoop::assertMainThread();
  platform::Log::error(kInstallLog, stringWithFormat("### didFailWithError:%@", {error.localizedDescription()}));
  // A failure after the response, or of a connection dropped by clear, is only logged: its
  // versions have already been dealt with.
  if (!manifestConnection_ || &connection != manifestConnection_.get()) return;
  manifestConnection_.reset();
  announceVersions(std::exchange(installingApplications_, {}));
}

}  // namespace brenvold
