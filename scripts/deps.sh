# Installs the Debian packages the build, the tests and the demo need, once. Sourced by the other scripts.
QM4_PACKAGES=(
  cmake ninja-build ccache g++ pkg-config clang clang-format libclang-rt-14-dev
  qt6-base-dev libgl-dev libhidapi-dev libudev-dev libxi-dev libx11-dev libxtst-dev
  googletest libgtest-dev libgmock-dev
  libxcb1-dev libsystemd-dev python3-dbusmock sway qt6-wayland
  xvfb xauth fonts-dejavu-core dbus-daemon libglib2.0-bin
  desktop-file-utils appstream dpkg-dev file lintian
  umockdev libumockdev-dev libcli11-dev nlohmann-json3-dev clang-tidy
  qt6-wayland weston at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  bash-completion zsh fish libacl1-dev libsystemd-dev
  libwayland-dev libwayland-bin phoc kwin-wayland gnome-shell xwayland libglib2.0-bin
  libglib2.0-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  groff-base man-db orca speech-dispatcher speech-dispatcher-audio-plugins locales gettext
)

qm4_install_deps() {
  local missing=()
  local pkg
  for pkg in "${QM4_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
