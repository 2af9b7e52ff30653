// Loading the window module, after checking that it comes from the program's build. Part of the core library.
#include "app/window_module.h"

#include <dlfcn.h>

#include <cstdio>

#include "build_identity.h"

namespace qm4::app {

namespace {

// The core library's own copy of the identity; its address also names the file the library was loaded from.
constexpr char kCoreIdentity[] = QM4_BUILD_IDENTITY;

const char* CoreLibraryPath() {
  Dl_info info{};
  if (dladdr(kCoreIdentity, &info) == 0 || info.dli_fname == nullptr) return "libqm4-core.so";
  return info.dli_fname;
}

}  // namespace

int RunWindowModule(const char* path, std::string_view programIdentity, WindowLaunch& launch) {
  if (programIdentity != kCoreIdentity) {
    std::fprintf(stderr, "qm4-config: the library %s comes from another build than the program; reinstall qm4-config\n",
                 CoreLibraryPath());
    return 1;
  }
  // Every symbol is bound now, so a module that cannot run with this core library fails here rather than midway.
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "qm4-config: cannot load the window: %s\n", dlerror());
    return 1;
  }
  // Only the module's static initialisers have run so far; its code runs once its identity has matched.
  const auto* identity = static_cast<const char*>(dlsym(module, kWindowIdentitySymbol));
  if (identity == nullptr || programIdentity != identity) {
    std::fprintf(stderr,
                 "qm4-config: the window module %s comes from another build than the program; reinstall qm4-config\n",
                 path);
    return 1;
  }
  auto* entry = reinterpret_cast<WindowMain>(dlsym(module, kWindowMainSymbol));
  if (entry == nullptr) {
    std::fprintf(stderr, "qm4-config: %s has no window: %s\n", path, dlerror());
    return 1;
  }
  return entry(launch);
}

}  // namespace qm4::app
