// SPDX-License-Identifier: Apache-2.0
// The platform's process-wide objects (main run loop, cookie storage, log sink, bundle, ...) exist
// once per process only when the platform's code is loaded once. This program loads BrenvoldKit as a
// shared library and uses the platform itself, the way the application and every test program do.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/core/BrenvoldApi.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/HTTPCookieStorage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

std::vector<std::string> loadedObjects() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.empty()) name = "/proc/self/exe";
        if (name.front() == '/') static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &paths);
  return paths;
}

bool isPlatformName(std::string_view name) {
  return name.starts_with("_ZN8platform") || name.starts_with("_ZNK8platform");
}

// The platform functions and variables that the ELF file at `path` defines (strong definitions
// only: inline functions, templates and vtables may legitimately appear in several objects).
std::set<std::string> platformDefinitions(const std::string& path) {
  std::set<std::string> names;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return names;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
    ::close(fd);
    return names;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return names;
  const auto* bytes = static_cast<const unsigned char*>(map);
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
  // The full symbol table when the file has one (it lists hidden copies too), else the dynamic one.
  const Elf64_Shdr* table = nullptr;
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type == SHT_SYMTAB) table = &sections[i];
    if (sections[i].sh_type == SHT_DYNSYM && !table) table = &sections[i];
  }
  if (table) {
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes + table->sh_offset);
    const char* strings = reinterpret_cast<const char*>(bytes + sections[table->sh_link].sh_offset);
    for (std::size_t i = 0; i < table->sh_size / sizeof(Elf64_Sym); ++i) {
      const auto& symbol = symbols[i];
      const auto type = ELF64_ST_TYPE(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) != STB_GLOBAL ||
          (type != STT_FUNC && type != STT_OBJECT)) {
        continue;
      }
      if (std::string_view name = strings + symbol.st_name; isPlatformName(name)) names.emplace(name);
    }
  }
  ::munmap(map, size);
  return names;
}

TEST(PlatformCopies, EveryPlatformDefinitionIsLoadedOnce) {
  // Something of the kit and of the platform is in use, so both are loaded.
  (void)brenvoldkit::BrenvoldApi::currentLocale();
  (void)platform::RunLoop::main();

  std::map<std::string, std::vector<std::string>> definedBy;
  std::size_t platformObjects = 0;
  for (const auto& path : loadedObjects()) {
    const auto names = platformDefinitions(path);
    if (!names.empty()) ++platformObjects;
    for (const auto& name : names) definedBy[name].push_back(path);
  }
  ASSERT_GT(platformObjects, 0U) << "no loaded object defines the platform";

  std::size_t duplicated = 0;
  for (const auto& [name, paths] : definedBy) {
    if (paths.size() < 2) continue;
    if (++duplicated <= 5) {
      std::string where;
      for (const auto& path : paths) where += "\n  " + path;
      ADD_FAILURE() << name << " is defined by several loaded objects:" << where;
    }
  }
  EXPECT_EQ(duplicated, 0U) << "platform definitions loaded more than once";
}

TEST(PlatformCopies, TheKitHoldsNoPlatformCode) {
  Dl_info kit{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&brenvoldkit::BrenvoldApi::currentLocale), &kit), 0);
  const auto names = platformDefinitions(kit.dli_fname);
  EXPECT_TRUE(names.empty()) << kit.dli_fname << " defines " << names.size()
                             << " platform functions and variables, e.g. " << (names.empty() ? "" : *names.begin());
}

TEST(PlatformCopies, ProcessWideObjectsAreTheLoadedLibrarysOwn) {
  // The accessors this program calls are the ones every other loaded object reaches by name.
  const std::pair<const char*, void*> accessors[] = {
      {"RunLoop::main", reinterpret_cast<void*>(&platform::RunLoop::main)},
      {"HTTPCookieStorage::shared", reinterpret_cast<void*>(&platform::HTTPCookieStorage::shared)},
      {"NotificationCenter::defaultCenter", reinterpret_cast<void*>(&platform::NotificationCenter::defaultCenter)},
      {"Bundle::main", reinterpret_cast<void*>(&platform::Bundle::main)},
  };
  for (const auto& [label, address] : accessors) {
    Dl_info info{};
    ASSERT_NE(dladdr(address, &info), 0) << label;
    ASSERT_NE(info.dli_sname, nullptr) << label << " is a private copy in " << info.dli_fname;
    EXPECT_EQ(dlsym(RTLD_DEFAULT, info.dli_sname), address) << label << " of this program is not the process's";
  }
}

}  // namespace
