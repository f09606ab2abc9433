// SPDX-License-Identifier: Apache-2.0
#include "app/catalog/ApplicationActionHandler.h"

#include "app/catalog/ActionViewController.h"
#include "app/catalog/RequestAppViewController.h"
#include "app/olderclient/OlderClientSession.h"
#include "app/session/AppSettings.h"
#include "app/session/AppVersionModel.h"
#include "app/session/CatalogSession.h"
#include "app/session/NewerSession.h"
#include "app/session/PublicAppModel.h"
#include "app/support/MainQueue.h"
#include "app/support/StringHelpers.h"
#include "kit/catalog/AppDeployment.h"
#include "kit/devices/PushDevice.h"
#include "kit/devices/PushDeviceApi.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"

namespace brenvold {

namespace {

using platform::ui::AlertAction;
using platform::ui::AlertController;
using platform::ui::ViewController;
using Presenter = std::shared_ptr<ViewController>;

// Carries out one action on an app version: opens it, installs it by server deployment or
// directly, shows a request or review form, or drops its update subscription. handleAction picks
// the helper by action code. Install and unsubscribe may start a request whose answer is posted to
// the main queue and dropped there if the user token taken at the start is no longer current.
// Timed notices and error alerts pass the same queue and token check, and postActionTypeChanged
// tells listeners when the install or subscription state may have changed.
constexpr double kNoticeMilliseconds = 2000;
constexpr double kUnsubscribeNoticeMilliseconds = 1600;

std::string textOrEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

/// The newer session as the catalogue's session hands it in; none without one.
std::shared_ptr<NewerSession> newerSessionOf(const std::shared_ptr<CatalogSession>& session) {
  return session ? session->newerSession() : nullptr;
}

// Missing settings, a missing key and an empty key all count as not enrolled. The result decides
// in deploymentAnswered whether a failed deployment may fall back to a direct install.
bool isEnrolledDevice(const AppSettings* settings) {
  const auto key = settings ? settings->managedDeviceKey() : std::nullopt;
  return key && !key->empty();
}

/// What the presenter shows goes first; the presenter may be gone by the time the queue runs.
void presentReplacing(const std::weak_ptr<ViewController>& weakPresenter,
                      const std::shared_ptr<AlertController>& alert) {
  const auto presenter = weakPresenter.lock();
  if (!presenter) return;
  if (presenter->presentedViewController()) presenter->dismiss(true);
  presenter->present(alert, true);
}

/// A notice of the user of `user`, shown while that user has not left, for `milliseconds`.
void showTimedNotice(const std::string& text, double milliseconds, const Presenter& presenter,
                     const UserLifetime::Token& user) {
  // The token is checked when the queue runs, not when the notice is asked for, and the weak
  // presenter means a waiting notice does not keep a closed screen alive.
  postToMain([text, milliseconds, weak = std::weak_ptr<ViewController>(presenter), user] {
    if (!user.current()) return;
    auto alert = std::make_shared<AlertController>(std::nullopt, text, AlertController::Style::alert);
    presentReplacing(weak, alert);
    // Milliseconds become seconds, so 1600 gives 1.6. The alert is held weakly and must still be
    // presented: one that was already dismissed or replaced is left alone.
    postToMainAfter(platform::Seconds(milliseconds / 1000.0), user,
                    [weakAlert = std::weak_ptr<AlertController>(alert)] {
                      const auto shown = weakAlert.lock();
                      if (shown && shown->presentingViewController()) shown->dismiss(true);
                    });
  });
}

std::shared_ptr<AlertController> okAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<AlertController>(title, message, AlertController::Style::alert);
  alert->addAction(std::make_shared<AlertAction>(localizedStringForKey("OK"), AlertAction::Style::cancel));
  return alert;
}

void showErrorAlert(const std::string& title, const std::string& message, const Presenter& presenter,
                    const UserLifetime::Token& user) {
  postToMain([title, message, weak = std::weak_ptr<ViewController>(presenter), user] {
    if (user.current()) presentReplacing(weak, okAlert(title, message));
  });
}

void showNotInstallableAlert(const Presenter& presenter) {
  presenter->present(okAlert(localizedStringForKey("Hint"), localizedStringForKey("AppIsNotInstallable")), true);
}

// Serves both users without app deploying and deployments that failed on a device free to install
// by itself. Types other than NATIVE and PUBLIC end here without effect.
void directInstall(const std::shared_ptr<AppVersionModel>& version, const Presenter& presenter,
                   const UserLifetime::Token& user) {
  const auto& type = version->type();
  if (type == "NATIVE") {
    std::string text = localizedStringForKey("Installing");
    // Both parts or neither: Notes with version 2.1 appends " Notes 2.1", while a missing version
    // leaves just the dots added below.
    if (version->name() && version->version()) text += " " + *version->name() + " " + *version->version();
    showTimedNotice(text + "...", kNoticeMilliseconds, presenter, user);
    version->installApplication();
  } else if (type == "PUBLIC") {
    version->open();
  }
}

// Runs on the main queue, with a null answer standing for a failed request. Success is announced
// and recorded; a failure is reported when the answer forbids direct download or the device is
// enrolled; any other failure turns into a direct install. A null answer on a device that is not
// enrolled thus installs directly, while on an enrolled one it raises the alert.
void deploymentAnswered(const std::shared_ptr<brenvoldkit::AppDeployment>& answer,
                        const std::shared_ptr<AppVersionModel>& version, const Presenter& presenter,
                        const std::shared_ptr<CatalogSession>& session, const AppSettings* settings) {
  const bool enrolled = isEnrolledDevice(settings);
  const auto user = userToken(session);
  // Whatever the answer: the tile spins on from its own deadline (a minute at most), and on an
  // enrolled device the device's record tells when the app is there.
  if (session) session->markInstallingApp(version, false);
  const std::string providers = answer ? answer->deploymentProviderTypesString() : "";
  // An answer that names no provider (or no answer) is told without one.
  const auto told = [&](const char* withProviders, const char* without) {
    return providers.empty()
               ? stringWithFormat(localizedStringForKey(without),
                                  {textOrEmpty(version->name()), textOrEmpty(version->version())})
               : stringWithFormat(localizedStringForKey(withProviders),
                                  {textOrEmpty(version->name()), textOrEmpty(version->version()), providers});
  };
  const auto failedAlert = [&] {
    showErrorAlert(localizedStringForKey("App deployment failed"),
                   told("%@ %@ could not be deployed via %@.", "%@ %@ could not be deployed."), presenter, user);
  };
  if (answer && answer->successful == true) {
    showTimedNotice(told("Deployed %@ %@ via %@", "Deployed %@ %@"), kNoticeMilliseconds, presenter, user);
    if (const auto modern = newerSessionOf(session)) {
      modern->hasInstalledWithAppVersion(*version);
      if (enrolled) modern->addInstallingApp(version);
    }
  } else if ((answer && answer->allowDirectDownload == false) || enrolled) {
    // An enrolled device has no other way to install: the failure is said, not swallowed.
    failedAlert();
  } else {
    directInstall(version, presenter, user);
  }
  // Posted last, after the installing mark is cleared and the chosen branch has run, so that
  // listeners read the new state.
  version->postActionTypeChanged();
}

// Chooses between deployment and direct install. Deployment needs a session whose user rights
// report app deploying; without a session, its rights or that feature, the version goes straight
// to directInstall.
void install(const std::shared_ptr<AppVersionModel>& version, const Presenter& presenter,
             const std::shared_ptr<CatalogSession>& session, const std::shared_ptr<AppSettings>& settings) {
  // A PUBLIC version is exempt from canInstallNativeApp and needs only device support; every other
  // type must pass both.
  if (!version->isDeviceSupportedByApp() || (version->type() != "PUBLIC" && !version->canInstallNativeApp())) {
    showNotInstallableAlert(presenter);
    return;
  }
  const auto user = session ? session->userRights() : nullptr;
  if (!user || !user->versionHasAppDeploying()) {
    directInstall(version, presenter, userToken(session));
    return;
  }
  // Moves the answer to the main queue, whichever thread brings it. The token is taken now, so a
  // user who leaves while the request runs gets neither an alert nor a direct install from its
  // answer.
  const auto answered = [version, presenter, session, settings,
                         token = userToken(session)](std::shared_ptr<brenvoldkit::AppDeployment> answer) {
    postToMain([answer = std::move(answer), version, presenter, session, settings, token] {
      if (token.current()) deploymentAnswered(answer, version, presenter, session, settings.get());
    });
  };
  const auto modern = newerSessionOf(session);
  // Without both uuids no deployment request can be made and no answer would ever come: the
  // version is not marked and the install ends as a failed request.
  if (!modern || !version->uuid() || !version->appUuid()) {
    answered(nullptr);
    return;
  }
  modern->createAppDeployment(version, answered);
  // The session cannot be null here, as modern was obtained from it. Even an immediate answer is
  // only posted to the main queue, so deploymentAnswered clears the mark after it is set here.
  session->markInstallingApp(version, true);
  // Told at once, so that the tiles and the detail screen show the install while it runs.
  version->postActionTypeChanged();
}

void embed(const std::shared_ptr<ViewController>& child, const Presenter& presenter,
           ApplicationActionEmbeddingView& embedding) {
  const auto childView = child->view();
  const auto container = embedding.containerView();
  // Turned off before the constraints are activated, else constraints derived from the view's
  // frame would clash with the four below.
  childView->setTranslatesAutoresizingMaskIntoConstraints(false);
  container->addSubview(childView);
  // The child must already be in the container, since constraints between two views need a common
  // ancestor. Pinning all four edges makes the form follow the container's size.
  platform::ui::LayoutConstraint::activate({
      childView->leadingAnchor().constraintEqualTo(container->leadingAnchor()),
      childView->trailingAnchor().constraintEqualTo(container->trailingAnchor()),
      childView->topAnchor().constraintEqualTo(container->topAnchor()),
      childView->bottomAnchor().constraintEqualTo(container->bottomAnchor()),
  });
  // closeActionForm later follows this parent link to end editing around an embedded form.
  presenter->addChildViewController(child);
  child->didMoveToParentViewController(presenter);
}

void push(const std::shared_ptr<ViewController>& screen, const Presenter& presenter, bool animated) {
  if (const auto navigation = presenter->navigationController(); navigation && screen) {
    navigation->pushViewController(screen, animated);
  }
}

// Works on PublicAppModel versions only and ignores others. The form is embedded just when the
// presenter offers both a container and the sending flag; with either missing it is pushed.
void request(const std::shared_ptr<AppVersionModel>& version, const Presenter& presenter, bool animated) {
  const auto app = std::dynamic_pointer_cast<PublicAppModel>(version);
  if (!app) return;
  const auto embedding = std::dynamic_pointer_cast<ApplicationActionEmbeddingView>(presenter);
  const auto sendingView = std::dynamic_pointer_cast<RequestAppViewControllerEmbeddingView>(presenter);
  if (embedding && sendingView) {
    embed(RequestAppViewController::initWithPublicApplication(app, sendingView), presenter, *embedding);
    return;
  }
  push(RequestAppViewController::initWithPublicApplication(app), presenter, animated);
}

// Reject and approve share one form, told apart by approve. Unlike in request, a container alone
// is enough for embedding; the form's last argument is true on that path and false when it is
// pushed.
void review(const std::shared_ptr<AppVersionModel>& version, bool approve, const Presenter& presenter, bool animated,
            const std::shared_ptr<CatalogSession>& session) {
  if (const auto embedding = std::dynamic_pointer_cast<ApplicationActionEmbeddingView>(presenter)) {
    embed(ActionViewController::initWithApplication(version, approve, session, true), presenter, *embedding);
    return;
  }
  push(ActionViewController::initWithApplication(version, approve, session, false), presenter, animated);
}

void unsubscribe(const std::shared_ptr<AppVersionModel>& version, const Presenter& presenter,
                 const std::shared_ptr<CatalogSession>& session) {
  showTimedNotice(
      localizedStringForKey("Unsubscribing from updates of app") + " " + textOrEmpty(version->name()) + "...",
      kUnsubscribeNoticeMilliseconds, presenter, userToken(session));
  const auto appUuid = version->appUuid();
  const auto modern = newerSessionOf(session);
  const auto pushDevice = modern ? modern->pushDeviceRecord() : nullptr;
  if (!appUuid || !pushDevice) return;
  // The local record changes only from the server's answer, so that a refused unsubscribe does
  // not look done while the server keeps sending updates.
  brenvoldkit::PushDevice changed = *pushDevice;
  // erase returns the number removed, so 0 means the app was not subscribed and no request is
  // sent.
  if (changed.subscribedApps().erase(*appUuid) == 0) return;
  // Held weakly so that a pending request does not keep the newer session alive; if that is gone
  // by then, the answer is not recorded.
  const std::weak_ptr<NewerSession> weakModern = modern;
  brenvoldkit::PushDeviceApi::update(changed, [version, presenter, weakModern, token = userToken(session)](
                                                  std::shared_ptr<brenvoldkit::PushDevice> answer) {
    postToMain([answer = std::move(answer), version, presenter, weakModern, token] {
      if (!token.current()) return;
      if (answer) {
        if (const auto manager = weakModern.lock()) manager->pushDeviceUpdated(answer);
      } else {
        showErrorAlert(localizedStringForKey("Error"),
                       stringWithFormat(localizedStringForKey("Unsubscribing from updates of %@ failed."),
                                        {textOrEmpty(version->name())}),
                       presenter, token);
      }
      version->postActionTypeChanged();
    });
  });
}

}  // namespace

