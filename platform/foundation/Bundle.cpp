// SPDX-License-Identifier: Apache-2.0
#include "platform/foundation/Bundle.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/AnswerMeter.h"
#include "platform/foundation/Log.h"

namespace platform {
namespace {

// Serves an application's info dictionary, resource paths and translated texts from one folder.
// The constructor reads Info.json once; string tables are loaded on first lookup through readFile
// and StringsReader and cached in tables_. For each table name, chains_ keeps pointers into
// tables_ in language order, and a lookup walks them until a key is found. mutex_ guards both
// caches, the language list and the executable path, and methods ending in Locked expect the
// caller to hold it. A separate mutex guards the process-wide main bundle.
constexpr std::string_view kLogCategory = "Bundle";

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

nlohmann::json readInfo(const std::filesystem::path& folder) {
  const auto path = folder / "Info.json";
  auto text = readFile(path);
  if (!text) {
    Log::error(kLogCategory, "No info dictionary at " + path.string());
    return nlohmann::json::object();
  }
  auto info = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!info.is_object()) {
    Log::error(kLogCategory, "Info dictionary is not a JSON object: " + path.string());
    return nlohmann::json::object();
  }
  return info;
}

// Compares whole path components without touching the disk: "a..b" passes, while "a/../b" is
// refused although it would end up inside.
bool staysInside(const std::filesystem::path& relative) {
  if (relative.is_absolute() || relative.has_root_name()) return false;
  for (const auto& part : relative) {
    if (part == "..") return false;
  }
  return true;
}

// Encodes one code point of at most 0xFFFF, which is all that four hex digits can give, so three
// bytes suffice. For 0xE9 the second branch writes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;  // lone surrogate half
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A cursor over a strings file.
class StringsReader {
 public:
  // Keeps only a view, so the text must outlive the reader. A UTF-8 byte order mark is stepped
  // over, since token() would reject it as the start of the first key.
  explicit StringsReader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // Skips blanks first, so that a trailing comment is not taken for another entry and entry() can
  // start reading its key at once.
  bool atEnd() {
    skipBlanksAndComments();
    return pos_ >= text_.size();
  }

  // One `"key" = "value";` entry; nullopt (after skipping past the next ';') when malformed.
  std::optional<std::pair<std::string, std::string>> entry() {
    auto key = token();
    skipBlanksAndComments();
    if (key && take('=')) {
      skipBlanksAndComments();
      auto value = token();
      skipBlanksAndComments();
      if (value && take(';')) return std::make_pair(std::move(*key), std::move(*value));
    }
    // Each failed step ends here. After a false atEnd() an entry consumes at least one character,
    // so the loop in parseStrings finishes. In "a" = "b" "c" = "d"; the missing semicolon costs
    // both entries, because the next one outside quotes comes after "d".
    recover();
    return std::nullopt;
  }

 private:
  bool take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void skipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        const auto end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(pos_, 2) == "/*") {
        // The search starts past the opening mark, so that its star cannot also serve as the
        // closing one; an unclosed comment swallows the rest.
        const auto end = text_.find("*/", pos_ + 2);
        pos_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  // Moves past the next ';' outside a quoted text.
  void recover() {
    bool quoted = false;
    // A backslash as the last character can leave pos_ one beyond the size, so other code must
    // test pos_ against the size before indexing or calling substr.
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (quoted && c == '\\')
        ++pos_;
      else if (c == '"')
        quoted = !quoted;
      else if (!quoted && c == ';')
        return;
    }
  }

  // A quoted text, or a bare word of letters, digits and "_.-".
  std::optional<std::string> token() {
    if (take('"')) return quoted();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' ||
                                   text_[pos_] == '.' || text_[pos_] == '-')) {
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }

  std::optional<std::string> quoted() {
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'u':
        case 'U': {
          unsigned code = 0;
          int digits = 0;
          while (digits < 4 && pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
            const char h = text_[pos_];
            code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                         ? h - '0'
                                                         : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
            ++pos_;
            ++digits;
          }
          if (digits == 0)
            out += e;
          else
            appendUtf8(out, code);
          break;
        }
        default:
          out += e;  // \" \\ and anything else stand for themselves
      }
    }
    return std::nullopt;  // unterminated
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::mutex& mainMutex() {
  static std::mutex mutex;
  return mutex;
}

