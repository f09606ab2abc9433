// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <libsmbclient.h>

#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"

namespace brenvold {

/// The functions of Samba's client library that the SMB check calls. The library brings about a
/// hundred shared libraries with it and may be missing: the SMB check program opens it when it
/// checks a share, and a missing library or function is its answer.
struct SMBLibrary {
  decltype(&::smbc_new_context) newContext = nullptr;
  decltype(&::smbc_init_context) initContext = nullptr;
  decltype(&::smbc_free_context) freeContext = nullptr;
  decltype(&::smbc_setDebug) setDebug = nullptr;
  decltype(&::smbc_setOptionUserData) setOptionUserData = nullptr;
  decltype(&::smbc_getOptionUserData) getOptionUserData = nullptr;
  decltype(&::smbc_setFunctionAuthDataWithContext) setFunctionAuthDataWithContext = nullptr;
  decltype(&::smbc_setOptionNoAutoAnonymousLogin) setOptionNoAutoAnonymousLogin = nullptr;
  decltype(&::smbc_setTimeout) setTimeout = nullptr;
  decltype(&::smbc_setPort) setPort = nullptr;
  decltype(&::smbc_setOptionSmbEncryptionLevel) setOptionSmbEncryptionLevel = nullptr;
  decltype(&::smbc_getFunctionOpendir) getFunctionOpendir = nullptr;
  decltype(&::smbc_getFunctionClosedir) getFunctionClosedir = nullptr;
  decltype(&::smbc_getFunctionPurgeCachedServers) getFunctionPurgeCachedServers = nullptr;

  /// The system's library, opened on the first call from any thread; later calls answer the same.
  /// The error names the file or the function that is missing.
  static const platform::Result<SMBLibrary, platform::ErrorPtr>& shared();

  /// Opens the library `fileName` and finds every function in it.
  static platform::Result<SMBLibrary, platform::ErrorPtr> load(const std::string& fileName);
};

}  // namespace brenvold
