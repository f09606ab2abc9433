// SPDX-License-Identifier: Apache-2.0
// The session objects documented main-only refuse a call from another thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "app/olderclient/GetUsernameHandler.h"
#include "app/session/AppSettings.h"
#include "app/session/DataManager.h"
#include "app/session/ModernDataManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace brenvold {
namespace {

#ifndef NDEBUG
// Checks, in builds without NDEBUG, that several session entry points end the process when a
// second thread calls them, while the same call returns normally on the main thread. The main run
// loop is reset before the settings, coordinator and handler are built upon each other. Each
// listed call then runs twice, first directly and then on a new thread inside a death check.
TEST(MainThreadContractDeathTest, EntryPointsRefuseAnotherThread) {
  // In this style the death check starts the test program again and reruns the test up to the
  // checked statement, so the setup has to be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  platform::RunLoop::resetMainForTesting(std::make_shared<platform::ManualClock>());
  const auto settings =
      std::make_shared<AppSettings>(std::make_shared<platform::UserDefaults>(), platform::Bundle::main());
  const auto coordinator = DataManager::make(settings);
  const auto modern = coordinator->modern();
  const auto loader = std::make_shared<GetUsernameHandler>(coordinator->user());
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"AppSettings::setCurrentUrl", [&] { settings->setCurrentUrl("https://mdm.example.com"); }},
      {"ModernDataManager::isEnrolled", [&] { (void)modern->isEnrolled(); }},
      {"UserSession::localizedErrorMessageForCode",
       [&] { (void)coordinator->user()->localizedErrorMessageForCode("2003"); }},
      {"LoginChain::loginErrorMessage", [&] { (void)coordinator->chain().loginErrorMessage(); }},
      {"URLConnectionHandler::requestWithUrlString",
       [&] { (void)loader->requestWithUrlString("https://mdm.example.com"); }},
  };
  for (const auto& [who, call] : calls) {
    call();  // on the main thread: fine
    EXPECT_DEATH(std::thread(call).join(), "") << who;
  }
}
#endif

}  // namespace
}  // namespace brenvold