// Read or replace the slot only with mainMutex() held.
std::shared_ptr<Bundle>& mainSlot() {
  static std::shared_ptr<Bundle> bundle;
  return bundle;
}

}  // namespace

// info_ is read through the member, as the parameter has been moved from by then; this relies on
// resourcePath_ being declared before info_.
Bundle::Bundle(std::filesystem::path resourcesDirectory)
    : resourcePath_(std::move(resourcesDirectory)), info_(readInfo(resourcePath_)) {}

// The returned reference stays valid only while the slot or another owner keeps the bundle, so
// setMainForTesting can end its life.
Bundle& Bundle::main() {
  std::lock_guard lock(mainMutex());
  if (!mainSlot()) mainSlot() = std::make_shared<Bundle>(defaultResourcesDirectory());
  return *mainSlot();
}

void Bundle::setMainForTesting(std::shared_ptr<Bundle> bundle) {
  std::lock_guard lock(mainMutex());
  mainSlot() = std::move(bundle);
}

std::filesystem::path Bundle::defaultResourcesDirectory() {
  if (const char* env = std::getenv("BRENVOLD_RESOURCES"); env && *env) return env;
#ifdef BRENVOLD_RESOURCES_DIR
  return BRENVOLD_RESOURCES_DIR;
#else
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "resources";
  // For an executable at /opt/app/bin/app the two parent steps give /opt/app, hence
  // /opt/app/resources.
  return exe.parent_path().parent_path() / "resources";
#endif
}

std::filesystem::path Bundle::executablePath() const {
  {
    std::lock_guard lock(mutex_);
    if (executablePath_) return *executablePath_;
  }
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : exe;
}

void Bundle::setExecutablePath(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  executablePath_ = std::move(path);
}

Bundle::StringTable Bundle::localizedInfoDictionary() const {
  std::lock_guard lock(mutex_);
  // A language without the file has an empty table here and is passed over. The first non-empty
  // table is used whole: keys it lacks are not sought in later languages.
  for (const StringTable* found : chainLocked("InfoPlist")) {
    if (!found->empty()) return *found;
  }
  return {};
}

