// SPDX-License-Identifier: Apache-2.0
#include "app/config/ManagedConfiguration.h"

#include <plist/plist.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brenvold {

using platform::PropertyList;

std::shared_ptr<ManagedConfiguration> ManagedConfiguration::fromDefaults(const platform::UserDefaults& defaults) {
  auto dictionary = defaults.dictionaryForKey(kDefaultsKey);
  if (!dictionary) return nullptr;
  return std::shared_ptr<ManagedConfiguration>(new ManagedConfiguration(std::move(*dictionary)));
}

std::shared_ptr<ManagedConfiguration> ManagedConfiguration::fromPlistWithPath(const std::filesystem::path& path) {
  Dictionary configuration;
  std::ifstream file(path, std::ios::binary);
  if (file) {
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto root = readXmlPropertyList(text);
    const auto* top = root ? root->getIf<Dictionary>() : nullptr;
    auto command = top ? top->find("Command") : Dictionary::const_iterator{};
    const auto* commandDict = top && command != top->end() ? command->second.getIf<Dictionary>() : nullptr;
    auto inner = commandDict ? commandDict->find("Configuration") : Dictionary::const_iterator{};
    if (commandDict && inner != commandDict->end()) {
      if (const auto* found = inner->second.getIf<Dictionary>()) configuration = *found;
    }
  }
  return std::shared_ptr<ManagedConfiguration>(new ManagedConfiguration(std::move(configuration)));
}

std::optional<std::string> ManagedConfiguration::text(const std::string& key) const {
  if (dict_.empty()) return std::nullopt;
  auto it = dict_.find(key);
  if (it == dict_.end()) return std::nullopt;
  if (const auto* value = it->second.getIf<std::string>()) return *value;
  return std::nullopt;
}

bool ManagedConfiguration::hideDataCollectionHint() const {
  auto it = dict_.find("hideDataCollectionHint");
  if (it == dict_.end()) return false;
  const auto* flag = it->second.getIf<bool>();
  return flag && *flag;
}

namespace {

constexpr int kMaxDepth = 64;
/// Far above any real configuration, and low enough that libplist's recursive parse and free of
/// the deepest nesting such a text can hold stay well within a thread's stack.
constexpr std::size_t kMaxBytes = 256 * 1024;
/// Seconds from 1970 to 2001, libplist's epoch of dates.
constexpr std::int64_t kPlistEpoch = 978307200;

/// Owns one libplist tree.
struct PlistTree {
  plist_t root = nullptr;
  PlistTree() = default;
  PlistTree(const PlistTree&) = delete;
  PlistTree& operator=(const PlistTree&) = delete;
  ~PlistTree() {
    if (root) plist_free(root);
  }
};

/// Text that libplist allocated, freed when done.
std::string takeText(char* text) {
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

/// libplist keeps every integer as 64 unsigned bits; one above the largest signed value and a
/// negative one read alike, so the node's own text tells them apart.
bool isNegativeInteger(plist_t node) {
  char* xml = nullptr;
  std::uint32_t length = 0;
  plist_to_xml(node, &xml, &length);
  const bool negative = xml && std::string_view(xml, length).find("<integer>-") != std::string_view::npos;
  plist_to_xml_free(xml);
  return negative;
}

std::optional<PropertyList> convert(plist_t node, int depth) {
  if (!node || depth >= kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return PropertyList(value != 0);
    }
    case PLIST_UINT: {
      std::uint64_t value = 0;
      plist_get_uint_val(node, &value);
      const auto signedValue = static_cast<std::int64_t>(value);
      // Above the largest signed integer: not held exactly, so not read at all.
      if (signedValue < 0 && !isNegativeInteger(node)) return std::nullopt;
      return PropertyList(signedValue);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return PropertyList(value);
    }
    case PLIST_STRING: {
      // By pointer: the copying getter stops the process on a string holding a NUL byte, whose
      // length libplist counts past the text it keeps. The text ends at the first NUL.
      std::uint64_t length = 0;
      const char* value = plist_get_string_ptr(node, &length);
      return PropertyList(value ? std::string(value, ::strnlen(value, length)) : std::string());
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      PropertyList::Data data(reinterpret_cast<const std::uint8_t*>(bytes),
                              reinterpret_cast<const std::uint8_t*>(bytes) + (bytes ? length : 0));
      std::free(bytes);
      return PropertyList(std::move(data));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      using namespace std::chrono;
      return PropertyList(platform::Clock::Wall{duration_cast<platform::Clock::Wall::duration>(
          std::chrono::seconds(kPlistEpoch + seconds) + std::chrono::microseconds(microseconds))});
    }
    case PLIST_ARRAY: {
      PropertyList::Array array;
      const auto count = plist_array_get_size(node);
      for (std::uint32_t i = 0; i < count; ++i) {
        auto item = convert(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        array.push_back(std::move(*item));
      }
      return PropertyList(std::move(array));
    }
    case PLIST_DICT: {
      PropertyList::Dictionary dictionary;
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(node, &iterator);
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iterator, &key, &value);
        if (!value) {
          std::free(key);
          break;
        }
        std::string name = takeText(key);
        auto converted = convert(value, depth + 1);
        if (!converted) {
          std::free(iterator);
          return std::nullopt;
        }
        dictionary.insert_or_assign(std::move(name), std::move(*converted));
      }
      std::free(iterator);
      return PropertyList(std::move(dictionary));
    }
    default:  // keys outside a dictionary, keyed-archive references
      return std::nullopt;
  }
}

}  // namespace

// XML only: libplist 2.2 stops the process (an assertion) on a binary list whose dictionary key
// holds a NUL byte, and nothing here needs the binary form.
std::optional<PropertyList> readXmlPropertyList(std::string_view text) {
  if (text.empty() || text.size() > kMaxBytes) return std::nullopt;
  PlistTree tree;
  plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &tree.root);
  return convert(tree.root, 0);
}

}  // namespace brenvold
