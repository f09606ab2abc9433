// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "platform/ui/Image.h"

namespace brenvold {

/// The application's picture `name`; a picture missing from the resources still carries its name
/// (so that screens show which one they ask for) and has no size.
platform::ui::ImagePtr catalogImageNamed(const std::string& name);

/// A bar button picture: `name` tinted with the configuration's tint colour in the light theme and
/// its title colour in the dark theme (untinted without a configuration).
platform::ui::ImagePtr titleBarImageNamed(const std::string& name);

}  // namespace brenvold
