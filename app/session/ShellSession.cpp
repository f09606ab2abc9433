// SPDX-License-Identifier: Apache-2.0
#include "app/session/ShellSession.h"

#include "app/session/ModernDataManager.h"
#include "app/support/AppEnvironment.h"

namespace brenvold {

std::shared_ptr<ShellSession> ShellSession::shared() {
  static const auto none = std::make_shared<ShellSession>();
  auto session = AppEnvironment::current()->shellSession.get();
  return session ? session : none;
}

std::shared_ptr<ShellSession> ShellSession::setShared(std::shared_ptr<ShellSession> session) {
  return AppEnvironment::current()->shellSession.exchange(std::move(session));
}

bool ShellSession::isShared() const { return ModernDataManager::instance()->isShared(); }

bool ShellSession::isEnrolled() const { return ModernDataManager::instance()->isEnrolled(); }

bool ShellSession::showTeacherView() const { return ModernDataManager::instance()->showTeacherView(); }

std::shared_ptr<brenvoldkit::UserInfoWrapper> ShellSession::currentAuthorization() const {
  return ModernDataManager::instance()->currentAuthorization();
}

std::vector<brenvoldkit::Course> ShellSession::teacherCourses() const {
  return ModernDataManager::instance()->education.teacherCourses;
}

}  // namespace brenvold
