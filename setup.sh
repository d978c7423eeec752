#!/usr/bin/env bash
# The project's one entry script: installs what the build and the tests need
# (when missing), configures, builds and runs.
#   bash setup.sh demo    install the demo product with the setup program
#   bash setup.sh test    run every test tier
#   bash setup.sh bench   run the benchmarks (figures only, never pass/fail)
set -euo pipefail
cd "$(dirname "$0")"

APT_PACKAGES=(
  g++ cmake ninja-build pkg-config libgtest-dev clang libclang-rt-14-dev
  libbrotli-dev brotli libssl-dev chromium imagemagick
)

ensure_packages() {
  local missing=() p
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # Node.js and npm may come from elsewhere than Debian; any working pair will do.
  command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "$@"
}

case "${1:-}" in
  demo)
    ensure_packages
    build linux >/dev/null
    exec bash tests/demo/run-demo.sh build/linux
    ;;
  test)
    ensure_packages
    build linux
    ctest --preset linux
    # The unit tier again under AddressSanitizer and UndefinedBehaviorSanitizer.
    build linux-sanitize --target unit_tests
    ctest --preset linux-sanitize
    ;;
  bench)
    ensure_packages
    exec bash bench/run.sh
    ;;
  *)
    echo "usage: bash setup.sh demo | test | bench" >&2
    exit 2
    ;;
esac
