#!/usr/bin/env bash
# Installs the built show into a temporary prefix and packs it with cpack,
# then checks what a user gets: the layout, the launcher entry, the icon,
# the .deb's metadata, and that every copy (installed, unpacked from the
# .deb, unpacked from the .tar.gz) run from an unrelated folder renders the
# same frames, byte for byte, as the build tree's program run from build/.
#   tests/packaging.sh <build folder>
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/q9_packaging.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

passed=0 failed=0
ok() { echo "ok: $*"; passed=$((passed + 1)); }
bad() { echo "FAILED: $*"; failed=$((failed + 1)); }
check() { local what=$1; shift; if "$@"; then ok "$what"; else bad "$what"; fi; }

# A short offline run: the 35 loading screens and the frame at 85 s.
render() { # <program> <start folder> <frames folder, as given>
  (cd "$2" && "$1" --window --width=64 --height=36 --fps=1 --start=85000 --frames="$3" >/dev/null 2>"$work/last.err")
}
render "$build/quorblestration9" "$build" "$work/reference" || { cat "$work/last.err"; exit 1; }
[ "$(ls "$work/reference" | wc -l)" -eq 36 ] || { echo "the reference run wrote $(ls "$work/reference" | wc -l) files"; exit 1; }

# Runs a copy from a fresh folder with a relative --frames and compares.
same_frames() { # <name> <program>
  local from="$work/from-$1"
  mkdir -p "$from"
  if ! render "$2" "$from" out; then cat "$work/last.err"; return 1; fi
  diff -r "$work/reference" "$from/out" >/dev/null
}

# --- cmake --install -------------------------------------------------------
prefix="$work/prefix"
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then ok "cmake --install"; else cat "$work/install.log"; bad "cmake --install"; fi
for f in bin/quorblestration9 share/quorblestration9/data/loadingscreen.jpg share/quorblestration9/data/shader.cg \
  share/quorblestration9/data/slimy.ebr share/quorblestration9/demofont.glf share/quorblestration9/vemo.ogg \
  share/applications/quorblestration9.desktop share/man/man6/quorblestration9.6 share/doc/quorblestration9/README.md; do
  check "installed $f" test -s "$prefix/$f"
done
check "the data folder holds the 24 pictures, meshes and shader" test "$(ls "$prefix/share/quorblestration9/data" | wc -l)" -eq 24
programs=$(find "$prefix" -type f -exec sh -c 'head -c4 "$1" | grep -q "ELF"' _ {} \; -print)
check "the show is the only program installed (no generators, tests, benchmarks or fuzzers)" \
  test "$programs" = "$prefix/bin/quorblestration9"
check "desktop-file-validate passes" desktop-file-validate "$prefix/share/applications/quorblestration9.desktop"
check "the launcher names the window's class" grep -qx "StartupWMClass=quorblestration9" "$prefix/share/applications/quorblestration9.desktop"
# PNG header: width and height (big-endian) at 16, 8 bits and colour type 6
# (RGBA) at 24.
icon_files=()
for size in 48 64 128 256 512; do
  icon_files+=("share/icons/hicolor/${size}x${size}/apps/quorblestration9.png")
  icon="$prefix/${icon_files[-1]}"
  icon_header=$(od -An -tx1 -j16 -N10 "$icon" 2>/dev/null | tr -d ' \n')
  check "the ${size} x ${size} icon is a PNG of that size with alpha" \
    test "$icon_header" = "$(printf '%08x%08x0806' "$size" "$size")"
done
if command -v groff >/dev/null; then
  check "the manual page formats without warnings" test -z "$(groff -man -ww -z "$prefix/share/man/man6/quorblestration9.6" 2>&1)"
fi
for opt in --fullscreen --window --width= --height= --start= --frames= --record= --fps= --benchmark --help --version Escape; do
  check "the manual page names $opt" grep -q -- "$(printf '%s' "$opt" | sed 's/-/\\\\-/g')" "$prefix/share/man/man6/quorblestration9.6"
done
check "the installed program, run from another folder, renders the same frames" same_frames installed "$prefix/bin/quorblestration9"

# A prefix that cannot be written: CMake's error and a failed status.
touch "$work/not-a-folder"
if cmake --install "$build" --prefix "$work/not-a-folder/p" >"$work/refused.log" 2>&1; then
  bad "installing into an unwritable prefix fails"
else
  check "installing into an unwritable prefix fails with CMake's error" grep -q "CMake Error" "$work/refused.log"
fi

# --- cpack: .deb and .tar.gz -----------------------------------------------
if (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1); then
  ok "cpack"
else
  cat "$work/cpack.log"; bad "cpack"
fi
deb=$(ls "$work"/packages/*.deb 2>/dev/null | head -1)
tgz=$(ls "$work"/packages/*.tar.gz 2>/dev/null | head -1)
check "cpack made a .deb" test -n "$deb"
check "cpack made a .tar.gz" test -n "$tgz"
if [ -n "$deb" ]; then
  dpkg-deb --info "$deb" >"$work/info.txt"
  check "the .deb is in section games" grep -q "^ Section: games$" "$work/info.txt"
  check "the .deb depends on the shared libraries it links" grep -q "^ Depends: .*libsdl2-2.0-0.*libvorbisfile3" "$work/info.txt"
  check "the .deb recommends ffmpeg" grep -q "^ Recommends: ffmpeg$" "$work/info.txt"
  check "the .deb has a real description" test "$(grep -c '^  ' "$work/info.txt")" -ge 4
  dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents.txt"
  for f in ./usr/games/quorblestration9 ./usr/share/quorblestration9/vemo.ogg ./usr/share/quorblestration9/data/loadingscreen.jpg \
    ./usr/share/applications/quorblestration9.desktop "${icon_files[@]/#/./usr/}" \
    ./usr/share/man/man6/quorblestration9.6.gz ./usr/share/doc/quorblestration9/copyright; do
    check "the .deb holds $f" grep -qx -- "$f" "$work/contents.txt"
  done
  if command -v lintian >/dev/null; then
    lintian "$deb" >"$work/lintian.txt" 2>&1
    check "lintian finds no errors" test -z "$(grep '^E:' "$work/lintian.txt")"
    grep '^[EW]:' "$work/lintian.txt"
  fi
  mkdir -p "$work/deb"
  check "dpkg -x unpacks the .deb" dpkg -x "$deb" "$work/deb"
  check "the program from the .deb, run from another folder, renders the same frames" same_frames deb "$work/deb/usr/games/quorblestration9"
fi
if [ -n "$tgz" ]; then
  mkdir -p "$work/tgz"
  tar -C "$work/tgz" -xzf "$tgz"
  program=$(ls "$work"/tgz/*/bin/quorblestration9 2>/dev/null | head -1)
  check "the .tar.gz unpacks to one folder with bin/ and share/" test -n "$program"
  for f in "${icon_files[@]}"; do
    check "the .tar.gz holds $f" test -s "$(dirname "$(dirname "$program")")/$f"
  done
  [ -n "$program" ] && check "the program from the .tar.gz, run from another folder, renders the same frames" same_frames tgz "$program"
fi

echo "packaging: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
