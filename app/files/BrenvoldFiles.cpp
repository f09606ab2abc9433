// SPDX-License-Identifier: Apache-2.0
#include "app/files/BrenvoldFiles.h"

#include "app/files/DefaultSMBConnectionChecker.h"
#include "app/files/DefaultWebDAVConnectionChecker.h"
#include "kit/devices/AuthorizedDeviceApi.h"
#include "platform/foundation/ConcurrentQueue.h"

namespace brenvold {

ShareManagerDataSource::Stop BrenvoldFiles::BrenvoldClientDataSource::loadServerShares(Completion completion) {
  // A long list is read and its shares made off the main thread; the answer goes before they go on.
  auto task = brenvoldkit::AuthorizedDeviceApi::getBrenvoldFilesConfigurations(
      nullptr,
      [completion = std::move(completion)](auto answer) {
        auto list = shares(std::move(answer));
        completion(std::move(list));
      },
      &platform::ConcurrentQueue::background());
  if (!task) return nullptr;
  return [task = std::move(task)] { task->cancel(); };
}

std::optional<ShareManager::ShareList> BrenvoldFiles::BrenvoldClientDataSource::shares(
    brenvoldkit::Result<std::vector<brenvoldkit::BrenvoldFilesConfiguration>> answer) {
  if (!answer) return std::nullopt;
  ShareManager::ShareList shares;
  if (answer.value().empty()) return shares;
  // The answer goes when this ends, before the list is handed on.
  auto& servers = answer.value().front().shares;
  shares.reserve(servers.size());
  for (auto& server : servers) {
    if (auto share = Share::fromBrenvoldShare(std::move(server))) shares.push_back(std::move(share));
  }
  return shares;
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
