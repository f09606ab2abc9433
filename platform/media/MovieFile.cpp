// SPDX-License-Identifier: Apache-2.0
#include "platform/media/MovieFile.h"

#include <charconv>
#include <string>
#include <string_view>

namespace platform::media {
namespace {

// Stores a recording as this header, a value, a slash, a timescale and a newline, and reads back
// that form alone, so a change to the layout has to be made in both methods.
constexpr std::string_view kHeader = "brenvold movie\nduration ";

}  // namespace

FileStatus MovieFile::write(const std::filesystem::path& path, MediaTime duration) {
  std::string text(kHeader);
  text += std::to_string(duration.value) + "/" + std::to_string(duration.timescale) + "\n";
  // The default manager: in the data home, its files are reached as its own.
  return FileManager::defaultManager().writeAtomically(path, text);
}

std::optional<MediaTime> MovieFile::readDuration(const std::filesystem::path& path) {
  const auto& files = FileManager::defaultManager();
  auto size = files.size(path);
  // Checked before the contents are loaded, so a large file is turned away without being read into
  // memory.
  if (!size || size.value() > 256) return std::nullopt;
  auto text = files.contentsOfFile(path);
  if (!text || !text.value().starts_with(kHeader)) return std::nullopt;
  std::string_view rest(text.value());
  rest.remove_prefix(kHeader.size());
  MediaTime duration;
  const char* end = rest.data() + rest.size();
  auto [afterValue, valueError] = std::from_chars(rest.data(), end, duration.value);
  // After "5994" with nothing behind it, afterValue equals end and must not be dereferenced.
  if (valueError != std::errc() || afterValue == end || *afterValue != '/') return std::nullopt;
  auto [afterScale, scaleError] = std::from_chars(afterValue + 1, end, duration.timescale);
  if (scaleError != std::errc() || duration.value < 0 || duration.timescale <= 0) return std::nullopt;
  // Just the newline may follow the timescale, so "5994/600 s" is refused.
  if (std::string_view(afterScale, static_cast<std::size_t>(end - afterScale)) != "\n") return std::nullopt;
  return duration;
}

}  // namespace platform::media
