// SPDX-License-Identifier: Apache-2.0
#include "app/support/CacheHandler.h"

#include <algorithm>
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
  trimToSizeLimit();
}

void CacheHandler::trimToSizeLimit() const {
  platform::RunLoop::assertMainThread();
  const auto& files = platform::FileManager::defaultManager();
  auto subpaths = files.subpathsOfDirectory(cachePath_);
  if (!subpaths) return;
  struct Entry {
    std::filesystem::path path;
    platform::Clock::Wall modified;
    std::uintmax_t size;
  };
  std::vector<Entry> entries;
  for (const auto& relative : subpaths.value()) {
    auto path = cachePath_ / relative;
    if (files.isDirectory(path)) continue;  // removing a folder would take newer files with it
    auto modified = files.modificationDate(path);
    auto size = files.size(path);
    if (modified && size) entries.push_back({path, modified.value(), size.value()});
  }
  // Newest first: the most recently loaded pictures are the ones worth keeping.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.modified > b.modified; });
  std::uintmax_t total = 0;
  for (const auto& entry : entries) {
    total += entry.size;
    if (total > kSizeLimitBytes) (void)files.removeItem(entry.path);
  }
}

std::filesystem::path CacheHandler::filenameFromHash(const std::string& hash) const { return cachePath_ / hash; }

std::filesystem::path CacheHandler::filenameFromURL(const std::string& url) const { return filenameFromHash(MD5(url)); }

bool CacheHandler::isUrlCached(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  return platform::FileManager::defaultManager().fileExists(filenameFromURL(url));
}

std::optional<platform::Data> CacheHandler::getCachedData(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  auto contents = platform::FileManager::defaultManager().contentsOfFile(filenameFromURL(url));
  if (!contents) return std::nullopt;
  return platform::Data(contents.value().begin(), contents.value().end());
}

platform::ui::ImagePtr CacheHandler::getCachedImage(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  auto data = getCachedData(url);
  return data ? platform::ui::Image::decode(*data) : nullptr;
}

void CacheHandler::cacheDataWithUrl(const platform::Data& data, const std::string& url) const {
  platform::RunLoop::assertMainThread();
  cacheDataWithHash(data, MD5(url));
}

void CacheHandler::cacheDataWithHash(const platform::Data& data, const std::string& hash) const {
  platform::RunLoop::assertMainThread();
  const auto& files = platform::FileManager::defaultManager();
  auto path = filenameFromHash(hash);
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  if (files.writeAtomically(path, bytes, /*flushToDisk=*/false)) return;
  (void)files.setModificationDate(path, presentTime());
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

void CacheHandler::clearCache() const {
  platform::RunLoop::assertMainThread();
  const auto& files = platform::FileManager::defaultManager();
  auto entries = files.contentsOfDirectory(cachePath_);
  if (!entries) return;
  for (const auto& entry : entries.value()) (void)files.removeItem(entry);
}

}  // namespace brenvold
