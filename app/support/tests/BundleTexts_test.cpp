// SPDX-License-Identifier: Apache-2.0
// Every key the code looks up has its English text in the shipped bundle. A key without one comes
// back as itself: an identifier on a screen, in an alert or in a request body.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/foundation/Bundle.h"

namespace brenvold {
namespace {

namespace fs = std::filesystem;

/// The bundle's own lookup and the mark of keys that a table or a variable hands to a lookup later;
/// the code's wrappers of the lookup are found in the sources (`lookupWrappers`).
const std::vector<std::string> kLookupNames{"localizedString", "localizableKey"};

/// A function or lambda whose one parameter goes straight to the bundle's lookup, as in
/// `std::string localizedText(const char* key) { return platform::Bundle::main().localizedString(key); }`.
const std::regex kWrapper(
    R"((\w+)\s*(?:=\s*\[[^\]]*\]\s*)?\(\s*[\w:<>\s&*]*?\b(\w+)\s*\)\s*(?:const\s*)?\{\s*return\s+(?:platform::)?Bundle::main\(\)\.localizedString\(\s*\2\s*\)\s*;\s*\})");

std::regex lookupCalls(const std::set<std::string>& names) {
  std::string alternatives;
  for (const auto& name : names) alternatives += (alternatives.empty() ? "" : "|") + name;
  return std::regex("\\b(" + alternatives + ")\\s*\\(");
}

/// The text of a C++ string literal starting at `at` (the opening quote); `at` ends after it.
std::string literalAt(const std::string& source, std::size_t& at) {
  std::string text;
  for (++at; at < source.size() && source[at] != '"'; ++at) {
    if (source[at] != '\\' || at + 1 == source.size()) {
      text += source[at];
      continue;
    }
    switch (source[++at]) {
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      default:
        text += source[at];
    }
  }
  ++at;
  return text;
}

/// The keys of the call's first argument (from `at`, after its opening parenthesis): each literal
/// that is the argument or a branch of a choice in it; literals compared, joined or handed to
/// another call are not keys.
std::vector<std::string> keysOfFirstArgument(const std::string& source, std::size_t at) {
  std::vector<std::string> keys;
  int depth = 0;
  while (at < source.size()) {
    const char c = source[at];
    if (c == '"') {
      std::string text = literalAt(source, at);
      const auto next = source.find_first_not_of(" \t\n", at);
      if (depth == 0 && next != std::string::npos &&
          std::string_view("),:").find(source[next]) != std::string_view::npos) {
        keys.push_back(std::move(text));
      }
      continue;
    }
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
    ++at;
  }
  return keys;
}

/// The sources of `folders` (tests aside), by path.
std::map<fs::path, std::string> sourcesIn(const std::vector<fs::path>& folders) {
  std::map<fs::path, std::string> sources;
  for (const auto& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const auto& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      if (path.parent_path().filename() == "tests") continue;
      std::ifstream file(path);
      std::stringstream contents;
      contents << file.rdbuf();
      sources[path] = contents.str();
    }
  }
  return sources;
}

/// The names of the functions and lambdas that hand their argument to the bundle's lookup.
std::set<std::string> lookupWrappers(const std::map<fs::path, std::string>& sources) {
  static const std::string call = "Bundle::main().localizedString(";
  std::set<std::string> names;
  for (const auto& [path, source] : sources) {
    for (auto at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
      // The wrapper's head stands shortly before the call.
      const auto from = at < 160 ? 0 : at - 160;
      const std::string around = source.substr(from, at - from + call.size() + 40);
      std::smatch wrapper;
      if (std::regex_search(around, wrapper, kWrapper)) names.insert(wrapper[1]);
    }
  }
  return names;
}

/// Every key looked up by `sources`, with the first place it is used.
std::map<std::string, std::string> keysLookedUp(const std::map<fs::path, std::string>& sources) {
  std::set<std::string> names = lookupWrappers(sources);
  names.insert(kLookupNames.begin(), kLookupNames.end());
  const std::regex lookup = lookupCalls(names);
  std::map<std::string, std::string> keys;
  for (const auto& [path, source] : sources) {
    for (std::sregex_iterator it(source.begin(), source.end(), lookup), end; it != end; ++it) {
      const auto start = static_cast<std::size_t>(it->position() + it->length());
      for (auto& key : keysOfFirstArgument(source, start)) {
        const auto line = std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(start), '\n') + 1;
        keys.emplace(std::move(key),
                     path.lexically_relative(BRENVOLD_SOURCE_DIR).string() + ":" + std::to_string(line));
      }
    }
  }
  return keys;
}

