#!/usr/bin/env bash
# Installs the built show into a temporary prefix and packs it with cpack,
# then checks what a user gets: the layout, the launcher entry, the icon,
# the .deb's metadata, and that every copy (installed, unpacked from the
# .deb, unpacked from the .tar.gz) run from an unrelated folder renders the
# same frames, byte for byte, as the build tree's program run from build/.
#   tests/program/packaging.sh <build folder>
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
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
# Desktops and software centres know the show by this id.
app_id=org.example.quorblestration9
desktop=share/applications/$app_id.desktop
metainfo=share/metainfo/$app_id.metainfo.xml
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then ok "cmake --install"; else cat "$work/install.log"; bad "cmake --install"; fi
for f in bin/quorblestration9 share/quorblestration9/data/loadingscreen.jpg share/quorblestration9/data/shader.cg \
  share/quorblestration9/data/slimy.ebr share/quorblestration9/demofont.glf share/quorblestration9/vemo.ogg \
  "$desktop" "$metainfo" share/man/man6/quorblestration9.6 share/doc/quorblestration9/README.md \
  share/doc/quorblestration9/copyright; do
  check "installed $f" test -s "$prefix/$f"
done
check "the data folder holds the 24 pictures, meshes and shader" test "$(ls "$prefix/share/quorblestration9/data" | wc -l)" -eq 24
programs=$(find "$prefix" -type f -exec sh -c 'head -c4 "$1" | grep -q "ELF"' _ {} \; -print)
check "the show is the only program installed (no generators, tests, benchmarks or fuzzers)" \
  test "$programs" = "$prefix/bin/quorblestration9"
check "desktop-file-validate passes" desktop-file-validate "$prefix/$desktop"
check "the launcher names the window's class" grep -qx "StartupWMClass=quorblestration9" "$prefix/$desktop"
# The icons are found by the name the launcher gives.
icon_name=$(sed -n 's/^Icon=//p' "$prefix/$desktop" 2>/dev/null)
check "the launcher names an icon" test -n "$icon_name"
# PNG header: width and height (big-endian) at 16, 8 bits and colour type 6
# (RGBA) at 24.
icon_files=()
for size in 48 64 128 256 512; do
  icon_files+=("share/icons/hicolor/${size}x${size}/apps/$icon_name.png")
  icon="$prefix/${icon_files[-1]}"
  icon_header=$(od -An -tx1 -j16 -N10 "$icon" 2>/dev/null | tr -d ' \n')
  check "the ${size} x ${size} icon is a PNG of that size with alpha" \
    test "$icon_header" = "$(printf '%08x%08x0806' "$size" "$size")"
done
# The metainfo software centres list the show from: valid, naming what is
# installed, and agreeing with the package about release and licence.
if appstreamcli validate --no-net "$prefix/$metainfo" >"$work/appstream.txt" 2>&1; then
  ok "appstreamcli validate --no-net passes"
else
  bad "appstreamcli validate --no-net passes"
fi
sed 's/^/  appstreamcli: /' "$work/appstream.txt"
# The whole tree: the launcher the metainfo names must be there too.
check "appstreamcli validate-tree --no-net passes on the installed tree" \
  appstreamcli validate-tree --no-net "$prefix"
tag() { sed -n "s|.*<$1[^>]*>\\(.*\\)</$1>.*|\\1|p" "$prefix/$metainfo" | head -1; }
check "the metainfo's id is the launcher's name" test "$(tag id).desktop" = "$(basename "$desktop")"
binary="$prefix/bin/$(tag binary)"
check "the metainfo provides the installed program" test -f "$binary" -a -x "$binary"
check "the metainfo's project licence is MIT, its own CC0-1.0" \
  test "$(tag project_license) $(tag metadata_license)" = "MIT CC0-1.0"
