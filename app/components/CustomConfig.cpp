// SPDX-License-Identifier: Apache-2.0
#include "app/components/CustomConfig.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/components/ImageOperations.h"
#include "app/config/ColorHex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"

namespace brenvold {
namespace {

// Holds a theme's default, current and undo colours and images, and recolours the images. The
// defaults are filled first; `resetTemplate` copies them over the current and undo sets, and
// loading a template lays its values on top through the public setters, then records them for
// undo. One shared modifier colours the included images that have no modifier of their own. Saving
// compares the current state with the defaults and writes the differences, plus the modifiers that
// images hold themselves.
std::string lightFileName(std::string name) {
  // The inserted text itself ends in ".png", so the search resumes 10 characters on, past it;
  // "btn_drilldown.png" becomes "btn_drilldown_light.png". A name without ".png" comes back
  // unchanged.
  for (auto at = name.find(".png"); at != std::string::npos; at = name.find(".png", at + 10)) {
    name.replace(at, 4, "_light.png");
  }
  return name;
}

template <class Value>
Value valueOr(const Value* value) {
  return value ? *value : Value{};
}

}  // namespace

CustomConfig::CustomConfig() {
  Colors main;
  main.set("mainBackgroundColor", platform::Color::white(31 / 255.0));
  defaultColorCategories_.set("Main", main);
  for (const auto& [category, colors] : defaultColorCategories_.entries()) {
    // Flattens the categories into one lookup by name; a name used in two categories would take
    // the later colour.
    for (const auto& [name, color] : colors.entries()) defaultColors_.set(name, color);
  }
  // Puts `allImagesName` among the default images, whose names `saveAsTemplateData` walks to write
  // the shared modifier. It stays out of the included images because it stands for them all.
  addImageWithName("dummy_all_images.png", allImagesName, false);
  addImageWithName("btn_drilldown.png", "drilldownButtonImage", true);
  // Must come last: it copies the defaults gathered above into the current and undo sets.
  resetTemplate();
}

CustomConfig& CustomConfig::currentConfig() {
  platform::RunLoop::assertMainThread();
  static CustomConfig config;
  return config;
}

std::optional<platform::Color> CustomConfig::colorWithName(const std::string& name) const {
  auto color = currentColors_.find(name);
  return color ? std::optional(*color) : std::nullopt;
}

std::optional<platform::Color> CustomConfig::undoColorWithName(const std::string& name) const {
  auto color = undoColors_.find(name);
  return color ? std::optional(*color) : std::nullopt;
}

bool CustomConfig::setColorByName(const std::string& name, std::optional<platform::Color> color) {
  platform::RunLoop::assertMainThread();
  // Refusing names without a default keeps the current colours to the names that
  // `saveAsTemplateData` walks.
  if (!color || !defaultColors_.find(name)) return false;
  currentColors_.set(name, *color);
  return true;
}

platform::ui::ImagePtr CustomConfig::imageWithName(const std::string& name) const {
  if (platform::ui::Screen::main().scale == 2) {
    // A null image stored under the "2x" name counts as absent, so the plain name is tried next.
    if (auto image = currentImages_.find(name + "2x"); image && *image) return *image;
  }
  return valueOr(currentImages_.find(name));
}

platform::ui::ImagePtr CustomConfig::imageWithRealName(const std::string& name) const {
  return valueOr(currentImages_.find(name));
}

platform::ui::ImagePtr CustomConfig::undoImageWithName(const std::string& name) const {
  return valueOr(undoImages_.find(name));
}

platform::ui::ImagePtr CustomConfig::defaultImageWithName(const std::string& name) const {
  return valueOr(defaultImages_.find(name));
}

platform::ui::ImagePtr CustomConfig::defaultLightImageWithName(const std::string& name) const {
  auto light = valueOr(defaultLightImages_.find(name));
  return light ? light : defaultImageWithName(name);
}

void CustomConfig::addImageWithName(const std::string& fileName, const std::string& key, bool includeInAll,
                                    double leftCapWidth, double topCapHeight) {
  platform::RunLoop::assertMainThread();
  auto load = [&](const std::string& file) {
    auto image = platform::ui::Image::named(file);
    if (image && (leftCapWidth != 0 || topCapHeight != 0)) image = image->stretchableImage(leftCapWidth, topCapHeight);
    return image;
  };
  auto image = load(fileName);
  // Without the main image nothing is stored, so a key enters the included images only when it has
  // a default image. The current images are not touched here; they pick up the new default on the
  // next `resetTemplate` or when a modifier is set for it.
  if (!image) return;
  defaultImages_.set(key, image);
  if (auto light = load(lightFileName(fileName))) defaultLightImages_.set(key, light);
  if (includeInAll) includeInAllImages_[key] = key;
}

CustomImageInfo CustomConfig::imageInfoWithName(const std::string& name) const {
  if (name == allImagesName) return allImagesInfo_;
  auto own = currentImageInfos_.find(name);
  return own ? *own : allImagesInfo_;
}

CustomImageInfo CustomConfig::undoImageInfoWithName(const std::string& name) const {
  if (auto undo = undoImageInfos_.find(name)) return *undo;
  if (includeInAllImages_.contains(name)) return allImagesInfo_;
  return {};
}

// Starts from the stored default rather than the current image, so modifiers replace each other
// instead of adding up: hue 30 followed by hue 60 gives 60, not 90.
void CustomConfig::recolour(const std::string& name, const CustomImageInfo& info) {
  auto base = info.useLight ? defaultLightImageWithName(name) : defaultImageWithName(name);
  currentImages_.set(name, imageByAddingHue(base, info.hue, info.alpha, info.saturation, info.brightness));
}

bool CustomConfig::setImageInfoByName(const std::string& name, const CustomImageInfo& info) {
  platform::RunLoop::assertMainThread();
  if (name.empty()) return false;
  if (name == allImagesName) {
    allImagesInfo_ = info;
    for (const auto& [included, key] : includeInAllImages_) {
      // An image with a modifier of its own keeps it when the shared one changes.
      if (currentImageInfos_.find(included) || !defaultImageWithName(included)) continue;
      recolour(included, info);
    }
    return true;
  }
  // Tested before the default case: an image given the shared modifier needs no entry and follows
  // later shared changes. With a shared hue of 120, setting 120 drops the entry, while setting the
  // default on an included image stores one.
  if (info == allImagesInfo_) {
    currentImageInfos_.erase(name);
  } else if (info.isDefault()) {
    // An included image keeps a default of its own so that it overrides the all-images modifier.
    if (includeInAllImages_.contains(name)) {
      currentImageInfos_.set(name, info);
    } else {
      currentImageInfos_.erase(name);
    }
  } else {
    currentImageInfos_.set(name, info);
  }
  // The modifier is kept, and true returned, even when there is no default image to recolour.
  if (auto image = defaultImageWithName(name)) {
    if (info.isDefault()) {
      // A default modifier puts the original image back without a pass through `imageByAddingHue`.
      currentImages_.set(name, image);
    } else {
      recolour(name, info);
    }
  }
  return true;
}

void CustomConfig::resetTemplate() {
  platform::RunLoop::assertMainThread();
  currentColors_ = undoColors_ = defaultColors_;
  currentImages_ = undoImages_ = defaultImages_;
  allImagesInfo_.reset();
  currentImageInfos_ = undoImageInfos_ = {};
}

bool CustomConfig::loadFromJson(const nlohmann::json& json) {
  platform::RunLoop::assertMainThread();
  // Rejected before the reset, so a value that is not an object leaves the present template in
  // place.
  if (!json.is_object()) return false;
  resetTemplate();
  auto found = json.find("Template");
  bool isTemplate = found != json.end() && found->is_object();
  const nlohmann::json templ = isTemplate ? *found : nlohmann::json::object();
  auto dictionary = [&](const char* key) {
    auto it = templ.find(key);
    return it != templ.end() && it->is_object() ? *it : nlohmann::json::object();
  };
  // `items()` refers to the object it walks, so the dictionary needs a name to outlive the loop.
  const auto colors = dictionary("Colors");
  for (const auto& [name, value] : colors.items()) {
    if (!value.is_string()) continue;
    setColorByName(name, colorWithARGBHexString(value.get<std::string>()));
    // Reads the colour back instead of using the parsed one: a refused colour leaves the default
    // in undo, and an unknown name adds nothing.
    if (auto current = colorWithName(name)) undoColors_.set(name, *current);
  }
  // `operator[]` on a const object requires the key to exist, hence the `contains` test first.
  // When this object is present, "ImageHues" is not read.
  if (templ.contains("ImageModifiers") && templ["ImageModifiers"].is_object()) {
    for (const auto& [name, value] : templ["ImageModifiers"].items()) {
      // A value that is not a string is read as empty text, which yields the default modifier.
      auto info = CustomImageInfo::fromModifier(value.is_string() ? value.get<std::string>() : std::string());
      setImageInfoByName(name, info);
      undoImageInfos_.set(name, info);
    }
  } else {
    const auto hues = dictionary("ImageHues");
    for (const auto& [name, value] : hues.items()) {
      if (!value.is_number()) continue;
      // Wraps the hue into 0 to 359 for values from -360 up: -30 becomes 330 and 390 becomes 30.
      // Fractions are cut off.
      auto info = CustomImageInfo::withHue(static_cast<int>(std::fmod(value.get<double>() + 360, 360)));
      setImageInfoByName(name, info);
      undoImageInfos_.set(name, info);
    }
  }
  // Applies the shared modifier after the individual ones, so that included images without an
  // entry end up with it. The undo images are copied only then, to match the finished result.
  setImageInfoByName(allImagesName, allImagesInfo_);
  undoImages_ = currentImages_;
  return isTemplate;
}

bool CustomConfig::loadFromData(const std::optional<std::string>& data) {
  platform::RunLoop::assertMainThread();
  if (!data) return false;
  // With exceptions turned off, malformed text gives a discarded value; returning on it keeps the
  // present template.
  auto json = nlohmann::json::parse(*data, nullptr, false);
  if (json.is_discarded()) return false;
  return loadFromJson(json);
}

std::string CustomConfig::saveAsTemplateData() const {
  nlohmann::ordered_json colors = nlohmann::ordered_json::object();
  for (const auto& [name, color] : defaultColors_.entries()) {
    auto current = colorWithName(name);
    if (!current || *current == color) continue;
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", argbHex(*current));
    colors[name] = text;
  }
  nlohmann::ordered_json modifiers = nlohmann::ordered_json::object();
  auto addModifier = [&](const std::string& name) {
    if (name == allImagesName) {
      if (!allImagesInfo_.isDefault()) modifiers[name] = allImagesInfo_.modifier();
    } else if (auto own = currentImageInfos_.find(name)) {
      // Written even when it is the default, since such an entry shields an included image from
      // the shared modifier.
      modifiers[name] = own->modifier();
    }
  };
  for (const auto& [name, image] : defaultImages_.entries()) addModifier(name);
  for (const auto& [name, image] : currentImages_.entries()) {
    // Names already handled in the first loop are skipped.
    if (!defaultImages_.find(name)) addModifier(name);
  }
  nlohmann::ordered_json templ;
  templ["Version"] = "2.0";
  if (!colors.empty()) templ["Colors"] = colors;
  if (!modifiers.empty()) templ["ImageModifiers"] = modifiers;
  nlohmann::ordered_json out;
  out["Template"] = templ;
  return out.dump(2);
}

}  // namespace brenvold