std::optional<std::string> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
  const auto localized = localizedInfoDictionary();
  if (auto it = localized.find(key); it != localized.end()) return it->second;
  auto it = info_.find(key);
  if (it == info_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> Bundle::bundleIdentifier() const { return objectForInfoDictionaryKey("CFBundleIdentifier"); }

std::optional<std::string> Bundle::shortVersion() const {
  return objectForInfoDictionaryKey("CFBundleShortVersionString");
}

std::optional<std::string> Bundle::buildVersion() const { return objectForInfoDictionaryKey("CFBundleVersion"); }

std::optional<std::string> Bundle::displayName() const {
  if (auto name = objectForInfoDictionaryKey("CFBundleDisplayName")) return name;
  return objectForInfoDictionaryKey("CFBundleName");
}

std::string Bundle::developmentRegion() const {
  return objectForInfoDictionaryKey("CFBundleDevelopmentRegion").value_or("en");
}

void Bundle::setPreferredLocalizations(std::vector<std::string> languages) {
  std::lock_guard lock(mutex_);
  preferred_ = std::move(languages);
  // Chains depend on the language order and are rebuilt on demand; the tables themselves do not,
  // so they stay cached.
  chains_.clear();
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                             std::string_view subdirectory) const {
  if (name.empty()) return std::nullopt;
  std::string file(name);
  if (!type.empty()) file += "." + std::string(type);
  const std::filesystem::path relative = std::filesystem::path(subdirectory) / file;
  if (!staysInside(relative)) return std::nullopt;
  const auto path = resourcePath_ / relative;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  return path;
}

std::string Bundle::localizedString(std::string_view key, std::string_view tableName,
                                    std::optional<std::string_view> defaultValue) const {
  std::lock_guard lock(mutex_);
  for (const StringTable* strings : chainLocked(tableName)) {
    if (auto it = strings->find(key); it != strings->end()) return it->second;
  }
  return std::string(defaultValue.value_or(key));
}

std::optional<std::string> Bundle::localizedStringInLanguage(std::string_view key, std::string_view language,
                                                             std::string_view tableName) const {
  // The reference is used after table() has released the lock. That works because entries of
  // tables_ are never changed or erased once added, and map nodes do not move.
  const auto& strings = table(language, tableName);
  auto it = strings.find(key);
  if (it == strings.end()) return std::nullopt;
  return it->second;
}

Bundle::StringTable Bundle::parseStrings(std::string_view text) {
  StringTable table;
  StringsReader reader(text);
  while (!reader.atEnd()) {
    // A key given twice keeps its last value.
    if (auto entry = reader.entry()) table.insert_or_assign(std::move(entry->first), std::move(entry->second));
  }
  return table;
}

const Bundle::StringTable& Bundle::table(std::string_view language, std::string_view name) const {
  std::lock_guard lock(mutex_);
  return tableLocked(language, name);
}

const Bundle::StringTable& Bundle::tableLocked(std::string_view language, std::string_view name) const {
  const std::string cacheKey = std::string(language) + "/" + std::string(name);
  if (auto it = tables_.find(cacheKey); it != tables_.end()) return it->second;
  // Kept for the process, whichever reading of an answer asks first.
  const AnswerMeter::Aside aside;
  // Stays empty when the path is refused or the file cannot be read, and is cached all the same,
  // so the disk is not tried again.
  StringTable strings;
  const std::filesystem::path relative =
      std::filesystem::path(std::string(language) + ".lproj") / (std::string(name) + ".strings");
  if (staysInside(relative)) {
    if (auto text = readFile(resourcePath_ / relative)) strings = parseStrings(*text);
  }
  return tables_.emplace(cacheKey, std::move(strings)).first->second;
}

// With preferred languages de and fr and region en, the chain points to the tables of de, fr and
// en in that order. The result must be used under the lock, as setPreferredLocalizations clears
// chains_.
const Bundle::TableChain& Bundle::chainLocked(std::string_view name) const {
  if (auto it = chains_.find(name); it != chains_.end()) return it->second;
  const AnswerMeter::Aside aside;
  TableChain chain;
  for (const auto& language : lookupLanguagesLocked()) chain.push_back(&tableLocked(language, name));
  return chains_.emplace(std::string(name), std::move(chain)).first->second;
}

std::vector<std::string> Bundle::lookupLanguagesLocked() const {
  std::vector<std::string> languages = preferred_;
  // Reads info_ directly: developmentRegion() would go through localizedInfoDictionary(), which
  // locks the non-recursive mutex_ already held here and needs a chain built from this very list.
  auto region = info_.find("CFBundleDevelopmentRegion");
  languages.push_back(region != info_.end() && region->is_string() ? region->get<std::string>() : "en");
  return languages;
}

std::string formatLocalized(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  std::size_t nextArg = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[n$][l|ll|q](@|d|i|u)
    std::size_t j = i + 1;
    std::optional<std::size_t> position;
    std::size_t digitsEnd = j;
    while (digitsEnd < format.size() && std::isdigit(static_cast<unsigned char>(format[digitsEnd]))) ++digitsEnd;
    // Digits count as a position only when a $ follows, and the limit of five keeps stoul in
    // range. In "%12d" j stays on the 1, so no conversion matches and the text remains as written.
    if (digitsEnd > j && digitsEnd - j < 6 && digitsEnd < format.size() && format[digitsEnd] == '$') {
      position = std::stoul(std::string(format.substr(j, digitsEnd - j)));
      j = digitsEnd + 1;
    }
    const std::string_view rest = format.substr(j);
    std::size_t modifier = 0;
    if (rest.substr(0, 2) == "ll")
      modifier = 2;
    else if (!rest.empty() && (rest[0] == 'l' || rest[0] == 'q'))
      modifier = 1;
    const char conversion = modifier < rest.size() ? rest[modifier] : '\0';
    const bool takesText =
        conversion == '@' ? modifier == 0 : (conversion == 'd' || conversion == 'i' || conversion == 'u');
    if (!takesText || (position && *position == 0)) {
      out += c;  // not ours: keep the '%' and go on after it
      ++i;
      continue;
    }
    // A numbered place does not move nextArg: with arguments a and b, "%2$@ %@" gives "b a".
    // Position 0 was turned away above, so the subtraction cannot wrap.
    const std::size_t index = position ? *position - 1 : nextArg++;
    if (index < args.size()) out += args[index];
    // In "%1$ld" at i = 0, j is 3 and modifier is 1, so reading resumes at 5, past the d.
    i = j + modifier + 1;
  }
  return out;
}

}  // namespace platform
