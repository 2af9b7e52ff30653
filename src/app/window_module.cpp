// Finding and running the window module.
#include "app/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace qm4::app {

std::string PathBesideProgram(std::string_view relative) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string(relative);
  return (program.parent_path() / relative).lexically_normal().string();
}

int RunWindowModule(const std::string& path, WindowLaunch& launch) {
  // Every symbol is bound now, so a module that does not match the program fails here rather than midway.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "qm4-config: cannot load the window: %s\n", dlerror());
    return 1;
  }
  auto* entry = reinterpret_cast<WindowMain>(dlsym(module, kWindowMainSymbol));
  if (entry == nullptr) {
    std::fprintf(stderr, "qm4-config: %s has no window: %s\n", path.c_str(), dlerror());
    return 1;
  }
  return entry(launch);
}

}  // namespace qm4::app
