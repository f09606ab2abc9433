// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "app/education/AppsDataSource.h"

namespace brenvold {

/// The organisation's web links (catalogue apps of type "WEBCLIP"). A failed answer gives no rows
/// and no report.
class WeblinksDataSource : public AppsDataSource {
 public:
  static std::shared_ptr<WeblinksDataSource> make(const Data& data, std::shared_ptr<TeacherConsole> console) {
    return started(std::shared_ptr<WeblinksDataSource>(new WeblinksDataSource(data, std::move(console))));
  }

  void load() override;

 private:
  WeblinksDataSource(const Data& data, std::shared_ptr<TeacherConsole> console)
      : AppsDataSource(data, Kind::weblinks, std::move(console)) {}
};

}  // namespace brenvold
