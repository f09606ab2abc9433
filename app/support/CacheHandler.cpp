// SPDX-License-Identifier: Apache-2.0
#include "app/support/CacheHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app/support/Installed.h"
#include "app/support/StringHelpers.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeDir.h"

namespace brenvold {
namespace {

namespace fs = std::filesystem;

platform::Clock::Wall presentTime() { return platform::RunLoop::main().clock()->wallNow(); }

struct Entry {
  std::uintmax_t size = 0;
  platform::Clock::Wall modified;
};

/// Whether `status` is of an entry of the cache: the user's plain file of no other name (a hard
/// link may be a file outside the cache), as every file of the data home.
bool isEntry(const struct stat& status) { return platform::SafeDir::fileRefusal(status).empty(); }

/// The file at `path` when it is an entry of the cache, reached from the data home `home`.
std::optional<Entry> entryAt(const platform::SafeDir& home, const fs::path& path) {
  const auto found = home.status(path);
  if (!found || !isEntry(found.value())) return std::nullopt;
  const struct stat& status = found.value();
  const auto since = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
  return Entry{static_cast<std::uintmax_t>(status.st_size),
               platform::Clock::Wall(std::chrono::duration_cast<platform::Clock::Wall::duration>(since))};
}

/// The bytes of the entry at `path`, read straight into the bytes handed out (a picture is held
/// once). Reached from the data home `home`: a link is not opened, nor is anything that is no
/// entry (a pipe would block).
std::optional<platform::Data> readEntry(const platform::SafeDir& home, const fs::path& path) {
  auto opened = home.openFile(path, O_RDONLY);
  if (!opened) return std::nullopt;
  const int fd = opened.value().get();
  std::optional<platform::Data> data;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && isEntry(status) &&
      static_cast<std::uintmax_t>(status.st_size) <= CacheHandler::kSizeLimitBytes) {
    data.emplace(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < data->size()) {
      const ssize_t got = ::read(fd, data->data() + done, data->size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (done < data->size()) data.reset();  // cut short while being read
  }
  return data;
}

}  // namespace

Installed<std::shared_ptr<CacheHandler>>& CacheHandler::slot() {
  static auto* slot = new Installed<std::shared_ptr<CacheHandler>>();
  return *slot;
}

CacheHandler& CacheHandler::instance() {
  // The slot keeps the cache; the reference stays good while it does.
  return *slot().getOrMake([] {
    const auto caches = platform::FileManager::defaultManager().cachesDirectory();
    return std::make_shared<CacheHandler>(caches / "URLCache", caches.parent_path());
  });
}

void CacheHandler::resetForTesting() { slot().set(nullptr); }

CacheHandler::CacheHandler(std::filesystem::path cachePath, const std::filesystem::path& home)
    : cachePath_(std::move(cachePath)), home_(home) {
  const auto& files = platform::FileManager::defaultManager();
  // Made when missing (a new data home has none); a folder on the way that is a link, or that
  // others may write in, leaves the cache unused (walking it would trim another folder).
  if (!home_.openFolder(cachePath_, /*create=*/true)) {
    usable_ = false;
    return;
  }
  auto subpaths = files.subpathsOfDirectory(cachePath_);
  if (!subpaths) return;
  struct Dated {
    fs::path path;
    Entry entry;
  };
  std::vector<Dated> found;
  for (const auto& relative : subpaths.value()) {
    // Folders and links are no entries: removing a folder would take newer files with it.
    auto path = cachePath_ / relative;
    if (auto entry = entryAt(home_, path)) found.push_back({std::move(path), *entry});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Dated& a, const Dated& b) { return a.entry.modified < b.entry.modified; });
  for (auto& dated : found) remember(std::move(dated.path), dated.entry.size);
  trimToSizeLimit();
}

void CacheHandler::remember(std::filesystem::path path, std::uintmax_t size) {
  auto key = path.native();
  files_.push_back({std::move(path), size});
  places_[std::move(key)] = std::prev(files_.end());
  totalBytes_ += size;
}

void CacheHandler::forget(const std::filesystem::path& path) {
  auto found = places_.find(path.native());
  if (found == places_.end()) return;
  totalBytes_ -= found->second->size;
  files_.erase(found->second);
  places_.erase(found);
}

void CacheHandler::trimToSizeLimit() {
  // Oldest first: the most recently loaded pictures are the ones worth keeping.
  const auto& files = platform::FileManager::defaultManager();
  while (totalBytes_ > kSizeLimitBytes && !files_.empty()) {
    const auto oldest = files_.front().path;
    (void)files.removeItem(oldest);
    forget(oldest);
  }
}

std::filesystem::path CacheHandler::filenameFromHash(const std::string& hash) const { return cachePath_ / hash; }

std::filesystem::path CacheHandler::filenameFromURL(const std::string& url) const { return filenameFromHash(MD5(url)); }

bool CacheHandler::isUrlCached(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  return usable_ && entryAt(home_, filenameFromURL(url));
}

CacheHandler::Reader CacheHandler::cachedDataReader(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  if (!usable_) return [] { return std::optional<platform::Data>(); };
  return [home = home_, file = filenameFromURL(url)] { return readEntry(home, file); };
}

void CacheHandler::cacheDataWithUrl(const platform::Data& data, const std::string& url) {
  platform::RunLoop::assertMainThread();
  cacheDataWithHash(data, MD5(url));
}

void CacheHandler::cacheDataWithHash(const platform::Data& data, const std::string& hash) {
  platform::RunLoop::assertMainThread();
  if (!usable_) return;
  const auto& files = platform::FileManager::defaultManager();
  auto path = filenameFromHash(hash);
  if (data.size() > kSizeLimitBytes) {
    (void)files.removeItem(path);  // an older answer of the URL is not kept in its place
    forget(path);
    return;
  }
  std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  // A failed write leaves the older file as it was: its account stays.
  if (files.writeAtomically(path, bytes, /*flushToDisk=*/false)) return;
  (void)files.setModificationDate(path, presentTime());
  forget(path);
  remember(std::move(path), data.size());
  trimToSizeLimit();
}

std::optional<platform::Clock::Wall> CacheHandler::getModificationDate(const std::string& url) const {
  platform::RunLoop::assertMainThread();
  if (!usable_) return std::nullopt;
  auto entry = entryAt(home_, filenameFromURL(url));
  if (!entry) return std::nullopt;
  return entry->modified;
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
  places_.clear();
  totalBytes_ = 0;
  if (!usable_) return;
  const auto& files = platform::FileManager::defaultManager();
  auto entries = files.contentsOfDirectory(cachePath_);
  if (!entries) return;
  for (const auto& entry : entries.value()) (void)files.removeItem(entry);
}

}  // namespace brenvold
