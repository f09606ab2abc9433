// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/olderclient/URLConnectionHandler.h"
#include "app/session/ApplicationListModel.h"
#include "platform/foundation/Error.h"

namespace brenvold {

/// Hears the end of an app-list load: the list, or none on any failure with, where it is known, its
/// cause (the transport's error, or an answer that is no valid list).
class ApplicationDownloadDelegate {
 public:
  virtual ~ApplicationDownloadDelegate() = default;
  virtual void applicationListLoaded(const std::shared_ptr<ApplicationListModel>& list,
                                     const platform::ErrorPtr& error) = 0;
};

/// Loads the catalogue of one user in one request, filtered to the app types and platform this
/// client handles and to the user's rights, and keeps the list it built between loads (a body that
/// is not JSON re-reports it). One load at a time. Main thread only.
class ApplicationDownloadHandler : public URLConnectionHandler {
 public:
  /// For the user whose sessions these are; the list's versions ask `catalog`.
  ApplicationDownloadHandler(const std::shared_ptr<OlderClientSession>& session, std::weak_ptr<CatalogSession> catalog)
      : URLConnectionHandler(session), catalog_(std::move(catalog)) {
    fixConnectionTimeout();
  }

  /// The escaped filter of the user's rights, built at the first load.
  const std::string& applicationsFilter();
  /// The escaped filter for the rights `catalog` tells (none: a user without rights).
  static std::string applicationsFilterFor(const std::shared_ptr<CatalogSession>& catalog);

  /// False, with nothing changed, while a load runs; false, with nothing sent, once the user has
  /// left or without a server.
  bool loadApplicationList(std::weak_ptr<ApplicationDownloadDelegate> delegate);
  bool isApplicationListLoading() const { return isBusy(); }
  const std::shared_ptr<ApplicationListModel>& applicationList() const { return applicationList_; }

  void connectionDidFinishLoading(URLConnection& connection) override;
  void didFailWithError(URLConnection& connection, const platform::NetworkError& error) override;

 protected:
  std::string_view logName() const override { return "ApplicationDownloadHandler."; }
  brenvoldkit::AnswerBounds answerBounds() const override { return brenvoldkit::kListAnswer; }

 private:
  void report(const std::shared_ptr<ApplicationListModel>& list, const platform::ErrorPtr& error = nullptr);

  std::weak_ptr<CatalogSession> catalog_;
  std::optional<std::string> filter_;
  std::weak_ptr<ApplicationDownloadDelegate> delegate_;
  std::shared_ptr<ApplicationListModel> applicationList_;
};

/// The locale text of the older requests: the main bundle's localization of "Localization", or
/// its development region.
std::string requestLocale();

}  // namespace brenvold
