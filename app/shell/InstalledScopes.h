// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

namespace brenvold {

/// Every slot the areas keep for the process (`Installed`), empty while this lives, as in a fresh
/// process; at its end what was installed or made meanwhile ends and the slots hold what they held
/// before. The program driver holds one for its run; a test fixture that plays a process holds one.
class InstalledScopes {
 public:
  InstalledScopes();
  ~InstalledScopes();
  InstalledScopes(const InstalledScopes&) = delete;
  InstalledScopes& operator=(const InstalledScopes&) = delete;

 private:
  struct Scopes;
  std::unique_ptr<Scopes> scopes_;
};

}  // namespace brenvold