TEST(BundleTextsTest, EveryKeyTheCodeLooksUpHasAnEnglishText) {
  const fs::path root = BRENVOLD_SOURCE_DIR;
  const auto sources = sourcesIn({root / "app", root / "kit"});
  // The areas' own wrappers of the lookup count as lookups.
  const auto wrappers = lookupWrappers(sources);
  for (const char* known : {"localizedStringForKey", "standardLocalizedString", "localized", "localizedText"}) {
    EXPECT_TRUE(wrappers.count(known)) << known;
  }
  const auto keys = keysLookedUp(sources);
  // The walk finds direct lookups, lookups through a wrapper, choices between keys and marked keys
  // of tables.
  for (const char* known :
       {"ReviewRequestFailed", "MoveVersionRejectCommentHint", "Data collection disclaimer", "RequestPublicApp",
        "InstallAgain", "Allow AirDrop", "The device is missing apps", "edu_new_profile", "compliance_title_"}) {
    EXPECT_TRUE(keys.count(known)) << known;
  }

  const platform::Bundle bundle(root / "resources");
  for (const auto& [key, place] : keys) {
    const auto text = bundle.localizedStringInLanguage(key, "en");
    EXPECT_TRUE(text && !text->empty()) << "no English text for \"" << key << "\" (" << place << ")";
  }
}

TEST(BundleTextsTest, TheWalkReadsKeysOnlyWhereTheyAreLookedUp) {
  const std::string source = R"(
    localizedStringForKey(approve ? "Approve" : "Reject");
    Bundle::main().localizedString("Expired", "Localizable", "The default");
    localizedStringForKey(state == "REVIEW" ? "Review" : "Development");
    localizedStringForKey("compliance_title_" + type.value_or(""));
    localizableKey("Say \"hi\"\n");
  )";
  std::vector<std::string> keys;
  const std::regex lookup = lookupCalls({"localizedStringForKey", "localizedString", "localizableKey"});
  for (std::sregex_iterator it(source.begin(), source.end(), lookup), end; it != end; ++it) {
    for (auto& key : keysOfFirstArgument(source, static_cast<std::size_t>(it->position() + it->length()))) {
      keys.push_back(std::move(key));
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Approve", "Reject", "Expired", "Review", "Development", "Say \"hi\"\n"}));
}

TEST(BundleTextsTest, TheWrappersOfTheLookupAreThoseThatHandOnTheirArgument) {
  const std::map<fs::path, std::string> sources{
      {"a.cpp", "std::string localizedText(const char* key) { return platform::Bundle::main().localizedString(key); }"},
      {"b.cpp",
       "const auto localized = [](std::string_view key) {\n  return "
       "platform::Bundle::main().localizedString(key);\n};"},
      {"c.cpp", "std::string unknownName() { return platform::Bundle::main().localizedString(\"Unknown\"); }"},
      {"d.cpp",
       "std::string titleOf(const std::string& type) { return Bundle::main().localizedString(\"t_\" + type); }"}};
  EXPECT_EQ(lookupWrappers(sources), (std::set<std::string>{"localizedText", "localized"}));
}

}  // namespace
}  // namespace brenvold
