// The desktop's focus source for this session, and the one for desktops that offer none.
#include <cstdlib>

#include "agent/focus_source.h"

namespace qm4::agent {

namespace {

// A desktop that gives no focus reports: it never becomes readable.
class UnavailableFocusSource final : public FocusSource {
 public:
  explicit UnavailableFocusSource(std::string reason) : reason_(std::move(reason)) {}
  DesktopSupport support() const override { return DesktopSupport::unavailable; }
  int fd() const override { return -1; }
  std::optional<FocusedApp> Take() override { return std::nullopt; }
  bool broken() const override { return false; }
  std::string description() const override { return reason_; }

 private:
  std::string reason_;
};

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::unique_ptr<FocusSource> MakeUnavailableFocusSource(std::string reason) {
  return std::make_unique<UnavailableFocusSource>(std::move(reason));
}

std::unique_ptr<FocusSource> MakeSessionFocusSource() {
  if (Set("SWAYSOCK")) {
    if (auto source = MakeSwayFocusSource(std::getenv("SWAYSOCK"))) return source;
    return MakeUnavailableFocusSource(
        "switching by application is unavailable: sway's IPC socket ($SWAYSOCK) "
        "does not answer");
  }
  if (Set("WAYLAND_DISPLAY")) {
    return MakeUnavailableFocusSource(
        "switching by application is unavailable on this desktop: it does not tell other programs which "
        "application has the focus");
  }
  if (Set("DISPLAY")) {
    if (auto source = MakeX11FocusSource()) return source;
    return MakeUnavailableFocusSource("switching by application is unavailable: the X display cannot be opened");
  }
  return MakeUnavailableFocusSource("switching by application is unavailable: no desktop session was found");
}

}  // namespace qm4::agent
