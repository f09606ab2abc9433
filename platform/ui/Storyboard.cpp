// SPDX-License-Identifier: Apache-2.0
#include "platform/ui/Storyboard.h"

#include <map>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {
namespace {

// Turns registered names into controllers and runs the transitions between them. One shared
// registry, guarded by a mutex, holds scene factories by storyboard and identifier, and a list of
// segues with a test for their source. Scenes and segues must be registered before they are used.
// Lookups copy what they need under the lock and call factories after releasing it. performSegue
// ties this together: it finds the segue, builds or searches for the destination, lets the source
// prepare, then performs.
const std::string kInitialScene = "\x01initial";

struct SegueEntry {
  // Called with the registry mutex held, and std::mutex is not recursive, so this test must not
  // call back into functions that lock the registry.
  std::function<bool(const ViewController&)> sourceMatches;
  std::string identifier;
  Storyboard::SegueDefinition definition;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::map<std::string, Storyboard::Factory>> scenes;
  // Order matters: findSegue takes the first match, so a segue registered for a base class wins
  // over a later one for a derived class with the same identifier.
  std::vector<SegueEntry> segues;
};

Registry& registry() {
  // Built on the first call; the language makes that initialization thread-safe.
  static Registry instance;
  return instance;
}

// Returns a copy, so the caller can go on using the entry after the lock is released, even if the
// registry changes.
std::optional<SegueEntry> findSegue(const ViewController& source, const std::string& identifier) {
  std::lock_guard lock(registry().mutex);
  for (const auto& entry : registry().segues) {
    if (entry.identifier == identifier && entry.sourceMatches(source)) return entry;
  }
  return std::nullopt;
}

}  // namespace

void Storyboard::registerScene(const std::string& storyboard, const std::string& identifier, Factory factory) {
  std::lock_guard lock(registry().mutex);
  // Registering the same pair again replaces the factory. The first scene of a storyboard also
  // creates its entry, which is what exists() looks for.
  registry().scenes[storyboard][identifier] = std::move(factory);
}

void Storyboard::registerInitialScene(const std::string& storyboard, Factory factory) {
  // The initial scene is stored beside the others under a reserved key, so instantiate() serves
  // both kinds.
  registerScene(storyboard, kInitialScene, std::move(factory));
}

bool Storyboard::exists(const std::string& name) {
  std::lock_guard lock(registry().mutex);
  return registry().scenes.count(name) > 0;
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
  if (!exists(name)) return nullptr;
  return std::make_shared<Storyboard>(name);
}

Storyboard::Factory Storyboard::sceneFactory(const std::string& storyboard, const std::string& identifier) {
  // Captures the names by value and looks them up when called, so a segue may be registered before
  // the scene it leads to.
  return [storyboard, identifier]() -> std::shared_ptr<ViewController> {
    auto board = storyboardWithName(storyboard);
    return board ? board->instantiateViewController(identifier) : nullptr;
  };
}

void Storyboard::registerSegue(std::function<bool(const ViewController&)> sourceMatches, const std::string& identifier,
                               SegueDefinition definition) {
  std::lock_guard lock(registry().mutex);
  registry().segues.push_back({std::move(sourceMatches), identifier, std::move(definition)});
}

void Storyboard::resetForTesting() {
  std::lock_guard lock(registry().mutex);
  // Storyboard objects already handed out hold only a name, so they find no scenes after this
  // until some are registered again.
  registry().scenes.clear();
  registry().segues.clear();
}

std::shared_ptr<ViewController> Storyboard::instantiate(const std::string& identifier) {
  // Copied out so that it runs without the lock; a factory that instantiates another scene would
  // otherwise block on the same mutex.
  Factory factory;
  {
    std::lock_guard lock(registry().mutex);
    // find() rather than operator[], which would add an empty entry and make exists() true for an
    // unknown name.
    auto board = registry().scenes.find(name_);
    if (board == registry().scenes.end()) return nullptr;
    auto scene = board->second.find(identifier);
    if (scene == board->second.end()) return nullptr;
    factory = scene->second;
  }
  // Calling an empty std::function throws, so an unset factory is treated like one that returns
  // null.
  auto controller = factory ? factory() : nullptr;
  if (!controller) return nullptr;
  // shared_from_this() needs this storyboard to be owned by a shared_ptr, as storyboardWithName
  // arranges.
  controller->setStoryboard(shared_from_this());
  // A navigation controller scene brings its root scene with it.
  for (const auto& child : controller->childViewControllers()) {
    // A child that already has a storyboard keeps it. Only direct children are visited.
    if (!child->storyboard()) child->setStoryboard(shared_from_this());
  }
  return controller;
}

// A missing initial scene gives null without a log entry, unlike a missing identifier in
// instantiateViewController.
std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() { return instantiate(kInitialScene); }

