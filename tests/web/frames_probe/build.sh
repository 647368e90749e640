#!/usr/bin/env bash
# Test-only: builds the frames probe (src/ with the probe's window) into
# build-web/frames_probe. Needs the native `assets` target built in build/
# and the emscripten libraries in $Q9_WEB_DEPS (default build-web/deps/prefix).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
deps=${Q9_WEB_DEPS:-$repo/build-web/deps/prefix}
out=${1:-$repo/build-web/frames_probe}
export NODE_PATH=/usr/share/nodejs
mkdir -p "$out/obj"
flags=(-std=c++20 -O2 -Wall -Wextra -I"$repo/src" -I"$deps/include" -DQ9_VERSION='"web"' -DQ9_INSTALLED_DATA_DIR='"/"')
objects=()
for f in $(cd "$repo" && find src -name '*.cpp' ! -path src/app/main.cpp ! -path src/platform/video.cpp \
  ! -path src/platform/child_process.cpp ! -path src/platform/png_writer.cpp ! -path src/capture/video_recorder.cpp | sort) \
  tests/web/frames_probe/probe_video.cpp tests/web/frames_probe/frames_probe.cpp; do
  o="$out/obj/$(echo "$f" | tr / _).o"
  if [ ! -f "$o" ] || [ "$repo/$f" -nt "$o" ] || [ -n "$(find "$repo/src" -name '*.h' -newer "$o" | head -1)" ]; then
    em++ "${flags[@]}" -c "$repo/$f" -o "$o"
  fi
  objects+=("$o")
done
em++ -O2 "${objects[@]}" -o "$out/frames_probe.js" \
  -sLEGACY_GL_EMULATION=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=0 \
  -L"$deps/lib" -lSDL2_image -lSDL2 -lvorbisfile -lvorbis -logg -lkissfft-float \
  --preload-file "$repo/build/data@/data" --preload-file "$repo/build/vemo.ogg@/vemo.ogg" \
  --preload-file "$repo/build/demofont.glf@/demofont.glf"
cp "$repo/tests/web/frames_probe/probe.html" "$out/index.html"
echo "frames probe in $out"
