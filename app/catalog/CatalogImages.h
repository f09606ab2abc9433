// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace brenvold {

class CatalogSession;

/// The application's picture `name`; a picture missing from the resources still carries its name
/// (so that screens show which one they ask for) and has no size.
platform::ui::ImagePtr catalogImageNamed(const std::string& name);

/// A bar button picture: `name` tinted with the session's branding tint colour in the light theme
/// and its title colour in the dark theme (untinted without a session or its configuration).
platform::ui::ImagePtr titleBarImageNamed(const std::string& name, const CatalogSession* session);

/// Shows `image` on an app icon button, enabled or not; the placeholder icon when there is none.
void showListIcon(platform::ui::Button& button, const platform::ui::ImagePtr& image);

/// The white, grey-framed background of the catalogue's list rows.
std::shared_ptr<platform::ui::View> framedBackground();

}  // namespace brenvold
