// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/components/CustomImageInfo.h"
#include "platform/foundation/Color.h"
#include "platform/ui/Image.h"

namespace brenvold {

/// Entries in the order their keys were first stored.
template <class Value>
class OrderedEntries {
 public:
  const Value* find(const std::string& key) const {
    for (const auto& entry : entries_) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }
  void set(const std::string& key, Value value) {
    for (auto& entry : entries_) {
      if (entry.first == key) {
        entry.second = std::move(value);
        return;
      }
    }
    entries_.emplace_back(key, std::move(value));
  }
  void erase(const std::string& key) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
  }
  const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  std::vector<std::pair<std::string, Value>> entries_;
};

/// The theme template of the older screens: named colours (in categories) and named images that
/// can be recoloured one by one or all together, loaded from and saved to JSON. Main thread only.
class CustomConfig {
 public:
  using Colors = OrderedEntries<platform::Color>;
  using Images = OrderedEntries<platform::ui::ImagePtr>;

  /// Posted when resources change; "ResourceId" in the user info limits it to one resource.
  static constexpr const char* resourceChangedNotification = "CustomResourceChanged";
  static constexpr const char* allImagesName = "allImages";

  CustomConfig();
  /// The shared template, made on first use.
  static CustomConfig& currentConfig();

  // Colours
  std::optional<platform::Color> colorWithName(const std::string& name) const;
  std::optional<platform::Color> undoColorWithName(const std::string& name) const;
  /// Stores `color` as current only for a default colour name; returns whether it stored.
  bool setColorByName(const std::string& name, std::optional<platform::Color> color);
  const Colors& defaultColors() const { return defaultColors_; }
  const OrderedEntries<Colors>& defaultColorCategories() const { return defaultColorCategories_; }

  // Images
  /// On a screen of scale 2 the image stored under `name` + "2x" first, then `name`.
  platform::ui::ImagePtr imageWithName(const std::string& name) const;
  platform::ui::ImagePtr imageWithRealName(const std::string& name) const;
  platform::ui::ImagePtr undoImageWithName(const std::string& name) const;
  platform::ui::ImagePtr defaultImageWithName(const std::string& name) const;
  /// The light default, else the default.
  platform::ui::ImagePtr defaultLightImageWithName(const std::string& name) const;
  const Images& defaultImages() const { return defaultImages_; }
  const std::map<std::string, std::string>& includeInAllImages() const { return includeInAllImages_; }
  /// Loads `fileName` (and its "_light.png" variant) from the main bundle as default image `key`.
  void addImageWithName(const std::string& fileName, const std::string& key, bool includeInAll, double leftCapWidth = 0,
                        double topCapHeight = 0);

  // Image modifiers
  CustomImageInfo imageInfoWithName(const std::string& name) const;
  CustomImageInfo undoImageInfoWithName(const std::string& name) const;
  bool setImageInfoByName(const std::string& name, const CustomImageInfo& info);
  const CustomImageInfo& allImagesInfo() const { return allImagesInfo_; }

  /// Current and undo colours, images and modifiers back to the defaults.
  void resetTemplate();
  /// Applies a template {"Template": {...}}; false (with the defaults in place) when there is none.
  bool loadFromJson(const nlohmann::json& json);
  /// UTF-8 JSON text, then `loadFromJson`; false for text that is not JSON.
  bool loadFromData(const std::optional<std::string>& data);
  /// {"Template": {"Version": "2.0", "Colors": …, "ImageModifiers": …}} of what differs from the defaults.
  std::string saveAsTemplateData() const;

 private:
  void recolour(const std::string& name, const CustomImageInfo& info);

  Colors undoColors_, defaultColors_, currentColors_;
  OrderedEntries<Colors> defaultColorCategories_;
  Images undoImages_, defaultImages_, defaultLightImages_, currentImages_;
  std::map<std::string, std::string> includeInAllImages_;
  CustomImageInfo allImagesInfo_;
  OrderedEntries<CustomImageInfo> undoImageInfos_, currentImageInfos_;
};

}  // namespace brenvold
