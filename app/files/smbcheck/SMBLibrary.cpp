// SPDX-License-Identifier: Apache-2.0
#include "app/files/smbcheck/SMBLibrary.h"

#include <dlfcn.h>

#include <cerrno>
#include <memory>

#include "app/files/smbcheck/SMBError.h"

#if defined(__SANITIZE_ADDRESS__)
// For the programs that open Samba's client library (the SMB check program, and the tests of this
// loader). The library keeps memory of its own (its talloc pools, such as the name of its log
// file, allocated anew for each client context) that it never frees; those are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libtalloc.so\n"; }
// Samba's libraries are loaded at run time, so their thread-local storage is a heap block of each
// thread that runs a check (one of 16 bytes or so per library). The runtime (GCC 12's) notes each
// such block for the leak check, and when one starts 16 bytes past a page boundary it reads the
// block's extent from the 16 bytes before it: with the runtime's own allocator those are its chunk
// header, so the check scans a range that is not mapped and dies ("Tracer caught signal 11 ...
// DTLS") while that thread lives: the check program's main thread, which runs the check, lives
// through the leak check at the program's end. Without the note the leak check still scans these blocks: it reaches
// them from the thread's static storage, through the C library's table of them.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace brenvold {
namespace {

platform::ErrorPtr loadError(const char* detail) {
  return std::make_shared<SMBError>(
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
  static const auto library = load("libsmbclient.so.0");
  return library;
}

platform::Result<SMBLibrary, platform::ErrorPtr> SMBLibrary::load(const std::string& fileName) {
  // Its own namespace of symbols: nothing else in the process binds to Samba's libraries.
  void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return loadError(::dlerror());
  SMBLibrary library;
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
      resolve(handle, "smbc_getFunctionClosedir", library.getFunctionClosedir) &&
      resolve(handle, "smbc_getFunctionPurgeCachedServers", library.getFunctionPurgeCachedServers);
  if (!complete) {
    auto error = loadError(::dlerror());
    ::dlclose(handle);
    return error;
  }
  return library;
}

}  // namespace brenvold
