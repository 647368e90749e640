#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, SDL2_image, libogg,
# libvorbis, kissfft) from Debian's source packages with Debian's emscripten,
# as static libraries installed into one prefix. Everything stays under the
# deps folder and is reused: a library is built again only when its source
# version or its build options change.
#   web/build-deps.sh [deps folder]      default: build-web/deps
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "${1:-$repo/build-web/deps}" && cd "${1:-$repo/build-web/deps}" && pwd)
prefix=$deps/prefix
# Debian's emscripten finds Node's acorn only here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=$(nproc 2>/dev/null || echo 2)

# name | source package | upstream version | cmake options
libraries=(
  "ogg|libogg|1.3.5|-DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF"
  "vorbis|libvorbis|1.3.7|-DOGG_ROOT=$prefix -DOGG_INCLUDE_DIR=$prefix/include -DOGG_LIBRARY=$prefix/lib/libogg.a"
  "kissfft|kissfft|131.1.0|-DKISSFFT_STATIC=ON -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF -DKISSFFT_DATATYPE=float"
  "sdl2|libsdl2|2.26.5|-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF"
  "sdl2_image|libsdl2-image|2.6.3|-DSDL2_DIR=$prefix/lib/cmake/SDL2 -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF $(
    for f in AVIF BMP GIF JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do printf -- '-DSDL2IMAGE_%s=OFF ' $f; done)"
)

# CheckTypeSize reads the size out of the compiled test program, which under
# emscripten is JavaScript plus wasm, so libogg gets its sizes given.
ogg_sizes=""
for size in INT16:2 UINT16:2 U_INT16:2 INT32:4 UINT32:4 U_INT32:4 INT64:8 SHORT:2 INT:4 LONG:4 LONG_LONG:8; do
  ogg_sizes+=" -D${size%:*}_SIZE=${size#*:} -DHAVE_${size%:*}_SIZE=TRUE"
done
libraries[0]+=" $ogg_sizes"

need_tools()
{
  local missing=()
  for tool in emcmake emcc apt-get dpkg-source cmake make; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "build-deps: missing ${missing[*]} (Debian packages emscripten, dpkg-dev, cmake, make)" >&2
    exit 1
  fi
}

# apt reads and writes only files under the deps folder, so the machine's own
# sources and package lists stay as they are.
apt_options()
{
  local a=$deps/apt
  printf -- '%s\n' -o "Dir::Etc::SourceList=$a/sources.list" -o "Dir::Etc::SourceParts=$a/sources.list.d" \
    -o "Dir::State::Lists=$a/lists" -o "Dir::Cache=$a/cache" -o "Dir::Cache::pkgcache=" \
    -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=$(id -un)"
}

source_index()
{
  local a=$deps/apt
  mkdir -p "$a/sources.list.d" "$a/lists/partial" "$a/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$a/sources.list"
  if ! compgen -G "$a/lists/*_Sources*" >/dev/null; then
    mapfile -t opts < <(apt_options)
    apt-get "${opts[@]}" update -qq
  fi
}

# Unpacks the source package into src/ unless the wanted version is there.
fetch_source()
{
  local package=$1 upstream=$2
  local found
  found=$(compgen -G "$deps/src/$package-$upstream*/" | head -n1 || true)
  if [ -n "$found" ]; then
    echo "${found%/}"
    return
  fi
  source_index
  mapfile -t opts < <(apt_options)
  local version
  version=$(apt-cache "${opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | head -n1)
  case "$version" in
    "$upstream"*) ;;
    *) echo "build-deps: Debian offers $package ${version:-nothing}, not $upstream" >&2; exit 1 ;;
  esac
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get "${opts[@]}" source -qq "$package=$version") >"$deps/$package.fetch.log" 2>&1 ||
    { cat "$deps/$package.fetch.log" >&2; exit 1; }
  compgen -G "$deps/src/$package-$upstream*/" | head -n1 | sed 's:/$::'
}

build_library()
{
  local name=$1 package=$2 upstream=$3 options=$4
  local stamp=$deps/stamps/$name want
  want="$upstream $options"
  # A library built after one that was just rebuilt is rebuilt too: it may
  # have taken headers or settings from it.
  if [ "$rebuilt" = no ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    echo "build-deps: $name $upstream already built"
    return
  fi
  local source
  source=$(fetch_source "$package" "$upstream")
  echo "build-deps: building $name $upstream"
  local started=$SECONDS
  local build=$deps/build/$name
  rm -rf "$build"
  # shellcheck disable=SC2086 # the options are a list of words
  emcmake cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" $options >"$deps/$name.log" 2>&1 ||
    { tail -n 30 "$deps/$name.log" >&2; exit 1; }
  { cmake --build "$build" -j"$jobs" && cmake --install "$build"; } >>"$deps/$name.log" 2>&1 ||
    { tail -n 30 "$deps/$name.log" >&2; exit 1; }
  mkdir -p "$deps/stamps"
  echo "$want" >"$stamp"
  rebuilt=yes
  echo "build-deps: $name built in $((SECONDS - started)) s"
}

need_tools
rebuilt=no
for entry in "${libraries[@]}"; do
  IFS='|' read -r name package upstream options <<<"$entry"
  build_library "$name" "$package" "$upstream" "$options"
done
echo "build-deps: libraries in $prefix"
