// SPDX-License-Identifier: Apache-2.0
#include "app/camera/CameraFileManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/support/StringHelpers.h"
#include "platform/foundation/ConcurrentQueue.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/Asset.h"
#include "platform/media/AssetExportSession.h"
#include "platform/media/PNGRepresentation.h"

namespace brenvold {
namespace {

namespace fs = std::filesystem;
using platform::URL;

// Names, writes, exports and deletes capture files. A photo is encoded as PNG and written into a
// per-user folder that is created if needed and checked again on each use; a recording goes
// through an export session into the documents. Both paths build a name from the session's user
// and the clock, then look for a free variant of it. Callers learn of a failed write or export
// through an empty optional or a failure result, and the session is the only state kept between
// calls.
constexpr const char* kLogCategory = "camera";

/// `folder`/`name`.`extension`, or the first of `name` 2, `name` 3 ... that is not taken.
fs::path freePath(const fs::path& folder, const std::string& name, const std::string& extension) {
  const auto& files = platform::FileManager::defaultManager();
  fs::path path = folder / (name + "." + extension);
  // A symbolic link counts as taken even when its target is missing. With "a.png" and "a 2.png"
  // present, n runs to 3 and the path is "a 3.png".
  for (int n = 2; files.fileExists(path) || fs::is_symlink(path); ++n) {
    path = folder / (name + " " + std::to_string(n) + "." + extension);
  }
  return path;
}

}  // namespace

// `session` may be null; names then start with "Brenvold".
CameraFileManager::CameraFileManager(std::shared_ptr<CameraSession> session) : session_(std::move(session)) {}

// Works on bytes, so multi-byte UTF-8 characters pass through unchanged, except the C1 controls,
// which are 0xC2 followed by 0x80 to 0x9F. "a/../b" becomes "a___b": one "_" for each slash and
// one for the pair of dots.
std::string CameraFileManager::sanitizedFileNamePart(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool c1Control = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(name[i + 1]) <= 0x9F;
    // Dots are taken in pairs from the left: "..." becomes "_." and "...." becomes "__", while a
    // single dot stays.
    const bool dotDot = c == '.' && i + 1 < name.size() && name[i + 1] == '.';
    if (c1Control || dotDot) {
      // Both bytes become one '_'.
      out += '_';
      ++i;
    } else if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') {
      out += '_';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string CameraFileManager::captureFileName(bool isVideo) const {
  const auto user = session_ ? session_->signedInUserName() : std::nullopt;
  const std::string name = user ? sanitizedFileNamePart(*user) : "Brenvold";
  // The fixed locale keeps the time format independent of the user's language, though the word for
  // the kind is translated. Names are exact to the second, so two photos taken within one second
  // get the same name and freePath has to tell them apart.
  const platform::DateFormatter time("dd-MM-yyyy HH-mm-ss", platform::Locale::posix(), platform::TimeZone::current());
  return name + " " + localizedStringForKey(isVideo ? "Video" : "Image") + " " +
         time.stringFromDate(platform::RunLoop::main().clock()->wallNow());
}

std::optional<fs::path> CameraFileManager::captureDirectory() const {
  const auto& files = platform::FileManager::defaultManager();
  const fs::path temporary = files.temporaryDirectory();
  // createDirectory yields an error when it fails, so a true value here means there is no place to
  // put the folder.
  if (files.createDirectory(temporary)) return std::nullopt;
  const fs::path folder = temporary / ("brenvold-captures-" + std::to_string(::geteuid()));
  // In the data home, no level of the way is followed through a link.
  if (auto error = files.createDirectory(folder)) {
    platform::Log::error(kLogCategory, "The capture folder " + folder.string() + " cannot be made: " + error->message);
    return std::nullopt;
  }
  // In a temporary directory that others share, the folder must be this user's own.
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link fails the directory test instead of being
  // followed. The owner is compared with the effective user, the same id that the folder's name
  // carries.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    platform::Log::error(kLogCategory, "The capture folder " + folder.string() + " is not the user's own folder");
    return std::nullopt;
  }
  // Only the nine permission bits are compared: 0755 differs from 0700 and is narrowed, which
  // shuts out group and others.
  if ((info.st_mode & 0777) != 0700) ::chmod(folder.c_str(), 0700);
  return folder / "";
}

std::optional<URL> CameraFileManager::writeImageToTemporaryFile(const platform::ui::ImagePtr& image) const {
  if (!image) return std::nullopt;
  // Encoding comes before the folder is asked for, so a photo that cannot be encoded touches
  // nothing on disk.
  const auto png = platform::media::pngRepresentation(*image);
  if (!png) return std::nullopt;
  const auto folder = captureDirectory();
  if (!folder) return std::nullopt;
  const fs::path path = freePath(*folder, captureFileName(false), "png");
  // The view does not own the bytes; `png` has to live until the write returns.
  const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
  if (auto error = platform::FileManager::defaultManager().writeAtomically(path, bytes)) {
    platform::Log::error(kLogCategory, error->message);
    return std::nullopt;
  }
  return URL::fileURLWithPath(path.string());
}

void CameraFileManager::exportVideo(const URL& recording, std::optional<double> start, std::optional<double> end,
                                    ExportCompletion completion) const {
  using platform::media::AssetExportSession;
  using platform::media::MediaTime;
  // Moves `completion` out, so it may be used once only; each use below is also a return. The
  // failure is delivered through the background queue, as the caller expects, not from inside this
  // call.
  auto fail = [&completion](std::string why) {
    platform::ConcurrentQueue::background().async(
        [completion = std::move(completion), why = std::move(why)] { completion(ExportResult::failure(why)); });
  };
  const platform::media::Asset asset(recording);
  const MediaTime duration = asset.duration();
  const auto& files = platform::FileManager::defaultManager();
  const fs::path output = files.documentsDirectory() / "output";
  if (auto error = files.createDirectory(output)) return fail(error->message);
  const fs::path path = freePath(output, captureFileName(true), "mp4");
  auto exporter = AssetExportSession::create(asset, AssetExportSession::presetHighestQuality);
  const auto target = URL::fileURLWithPath(fs::absolute(path).string());
  if (!exporter || !target) return fail("The recording " + recording.absoluteString() + " cannot be exported");
  exporter->setOutputURL(*target);
  exporter->setOutputFileType(AssetExportSession::fileTypeMPEG4);
  // With only an end of 4.2 given, the range runs from 0 to 4.2 seconds; with neither, it covers
  // the whole recording.
  exporter->setTimeRange(platform::media::MediaTimeRange::fromTimeToTime(
      MediaTime::fromSeconds(start.value_or(0), 1000), MediaTime::fromSeconds(end.value_or(duration.seconds()), 1000)));
  // The callback holds the exporter, which keeps it alive after this method returns and lets the
  // callback read its status and error. `completion` is moved away here, so `fail` must not be
  // used after this point.
  exporter->exportAsynchronously([exporter, target = *target, completion = std::move(completion)] {
    if (exporter->status() == AssetExportSession::Status::completed) return completion(target);
    const auto error = exporter->error();
    completion(
        ExportResult::failure(error ? error->localizedDescription() : std::string("The export did not complete")));
  });
}

// A stored photo lies in the capture folder and already goes with the first step, so the second
// may find nothing to remove. An exported video lies in the documents and needs the second step.
void CameraFileManager::deleteFile(const std::optional<URL>& url) const {
  clearCaptureDirectory();
  if (url && url->isFileURL()) (void)platform::FileManager::defaultManager().removeItem(url->path());
}

void CameraFileManager::clearCaptureDirectory() const {
  // Asking for the folder also makes it when it is missing, so clearing can leave a new, empty
  // folder behind.
  const auto folder = captureDirectory();
  if (!folder) return;
  const auto& files = platform::FileManager::defaultManager();
  auto entries = files.contentsOfDirectory(*folder);
  auto report = [](const std::string& why) {
    platform::Log::error(kLogCategory, "ERROR: Clearing temporary directory failed with error " + why);
  };
  if (!entries) return report(entries.error().message);
  for (const auto& entry : entries.value()) {
    if (auto error = files.removeItem(entry)) return report(error->message);
  }
}

}  // namespace brenvold
