#!/usr/bin/env bash
# Set-up, build, and then start the viewer (run) or run every test (test),
# on Debian 12. Installs the Debian packages it needs that are missing.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libxml2-dev libxlsxwriter-dev
  libgtest-dev libbenchmark-dev
  fonts-liberation2 fonts-nanum
  libreoffice-calc-nogui xvfb xauth xdotool xclip jq
  clang libclang-rt-14-dev libpugixml-dev zlib1g-dev poppler-utils
  nlohmann-json3-dev qt6-svg-dev librsvg2-bin
  scdoc lintian desktop-file-utils appstream shared-mime-info dpkg-dev file
  libarchive-dev liblz4-dev nettle-dev android-sdk-libsparse-utils lz4
  libzip-dev time
)
BUILD_DIR=${BUILD_DIR:-build}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$BUILD_DIR"
}

case "${1:-}" in
  run)
    shift
    install_packages
    build
    if [ -x "$BUILD_DIR/src/ui/varn_pit_viewer" ]; then
      exec "$BUILD_DIR/src/ui/varn_pit_viewer" "$@"
    fi
    exec "$BUILD_DIR/src/cli/varn_pit" header samples/sample.pit
    ;;
  test)
    install_packages
    build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
    ;;
  deps)
    install_packages
    ;;
  *)
    echo "usage: ./make.sh run | test | deps" >&2
    exit 2
    ;;
esac
