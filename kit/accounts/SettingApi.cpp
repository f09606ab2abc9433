// SPDX-License-Identifier: Apache-2.0
#include "kit/accounts/SettingApi.h"

namespace brenvoldkit {

// Asks a server chosen by the caller for its login settings, optionally for one user. A URL that
// cannot be built is reported through the completion before this method returns; otherwise the
// completion moves on to the general GET.
void SettingApi::getCustomLoginSettings(const std::string& onServer, const std::optional<std::string>& forUser,
                                        Completion<CustomLoginSettings> completion) {
  auto components = BrenvoldApi::endpointUrl(kCustomLoginSettingsPath, onServer);
  // An empty user text still counts as given; only an absent one leaves the query alone.
  if (components && forUser) components->setQueryItems(std::vector<platform::URLQueryItem>{{"userId", *forUser}});
  auto url = components ? components->url() : std::nullopt;
  if (!url) {
    return completion(Result<CustomLoginSettings>::failure(ApiError::invalidEndpoint(kCustomLoginSettingsPath)));
  }
  BrenvoldApi::getFromUrl<CustomLoginSettings>(*url, std::move(completion));
}

}  // namespace brenvoldkit
