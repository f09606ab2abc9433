// SPDX-License-Identifier: Apache-2.0
#include "tools/demo-server/LessonSimulation.h"

#include <algorithm>
#include <vector>

namespace demo {
namespace {

// A field that is absent or not a string, such as a null user, reads as empty text instead of
// throwing.
std::string textOf(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pointers refer to the stored records, so they hold only as long as the device list is not
// changed.
std::vector<const Json*> devicesOf(DemoData& data, const std::string& studentUuid) {
  std::vector<const Json*> devices;
  for (const auto& entry : data["devices"]) {
    if (textOf(entry["device"], "user") == studentUuid) devices.push_back(&entry["device"]);
  }
  return devices;
}

/// The lesson's apps the device has not installed, as required apps.
Json missingApps(DemoData& data, const Json& lesson, const Json& device) {
  Json missing = Json::array();
  // A device without an "installedApps" list counts as having nothing installed, so each lesson
  // app found in the data is then missing.
  const Json installed = device.value("installedApps", Json::array());
  for (const auto& appUuid : lesson.value("appUuids", Json::array())) {
    const Json* app = appUuid.is_string() ? data.find("apps", appUuid.get<std::string>()) : nullptr;
    // An app uuid the data doesn't know is skipped, since there is no name or package to report
    // for it.
    if (!app) continue;
    const std::string bundleId = textOf(*app, "internalName");
    // Installed apps are recognised by their bundle identifier, not by the app's uuid, so the
    // app's "internalName" is what gets compared.
    const bool present = std::any_of(installed.begin(), installed.end(),
                                     [&](const Json& i) { return textOf(i, "identifier") == bundleId; });
    if (!present) {
      missing.push_back(
          {{"displayName", app->value("defaultName", "")}, {"packageName", bundleId}, {"appUuid", appUuid}});
    }
  }
  return missing;
}

/// The lesson's apps whose volume-purchase licences are all taken.
Json appsWithoutLicence(DemoData& data, const Json& lesson) {
  Json without = Json::array();
  // Kept in a named copy because items() refers to the object it walks and would outlive a
  // temporary.
  const Json byToken = data["vpp"].value("licenses", Json::object());
  for (const auto& appUuid : lesson.value("appUuids", Json::array())) {
    for (const auto& [token, licences] : byToken.items()) {
      // A licence record without an "AVAILABLE" count reads as 0 and counts as used up, while an
      // app with no licence record at all is not listed.
      const bool exhausted = std::any_of(licences.begin(), licences.end(), [&](const Json& licence) {
        return licence.value("appUuid", Json()) == appUuid &&
               licence.value("licenseCountMap", Json::object()).value("AVAILABLE", 0) == 0;
      });
      if (exhausted) {
        without.push_back(appUuid);
        // One exhausted token is enough; going on could list the same app twice.
        break;
      }
    }
  }
  return without;
}

Json deviceReport(const Json& device, Json missing, Json withoutLicence) {
  Json problems = Json::array();
  // Both lists are tested before the return statement moves them into the report.
  if (!missing.empty()) problems.push_back("MISSING_APPS");
  if (!withoutLicence.empty()) problems.push_back("MISSING_VPP_ASSIGNMENTS");
  return {{"deviceUuid", device.value("uuid", Json())},
          {"lessonDeviceProblems", problems},
          {"missingApps", std::move(missing)},
          {"appsMissingVppLicense", std::move(withoutLicence)}};
}

// An empty device list outranks `pendingLevel` and gives ERROR. Otherwise the level starts as
// `pendingLevel`, and only NOTHING can rise to WARNING, so a student at INFO stays there.
Json studentReport(const Json& lesson, const std::string& studentUuid, Json devices, const std::string& pendingLevel) {
  Json problems = devices.empty() ? Json::array({"HAS_NO_DEVICE"}) : Json::array();
  std::string level = !problems.empty() ? "ERROR" : pendingLevel;
  for (const auto& device : devices) {
    if (level == "NOTHING" && !device["lessonDeviceProblems"].empty()) level = "WARNING";
  }
  return {{"studentUuid", studentUuid},
          {"studentStatus", lesson.value("students", Json::object()).value(studentUuid, "INACTIVE")},
          {"studentDevices", std::move(devices)},
          {"studentProblems", std::move(problems)},
          {"mostSevereProblemLevel", level}};
}

}  // namespace

Json LessonSimulation::preparedStudent(DemoData& data, const Json& lesson, const std::string& studentUuid) {
  Json devices = Json::array();
  for (const Json* device : devicesOf(data, studentUuid)) {
    // Licences are not looked at during preparation, so MISSING_APPS is the only device problem
    // that can appear here.
    devices.push_back(deviceReport(*device, missingApps(data, lesson, *device), Json::array()));
  }
  return studentReport(lesson, studentUuid, std::move(devices), "NOTHING");
}

// The reports are built from `step` and the current data alone and replace the previous ones
// whole, so a step does not depend on the earlier ones having run.
void LessonSimulation::applyStep(DemoData& data, Json& lesson, int step) {
  std::vector<std::string> students;
  const Json states = lesson.value("students", Json::object());
  for (const auto& [uuid, state] : states.items()) students.push_back(uuid);
  // Roles come from the position in this order, so sorting keeps them stable between reads. Adding
  // or removing a student can shift the role of those sorted after.
  std::sort(students.begin(), students.end());
  Json information = Json::object();
  for (std::size_t k = 0; k < students.size(); ++k) {
    const auto& uuid = students[k];
    // Five students get the roles 0, 1, 2, 0, 1.
    const std::size_t role = k % 3;
    // At step 1, roles 0 and 1 have reported and role 2 has not; from step 2 on, all have.
    const bool reported = (role != 2 && step >= 1) || step >= 2;
    const bool offline = role == 0 && step >= 3;
    Json devices = Json::array();
    // An offline student keeps an empty device list, which studentReport turns into HAS_NO_DEVICE
    // and ERROR.
    if (!offline) {
      for (const Json* device : devicesOf(data, uuid)) {
        if (!reported) {
          devices.push_back(deviceReport(*device, Json::array(), Json::array()));
        } else {
          // Only role 2 has its licences checked, so MISSING_VPP_ASSIGNMENTS can first show at
          // step 2.
          devices.push_back(deviceReport(*device, missingApps(data, lesson, *device),
                                         role == 2 ? appsWithoutLicence(data, lesson) : Json::array()));
        }
      }
    }
    information[uuid] = studentReport(lesson, uuid, std::move(devices), reported ? "NOTHING" : "INFO");
  }
  lesson["studentInformation"] = std::move(information);
}

}  // namespace demo
