// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

namespace brenvold {

class AppSettings;
class CatalogSession;

/// Where a scene finds the session for the screen it makes.
using CatalogSessionSource = std::function<std::shared_ptr<CatalogSession>()>;

/// What the scenes of the catalogue's and the store's storyboards hand a screen they make, each
/// asked once per screen: the program hands in the session and the settings it built, a test its
/// fakes.
struct CatalogScenePorts {
  CatalogSessionSource session;
  std::function<std::shared_ptr<AppSettings>()> settings;
};

}  // namespace brenvold