# What a distribution does to fill a software centre's catalog: the show is
# listed with the icon sizes software centres show (64 and 128) taken from
# the installed icons.
if appstreamcli compose --no-net --prefix=/ --origin=q9 --result-root="$work/catalog" "$prefix" >"$work/compose.txt" 2>&1; then
  ok "appstreamcli compose builds a catalog from the installed tree"
else
  cat "$work/compose.txt"; bad "appstreamcli compose builds a catalog from the installed tree"
fi
zcat "$work/catalog/share/swcatalog/xml/q9.xml.gz" >"$work/catalog.xml" 2>/dev/null
check "the catalog lists the show" grep -q "<id>$app_id</id>" "$work/catalog.xml"
for size in 64 128; do
  check "the catalog has the ${size} x ${size} icon" \
    test -s "$work/catalog/share/swcatalog/icons/q9/${size}x${size}/$app_id.png" -a \
    -n "$(grep "<icon type=\"cached\" width=\"$size\" height=\"$size\">" "$work/catalog.xml")"
done
release_version=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$prefix/$metainfo")
release_date=$(sed -n 's|.*<release .*date="\([^"]*\)".*|\1|p' "$prefix/$metainfo")
changelog_date=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -1)" +%F)
check "the metainfo's release is the project's version" grep -q "^project(quorblestration9 VERSION $release_version " "$source/CMakeLists.txt"
check "the metainfo's release date is the changelog's ($changelog_date)" test "$release_date" = "$changelog_date"
check "the licence text is installed beside the README" cmp -s "$source/LICENSE" "$prefix/share/doc/quorblestration9/LICENSE"
# Debian's machine-readable copyright: every file under the MIT (Expat)
# licence, whose text there is word for word the LICENSE file's.
copyright="$prefix/share/doc/quorblestration9/copyright"
check "the copyright file puts every file under the Expat licence" \
  grep -Pzq '(^|\n)Files: \*\nCopyright: [^\n]+\nLicense: Expat\n' "$copyright"
# The stand-alone License paragraph, unfolded.
expat_text() { awk 'BEGIN { RS = "" } /^License: Expat\n/ { print }' "$1" | tail -n +2 | sed 's/^ //; s/^\.$//'; }
check "the copyright file's Expat text is the LICENSE file's" \
  test "$(expat_text "$copyright")" = "$(sed '1,/^Copyright (c) /d' "$source/LICENSE" | sed '1{/^$/d}')"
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
  # ffmpeg records videos; the libdecor plugin draws the window's frame on
  # Wayland desktops.
  check "the .deb recommends ffmpeg and the libdecor plugin" \
    grep -q "^ Recommends: ffmpeg, libdecor-0-plugin-1-cairo$" "$work/info.txt"
  check "the .deb's version is the metainfo's release" grep -q "^ Version: $release_version-[0-9]*$" "$work/info.txt"
  check "the .deb has a real description" test "$(grep -c '^  ' "$work/info.txt")" -ge 4
  dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents.txt"
  for f in ./usr/games/quorblestration9 ./usr/share/quorblestration9/vemo.ogg ./usr/share/quorblestration9/data/loadingscreen.jpg \
    "./usr/$desktop" "./usr/$metainfo" "${icon_files[@]/#/./usr/}" \
    ./usr/share/man/man6/quorblestration9.6.gz ./usr/share/doc/quorblestration9/copyright; do
    check "the .deb holds $f" grep -qx -- "$f" "$work/contents.txt"
  done
  check "the .deb keeps the licence text in its copyright file alone" \
    test -z "$(grep -x -- ./usr/share/doc/quorblestration9/LICENSE "$work/contents.txt")"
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
  for f in "$desktop" "$metainfo" "${icon_files[@]}" share/doc/quorblestration9/LICENSE; do
    check "the .tar.gz holds $f" test -s "$(dirname "$(dirname "$program")")/$f"
  done
  [ -n "$program" ] && check "the program from the .tar.gz, run from another folder, renders the same frames" same_frames tgz "$program"
fi

echo "packaging: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