std::shared_ptr<ViewController> Storyboard::instantiateViewController(const std::string& identifier) {
  auto controller = instantiate(identifier);
  if (!controller) Log::error("ui", "storyboard " + name_ + " has no scene " + identifier);
  return controller;
}

bool Storyboard::performSegue(ViewController& source, const std::string& identifier, const std::any& sender) {
  auto entry = findSegue(source, identifier);
  if (!entry) {
    Log::error("ui", "no segue with identifier " + identifier);
    return false;
  }
  const auto& definition = entry->definition;
  auto self = source.shared_from_this();
  // An unwind searches for a controller that already exists; the other kinds build a new one.
  std::shared_ptr<ViewController> destination = definition.kind == SegueKind::unwind
                                                    ? findUnwindDestination(source, definition.unwindAction, sender)
                                                : definition.destination ? definition.destination()
                                                                         : nullptr;
  // Covers an unset factory, one that returned null and an unwind nobody answers. The source has
  // not been asked to prepare yet.
  if (!destination) {
    Log::error("ui", "segue " + identifier + " has no destination");
    return false;
  }
  // A makeSegue callback must return a segue, since the result is dereferenced right away.
  auto segue = definition.makeSegue ? definition.makeSegue(identifier, self, destination)
                                    : std::make_shared<StoryboardSegue>(identifier, self, destination, definition.kind);
  segue->sender = sender;
  segue->unwindAction = definition.unwindAction;
  // Like the sender and action above, filled in before prepare() and perform(), so both can read
  // it.
  if (definition.container) segue->containerView = definition.container(source);
  // Runs before perform(), giving the source its chance to configure the destination ahead of the
  // transition.
  source.prepare(*segue, sender);
  // The destination's unwind action runs after the source has prepared and before the transition
  // starts.
  if (definition.kind == SegueKind::unwind) destination->unwind(definition.unwindAction, *segue);
  segue->perform();
  return true;
}

void Storyboard::performEmbedSegues(ViewController& source) {
  // Collected as copies first, because performSegue locks the same mutex again through findSegue.
  std::vector<SegueEntry> embeds;
  {
    std::lock_guard lock(registry().mutex);
    for (const auto& entry : registry().segues) {
      if (entry.definition.kind == SegueKind::embed && entry.sourceMatches(source)) embeds.push_back(entry);
    }
  }
  // Each segue is looked up again by identifier, so identifiers need to be unique among the segues
  // a source matches.
  for (const auto& entry : embeds) performSegue(source, entry.identifier, {});
}

namespace {

/// `candidate`, else the first of its contained screens (depth first) that answers the action, as
/// a container lets the search into its children.
std::shared_ptr<ViewController> unwindTargetWithin(const std::shared_ptr<ViewController>& candidate,
                                                   const std::string& action, ViewController& source,
                                                   const std::any& sender) {
  // The candidate is asked before its children, so a container that answers hides a screen inside
  // it.
  if (candidate->canPerformUnwindSegueAction(action, source, sender)) return candidate;
  for (const auto& child : candidate->childViewControllers()) {
    // Skips the source together with everything below it.
    if (child.get() == &source) continue;
    if (auto found = unwindTargetWithin(child, action, source, sender)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<ViewController> Storyboard::findUnwindDestination(ViewController& source, const std::string& action,
                                                                  const std::any& sender) {
  // Walk back the way the user came: down each navigation stack, then to the presenting screen.
  std::shared_ptr<ViewController> from = source.shared_from_this();
  for (auto vc = from; vc;) {
    // Climbs from vc through its containers. A navigation controller has its stack searched;
    // another container is asked only for itself, not for its other children.
    for (auto level = vc; level; level = level->parentViewController()) {
      if (auto nav = std::dynamic_pointer_cast<NavigationController>(level)) {
        const auto& stack = nav->viewControllers();
        // Searched from the top down: with a stack of A, B, C and C as the source, B and its
        // children are tried before A.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
          // Only the source itself is skipped. If it sits inside a stack entry, that entry is
          // still asked, and unwindTargetWithin leaves the source out.
          if (*it == from) continue;
          if (auto found = unwindTargetWithin(*it, action, source, sender)) return found;
        }
      } else if (level != from && level->canPerformUnwindSegueAction(action, source, sender)) {
        return level;
      }
    }
    // Presentation is read from the outermost container. Without a presenter vc becomes null and
    // the search ends; otherwise the presenter is asked first, and the next round climbs from it.
    vc = vc->rootOfContainment()->presentingViewController();
    if (vc && vc->canPerformUnwindSegueAction(action, source, sender)) return vc;
  }
  return nullptr;
}

}  // namespace platform::ui
