#!/usr/bin/env bash
# Sets up a fresh Debian 12 or Ubuntu machine and then plays the show
# (`play`) or builds everything and runs every check (`test`).
#   ./bootstrap.sh play [show options]   only what building and playing need
#   ./bootstrap.sh test                  the whole suite, packaging included
#   ./bootstrap.sh web [build]           build the browser page into
#                                        build-web/site and serve it (or only build)
#   ./bootstrap.sh packages play|test    print what that mode installs
set -euo pipefail
start=$PWD
cd "$(dirname "$0")"
repo=$PWD

mode=${1:-play}
[ $# -gt 0 ] && shift
# The fresh-root check reads the lists from here rather than keeping a copy.
list_only=false
if [ "$mode" = packages ]; then
  list_only=true
  mode=${1:-play}
  [ $# -gt 0 ] && shift
fi

# Building the show and generating its assets.
packages=(build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libpng-dev libepoxy-dev libgl-dev libglu1-mesa-dev libegl-dev
  libgl1-mesa-dri libvorbis-dev libogg-dev libkissfft-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra)
case "$mode" in
  play)
    # Window frames on Wayland desktops: SDL draws them through libdecor,
    # which draws nothing without a plugin.
    packages+=(libdecor-0-plugin-1-cairo)
    # Only a recording needs ffmpeg.
    for arg in "$@"; do
      case "$arg" in --record=*) packages+=(ffmpeg) ;; esac
    done
    ;;
  web)
    # Debian's emscripten, and what web/build-deps.sh needs to build the
    # libraries from Debian's source packages; Node.js serves the page.
    packages+=(emscripten nodejs npm dpkg-dev make chromium)
    ;;
  test)
    # Tests, benchmarks and fuzzers; a real X server, a window manager and a
    # Wayland compositor (with libdecor's frames) for the display tests; a
    # real sound server and its recorder for the live sound tests; the tools
    # the packaging test checks with; ffmpeg for recording tests; clang-format
    # for the layout check; debootstrap
    # and git for the check on a fresh Debian 12 root.
    packages+=(clang clang-format libclang-rt-dev libgtest-dev libbenchmark-dev ffmpeg
      xvfb xauth xdotool openbox weston libdecor-0-plugin-1-cairo
      pulseaudio pulseaudio-utils
      desktop-file-utils lintian dpkg-dev appstream appstream-compose
      debootstrap git)
    # The browser build and its tests in real browsers: WebKit is WebKitGTK's
    # MiniBrowser (in the library's package; it brings GStreamer's base and
    # good plugins, PulseAudio's output among them) driven by its WebDriver.
    packages+=(emscripten nodejs npm chromium firefox-esr libwebkit2gtk-4.1-0 webkit2gtk-driver)
    ;;
  *)
    echo "usage: $0 play [show options] | test | web [build] | packages play|test|web" >&2
    exit 2
    ;;
esac

if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  # Node.js from elsewhere (NodeSource) brings its own npm, which Debian's
  # npm package cannot be installed beside.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  # Install what this release offers; name what it does not.
  available=()
  for p in "${missing[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then available+=("$p"); else echo "not available here: $p" >&2; fi
  done
  echo "Installing: ${available[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${available[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

# The page in build-web/site: the libraries (built once, then reused), the
# show's files from a native build of its generators (the folder given, or
# build-web/native), then the page itself.
build_site()
{
  local assets=${1:-}
  web/build-deps.sh build-web/deps
  if [ -z "$assets" ]; then
    assets=build-web/native
    cmake -S . -B "$assets" -DCMAKE_BUILD_TYPE=Release -DQ9_TESTS=OFF -DQ9_BENCH=OFF >/dev/null
    cmake --build "$assets" -j"$jobs" --target assets q9_icon
  fi
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} emcmake cmake -S . -B build-web/build -DCMAKE_BUILD_TYPE=Release \
    -DQ9_WEB_DEPS="$repo/build-web/deps/prefix" -DQ9_WEB_ASSETS="$repo/$assets" \
    -DQ9_WEB_SITE="$repo/build-web/site" >/dev/null
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} cmake --build build-web/build -j"$jobs"
}

case "$mode" in
  play)
    # A build folder of its own: the show and its assets, nothing else, and
    # no debug information (a viewer has no use for it; it costs a seventh
    # of the build).
    cmake -S . -B build-play -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DQ9_TESTS=OFF -DQ9_BENCH=OFF >/dev/null
    cmake --build build-play -j"$jobs" --target quorblestration9
    # Paths in the options stay relative to where this script was started.
    cd "$start" && exec "$repo/build-play/quorblestration9" "$@"
    ;;
  web)
    build_site
    echo "The page is in $repo/build-web/site"
    [ "${1:-}" = build ] && exit 0
    exec node tests/web/static_server.cjs build-web/site 8000
    ;;
  test)
    # The fresh root's download runs while the project builds (when no
    # password is asked for); the check after the suite reports whatever
    # it could not make.
    mkdir -p build
    prepare=""
    if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
      tests/fresh-root.sh --prepare build >build/fresh-root-prepare.log 2>&1 &
      prepare=$!
    fi
    # The browser tests play the page in build-web/site, made with the
    # show's files this build has just generated.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ9_WEB_SITE="$repo/build-web/site" \
      -DQ9_WEB_NODE_MODULES="$repo/build-web/npm/node_modules" >/dev/null
    cmake --build build -j"$jobs"
    build_site build
    web/install-test-tools.sh build-web/npm
    export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
    (cd build && ctest --output-on-failure -j"$jobs")
    [ -z "$prepare" ] || wait "$prepare" || cat build/fresh-root-prepare.log
    tests/fresh-root.sh build
    if [ -x tests/extra-checks.sh ]; then tests/extra-checks.sh; fi
    ;;
esac
