// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/UserNotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui::testing {

/// Fresh process-wide state for each test: a manual main clock, a new application object and
/// empty registries.
class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    RunLoop::resetMainForTesting(clock);
    Application::resetForTesting();
    Storyboard::resetForTesting();
    DeviceInfo::setCurrentForTesting(std::nullopt);
    Image::resetCatalogForTesting();
    UserNotificationCenter::resetForTesting();
  }
  ~UiTest() override { RunLoop::main().runUntilIdle(); }

  /// A key, visible window showing `root`, kept for the test (as the application delegate would).
  std::shared_ptr<Window> show(const std::shared_ptr<ViewController>& root) {
    auto window = std::make_shared<Window>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    windows.push_back(window);
    return window;
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::vector<std::shared_ptr<Window>> windows;
};

/// A controller that writes its lifecycle into a shared log as "NAME.event".
class RecordingController : public ViewController {
 public:
  RecordingController(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
    setTitle(name_);
  }
  void viewDidLoad() override { record("viewDidLoad"); }
  void viewWillAppear(bool) override { record("viewWillAppear"); }
  void viewDidAppear(bool) override { record("viewDidAppear"); }
  void viewWillDisappear(bool) override { record("viewWillDisappear"); }
  void viewDidDisappear(bool) override { record("viewDidDisappear"); }
  void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) override {
    record(parent ? "didMoveToParent" : "didMoveToNoParent");
  }
  void traitCollectionDidChange(const std::optional<TraitCollection>&) override { record("traitCollectionDidChange"); }
  void prepare(StoryboardSegue& segue, const std::any&) override { record("prepare " + segue.identifier()); }

  const std::string& name() const { return name_; }

 protected:
  void record(const std::string& event) { log_.push_back(name_ + "." + event); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

}  // namespace platform::ui::testing
