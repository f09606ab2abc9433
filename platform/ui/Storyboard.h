// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/StoryboardSegue.h"

namespace platform::ui {

class View;
class ViewController;

/// Interface files are code here. A storyboard is a name with scene factories (a scene identifier
/// → a function building the controller and its views); segues are registered per source class.
///
///   Storyboard::registerInitialScene("Login", [] { return std::make_shared<LoginViewController>(); });
///   Storyboard::registerSegue<LoginViewController>("TermsViewController",
///       {SegueKind::push, Storyboard::sceneFactory("Login", "TermsViewController")});
///
/// Tests register their own factories (also ones that build a controller of the wrong class) and
/// clear the registry with `resetForTesting`.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
 public:
  using Factory = std::function<std::shared_ptr<ViewController>()>;

  struct SegueDefinition {
    SegueKind kind = SegueKind::push;
    /// Builds the destination (not used by unwind segues).
    Factory destination;
    /// Embed: the view of the source that holds the child (the source's root view when unset).
    std::function<std::shared_ptr<View>(ViewController& source)> container;
    /// Unwind: the action the destination answers to.
    std::string unwindAction;
    /// Custom: builds the segue object whose `perform` runs.
    std::function<std::shared_ptr<StoryboardSegue>(const std::string& identifier,
                                                   std::shared_ptr<ViewController> source,
                                                   std::shared_ptr<ViewController> destination)>
        makeSegue;
  };

  static void registerScene(const std::string& storyboard, const std::string& identifier, Factory factory);
  static void registerInitialScene(const std::string& storyboard, Factory factory);
  /// nullptr when no scene of that storyboard is registered.
  static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);
  static bool exists(const std::string& name);
  /// A factory instantiating the scene (for segue destinations).
  static Factory sceneFactory(const std::string& storyboard, const std::string& identifier);

  template <class Source>
  static void registerSegue(const std::string& identifier, SegueDefinition definition) {
    registerSegue([](const ViewController& vc) { return dynamic_cast<const Source*>(&vc) != nullptr; }, identifier,
                  std::move(definition));
  }
  static void registerSegue(std::function<bool(const ViewController&)> sourceMatches, const std::string& identifier,
                            SegueDefinition definition);
  static void resetForTesting();

  const std::string& name() const { return name_; }
  /// nullptr when the storyboard has no initial scene.
  std::shared_ptr<ViewController> instantiateInitialViewController();
  /// nullptr for an unknown identifier.
  std::shared_ptr<ViewController> instantiateViewController(const std::string& identifier);

  /// Runs segue `identifier` from `source`: builds the destination, calls `prepare`, performs.
  /// Returns false (and logs) when no such segue is registered for the source's class.
  static bool performSegue(ViewController& source, const std::string& identifier, const std::any& sender);
  /// Runs the source's embed segues; called while its view loads.
  static void performEmbedSegues(ViewController& source);

  explicit Storyboard(std::string name) : name_(std::move(name)) {}

 private:
  std::shared_ptr<ViewController> instantiate(const std::string& identifier);
  static std::shared_ptr<ViewController> findUnwindDestination(ViewController& source, const std::string& action,
                                                               const std::any& sender);
  std::string name_;
};

}  // namespace platform::ui
