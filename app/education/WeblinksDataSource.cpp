// SPDX-License-Identifier: Apache-2.0
#include "app/education/WeblinksDataSource.h"

#include "app/education/PostingTo.h"
#include "app/education/TeacherConsole.h"
#include "kit/catalog/AppApi.h"
#include "kit/core/Filters.h"

namespace brenvold {

// Requests the base infos of type WEBCLIP and turns each into a selectable row without a licence,
// in the order answered; the answer is handled on the main queue.
void WeblinksDataSource::load() {
  setLoading(true);
  using BaseInfos = std::vector<brenvoldkit::AppBaseInfo>;
  brenvoldkit::AppApi::getAppsBaseInfo(
      brenvoldkit::Filters::whereField("type")->isEqual("WEBCLIP"), brenvoldkit::BrenvoldApi::currentLocale(),
      postingTo<brenvoldkit::Result<BaseInfos>>(
          console().mainQueue(), user(), std::static_pointer_cast<WeblinksDataSource>(shared_from_this()),
          [](WeblinksDataSource& source, auto result) {
            std::vector<SelectableAppInfo> rows;
            // A failed result leaves the rows empty, yet loaded() still runs, so the load ends
            // through the same call as for an organisation without links.
            if (result) {
              for (const auto& info : result.value()) {
                rows.push_back(SelectableAppInfo::fromBaseInfo(info, std::nullopt));
              }
            }
            source.loaded(std::move(rows));
          }));
}

}  // namespace brenvold
