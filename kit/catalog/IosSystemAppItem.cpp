// SPDX-License-Identifier: Apache-2.0
#include "kit/catalog/IosSystemAppItem.h"

#include "platform/foundation/Locale.h"

namespace brenvoldkit {

std::string IosSystemAppItem::localizedName() const {
  if (!localizedNames || localizedNames->empty()) return {};
  if (platform::Locale::current().languageCode() == "de") {
    auto german = localizedNames->find("de_DE");
    if (german != localizedNames->end() && !german->second.empty()) return german->second;
  }
  auto english = localizedNames->find("en_US");
  return english != localizedNames->end() ? english->second : std::string{};
}

platform::DecodeResult<IosSystemAppItem> IosSystemAppItem::fromJson(const platform::Json& json,
                                                                    const std::string& path) {
  IosSystemAppItem item;
  platform::JsonObjectReader in(json, path);
  in.optional("identifier", item.identifier)
      .optional("bundleId", item.bundleId)
      .optional("localizedNames", item.localizedNames)
      .optional("iconUrl", item.iconUrl);
  return in.finish(std::move(item));
}

platform::Json IosSystemAppItem::toJson() const {
  platform::JsonObjectWriter out;
  out.set("identifier", identifier)
      .set("bundleId", bundleId)
      .set("localizedNames", localizedNames)
      .set("iconUrl", iconUrl);
  return out.take();
}

}  // namespace brenvoldkit
