// SPDX-License-Identifier: Apache-2.0
#include "app/files/BrenvoldFiles.h"

#include "app/files/DefaultSMBConnectionChecker.h"
#include "app/files/DefaultWebDAVConnectionChecker.h"
#include "kit/devices/AuthorizedDeviceApi.h"
#include "platform/foundation/ConcurrentQueue.h"

namespace brenvold {

// Builds the file-share object graph and supplies the share manager's server list. A load passes
// the background queue to the request, converts the answer with shares() and hands the result to
// the completion; the returned function cancels the request. The constructor makes one manager,
// which the helper then shares.
ShareManagerDataSource::Stop BrenvoldFiles::BrenvoldClientDataSource::loadServerShares(Completion completion) {
  // A long list is read, its shares made as they are read, off the main thread.
  auto task = brenvoldkit::AuthorizedDeviceApi::getBrenvoldFilesConfigurations<ServerFilesConfiguration>(
      nullptr,
      [completion = std::move(completion)](auto answer) {
        auto list = shares(std::move(answer));
        completion(std::move(list));
      },
      &platform::ConcurrentQueue::background());
  // Without a task there is nothing to cancel, so the caller gets a null Stop and must test it
  // before calling.
  if (!task) return nullptr;
  return [task = std::move(task)] { task->cancel(); };
}

// Failure gives nullopt, while success without configurations gives an empty list, so callers can
// tell them apart. With two configurations only the first one's shares are returned.
std::optional<ShareManager::ShareList> BrenvoldFiles::BrenvoldClientDataSource::shares(
    brenvoldkit::Result<std::vector<ServerFilesConfiguration>> answer) {
  if (!answer) return std::nullopt;
  // Must precede front(), which is undefined on an empty vector.
  if (answer.value().empty()) return ShareManager::ShareList{};
  return std::move(answer.value().front().shares.shares);
}

namespace {

std::shared_ptr<ShareManager> makeShareManager(std::shared_ptr<FilesSession> session,
                                               const std::shared_ptr<CredentialsAccessor>& credentials) {
  return std::make_shared<ShareManager>(
      std::make_shared<BrenvoldFiles::BrenvoldClientDataSource>(),
      std::make_shared<DefaultSMBConnectionChecker>(credentials),
      std::make_shared<DefaultWebDAVConnectionChecker>(credentials),
      ShareManager::Environment{.session = std::move(session), .credentials = credentials});
}

}  // namespace

BrenvoldFiles::BrenvoldFiles(std::shared_ptr<FilesSession> session,
                             const std::shared_ptr<CredentialsAccessor>& credentials,
                             platform::HTTPCookieStorage& cookies)
    : shareManager_(makeShareManager(std::move(session), credentials)), helper_(shareManager_, cookies) {}

}  // namespace brenvold
