// SPDX-License-Identifier: Apache-2.0
#include "app/files/SMBLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <memory>

#include "app/files/SMBClient.h"

namespace brenvold {
namespace {

// Loads Samba's client library at run time and collects the addresses of its functions into one
// table of pointers. The table is handed out only when each lookup has succeeded; otherwise the
// caller gets an error with the dynamic loader's text. Callers share one result, made on first
// use.
platform::ErrorPtr loadError(const char* detail) {
  return std::make_shared<SMBClient::Error>(
      ENOENT, std::string("Samba's client library could not be loaded: ") + (detail ? detail : "unknown error"));
}

/// Sets `function` to the library's function `name`; false when the library has none.
template <class Function>
bool resolve(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

const platform::Result<SMBLibrary, platform::ErrorPtr>& SMBLibrary::shared() {
  // A function-local static is initialised once even when several threads arrive together. A
  // failed load is kept as well, so it is not tried again while the process runs.
  static const auto library = load("libsmbclient.so.0");
  return library;
}

platform::Result<SMBLibrary, platform::ErrorPtr> SMBLibrary::load(const std::string& fileName) {
  // Its own namespace of symbols: nothing else in the process binds to Samba's libraries.
  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return loadError(::dlerror());
  SMBLibrary library;
  // The chain stops at the first name not found, so the loader's message read below is about that
  // name.
  const bool complete =
      resolve(handle, "smbc_new_context", library.newContext) &&
      resolve(handle, "smbc_init_context", library.initContext) &&
      resolve(handle, "smbc_free_context", library.freeContext) && resolve(handle, "smbc_setDebug", library.setDebug) &&
      resolve(handle, "smbc_setOptionUserData", library.setOptionUserData) &&
      resolve(handle, "smbc_getOptionUserData", library.getOptionUserData) &&
      resolve(handle, "smbc_setFunctionAuthDataWithContext", library.setFunctionAuthDataWithContext) &&
      resolve(handle, "smbc_setOptionNoAutoAnonymousLogin", library.setOptionNoAutoAnonymousLogin) &&
      resolve(handle, "smbc_setTimeout", library.setTimeout) && resolve(handle, "smbc_setPort", library.setPort) &&
      resolve(handle, "smbc_setOptionSmbEncryptionLevel", library.setOptionSmbEncryptionLevel) &&
      resolve(handle, "smbc_getFunctionOpendir", library.getFunctionOpendir) &&
      resolve(handle, "smbc_getFunctionClosedir", library.getFunctionClosedir);
  if (!complete) {
    // Read before `dlclose`, which can replace or release the loader's message.
    auto error = loadError(::dlerror());
    ::dlclose(handle);
    return error;
  }
  // The handle stays open, since closing it could unmap the code these pointers lead to.
  return library;
}

}  // namespace brenvold