void closeActionForm(platform::ui::ViewController& form, bool embedded) {
  if (embedded) {
    // Asking an unloaded parent for its view would load it just to end editing, hence the
    // isViewLoaded check.
    if (const auto parent = form.parentViewController(); parent && parent->isViewLoaded()) {
      parent->view()->endEditing(true);
    }
    form.dismiss(true);
    return;
  }
  const auto navigation = form.navigationController();
  if (!navigation) return;
  navigation->view()->endEditing(true);
  // A stack's root cannot be popped, so with one screen the navigation goes as a whole; with
  // three, a pop leaves two.
  if (navigation->viewControllers().size() == 1) {
    navigation->dismiss(true);
  } else {
    navigation->popViewController(true);
  }
}

ApplicationActionHandler::ApplicationActionHandler(std::weak_ptr<CatalogSession> session,
                                                   std::shared_ptr<AppSettings> settings)
    : session_(std::move(session)), settings_(std::move(settings)) {}

// The session is locked for each action that needs it and may be null by then: install goes direct
// and unsubscribe sends no request.
void ApplicationActionHandler::handleAction(ApplicationActionType code, const std::shared_ptr<AppVersionModel>& version,
                                            const std::shared_ptr<platform::ui::ViewController>& presenter,
                                            bool animated, const std::function<void()>& completion) {
  platform::RunLoop::assertMainThread();
  // Returning here skips completion, so a caller must not count on it to run.
  if (!version || version->blockAction()) return;
  // Without a presenter no action runs, not even open, yet completion is still called.
  if (presenter) {
    switch (code) {
      case ActionType::store:
      case ActionType::open:
        version->open();
        break;
      case ActionType::install:
      case ActionType::update:
      case ActionType::downgrade:
      case ActionType::installAgain:
        install(version, presenter, session_.lock(), settings_);
        break;
      case ActionType::request:
        request(version, presenter, animated);
        break;
      case ActionType::reject:
      case ActionType::approve:
        review(version, code == ActionType::approve, presenter, animated, session_.lock());
        break;
      case ActionType::unsubscribe:
        unsubscribe(version, presenter, session_.lock());
        break;
      default:
        break;
    }
  }
  if (completion) completion();
}

}  // namespace brenvold
