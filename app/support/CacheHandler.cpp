// SPDX-License-Identifier: Apache-2.0
#include "app/support/CacheHandler.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/support/Installed.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

namespace brenvold {
namespace {

platform::Clock::Wall presentTime() { return platform::RunLoop::main().clock()->wallNow(); }

}  // namespace

Installed<std::shared_ptr<CacheHandler>>& CacheHandler::slot() {
  static auto* slot = new Installed<std::shared_ptr<CacheHandler>>();
  return *slot;
}

CacheHandler& CacheHandler::instance() {
  // The slot keeps the cache; the reference stays good while it does.
  return *slot().getOrMake([] {
    return std::make_shared<CacheHandler>(platform::FileManager::defaultManager().cachesDirectory() / "URLCache");
  });
}

void CacheHandler::resetForTesting() { slot().set(nullptr); }

CacheHandler::CacheHandler(std::filesystem::path cachePath) : cachePath_(std::move(cachePath)) {
  const auto& files = platform::FileManager::defaultManager();
  if (!files.isDirectory(cachePath_)) {
    (void)files.createDirectory(cachePath_);  // a new data home has no caches folder yet
    return;
  }
  auto subpaths = files.subpathsOfDirectory(cachePath_);
  if (!subpaths) return;
  struct Dated {
    File file;
    platform::Clock::Wall modified;
  };
  std::vector<Dated> found;
  for (const auto& relative : subpaths.value()) {
    auto path = cachePath_ / relative;
    if (files.isDirectory(path)) continue;  // removing a folder would take newer files with it
    auto modified = files.modificationDate(path);
    auto size = files.size(path);
    if (modified && size) found.push_back({{path, size.value()}, modified.value()});
  }
  std::stable_sort(found.begin(), found.end(), [](const Dated& a, const Dated& b) { return a.modified < b.modified; });
  for (auto& dated : found) {
    totalBytes_ += dated.file.size;
    files_.push_back(std::move(dated.file));
  }
  trimToSizeLimit();
}

void CacheHandler::trimToSizeLimit() {
  // Oldest first: the most recently loaded pictures are the ones worth keeping.
  const auto& files = platform::FileManager::defaultManager();
  std::size_t removed = 0;
  while (totalBytes_ > kSizeLimitBytes && removed < files_.size()) {
    (void)files.removeItem(files_[removed].path);
    totalBytes_ -= files_[removed].size;
    ++removed;
  }
  files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(removed));
}

void CacheHandler::forget(const std::filesystem::path& path) {
  auto found = std::find_if(files_.begin(), files_.end(), [&](const File& file) { return file.path == path; });
  if (found == files_.end()) return;
  totalBytes_ -= found->size;
  files_.erase(found);
}

std::filesystem::path CacheHandler::filenameFromHash(const std::string& hash) const { return cachePath_ / hash; }

std::filesystem::path CacheHandler::filenameFromURL(const std::string& url) const { return filenameFromHash(MD5(url)); }

bool CacheHandler::isUrlCached(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  return platform::FileManager::defaultManager().fileExists(filenameFromURL(url));
}

std::optional<platform::Data> CacheHandler::getCachedData(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  // Read straight into the bytes handed out: a picture is held once.
  std::ifstream file(filenameFromURL(url), std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  const auto size = file.tellg();
  if (size < 0 || static_cast<std::uintmax_t>(size) > kSizeLimitBytes) return std::nullopt;
  platform::Data data(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) return std::nullopt;
  return data;
}

platform::ui::ImagePtr CacheHandler::getCachedImage(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  auto data = getCachedData(url);
  return data ? platform::ui::Image::decode(*data) : nullptr;
}

void CacheHandler::cacheDataWithUrl(const platform::Data& data, const std::string& url) {
  platform::RunLoop::assertMainThread();
  cacheDataWithHash(data, MD5(url));
}

void CacheHandler::cacheDataWithHash(const platform::Data& data, const std::string& hash) {
  platform::RunLoop::assertMainThread();
  const auto& files = platform::FileManager::defaultManager();
  auto path = filenameFromHash(hash);
  forget(path);
  if (data.size() > kSizeLimitBytes) {
    (void)files.removeItem(path);  // an older answer of the URL is not kept in its place
    return;
  }
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (files.writeAtomically(path, bytes, /*flushToDisk=*/false)) return;
  (void)files.setModificationDate(path, presentTime());
  files_.push_back({path, data.size()});
  totalBytes_ += data.size();
  trimToSizeLimit();
}

std::optional<platform::Clock::Wall> CacheHandler::getModificationDate(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  auto date = platform::FileManager::defaultManager().modificationDate(filenameFromURL(url));
  if (!date) return std::nullopt;
  return date.value();
}

bool CacheHandler::isCachedURLValid(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  auto modified = getModificationDate(url);
  if (!modified) return false;
  return platform::Seconds(presentTime() - *modified).count() < kValiditySeconds;
}

void CacheHandler::clearCache() {
  platform::RunLoop::assertMainThread();
  files_.clear();
  totalBytes_ = 0;
  const auto& files = platform::FileManager::defaultManager();
  auto entries = files.contentsOfDirectory(cachePath_);
  if (!entries) return;
  for (const auto& entry : entries.value()) (void)files.removeItem(entry);
}

}  // namespace brenvold
