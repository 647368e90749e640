#!/usr/bin/env bash
# The set-up as a new user meets it: a minimal Debian 12 root, the commit
# under test cloned into it, the README's play command run there as root
# (offline frames, so no display is needed), and every package of the test
# list resolved by apt in the same root. Needs root for chroot and mounts.
#   tests/fresh-root.sh [build folder]             the whole check
#   tests/fresh-root.sh --prepare [build folder]   only make the root's tarball
# (the build folder is relative to the repository; default build).
# <build>/fresh-root/ keeps the root's tarball and every downloaded .deb, so
# later runs skip debootstrap and most downloads.
set -euo pipefail

prepare_only=false
if [ "${1:-}" = --prepare ]; then prepare_only=true; shift; fi
cd "$(dirname "$0")/.."
repo=$PWD
cache=$(realpath -m "${1:-build}/fresh-root")
mirror=${Q9_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${Q9_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
root=$cache/root
tarball=$cache/bookworm-minbase.tar
debs=$cache/debs
frames=$cache/frames
# --start=80000 at 2 frames a second up to the show's end at 86 s.
expected_frames=12

fail() {
  echo "fresh root: FAILED: $*" >&2
  exit 1
}

args=("$(dirname "$cache")")
if $prepare_only; then args=(--prepare "${args[@]}"); fi
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "needs root (chroot, bind mounts) and there is no sudo"
  exec sudo --preserve-env=Q9_DEBIAN_MIRROR,Q9_DEBIAN_SECURITY_MIRROR,http_proxy,https_proxy \
    "$repo/tests/fresh-root.sh" "${args[@]}"
fi

# The root's mounts live in a mount namespace of our own: nothing outside
# (an `rm -rf build` meanwhile, say) sees /dev bound inside the build folder,
# and the kernel drops them even if this script is killed outright.
if [ -z "${Q9_FRESH_ROOT_NS:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
  Q9_FRESH_ROOT_NS=1 exec unshare --mount --propagation private "$repo/tests/fresh-root.sh" "${args[@]}"
fi

stage=""
stage_start=$SECONDS
begin() {
  stage=$1
  stage_start=$SECONDS
  echo "== fresh root: $stage"
}
finish() {
  echo "   $stage: $((SECONDS - stage_start)) s"
  stage=""
}

# Whatever is mounted inside the root, deepest first; also catches what a
# killed earlier run left behind.
mounts_in_root() {
  findmnt -rn -o TARGET | awk -v r="$root/" 'index($0 "/", r) == 1' | sort -r
}
unmount_all() {
  local m
  for m in $(mounts_in_root); do
    umount "$m" 2>/dev/null || umount -l "$m" || echo "fresh root: cannot unmount $m" >&2
  done
}
# Whatever still runs inside the root (the build, after an interrupt) would
# keep its mounts busy.
kill_root_processes() {
  local p pids=()
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && pids+=("${p#/proc/}")
  done
  [ ${#pids[@]} -gt 0 ] || return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  sleep 2
  kill -KILL "${pids[@]}" 2>/dev/null || true
}
cleanup() {
  local status=$?
  kill_root_processes
  unmount_all
  if [ -n "$(mounts_in_root)" ]; then
    echo "fresh root: mounts left inside $root:" >&2
    mounts_in_root >&2
    status=1
  fi
  if [ -n "$stage" ]; then echo "fresh root: stage '$stage' failed after $((SECONDS - stage_start)) s" >&2; fi
  echo "fresh root: $((SECONDS - total_start)) s in all"
  exit "$status"
}
total_start=$SECONDS
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

remove_root() {
  unmount_all
  [ -z "$(mounts_in_root)" ] || fail "will not remove $root while something is mounted in it"
  rm -rf --one-file-system "$root"
}

bind() {
  mkdir -p "$root$2"
  mount --bind "$1" "$root$2"
}

make_tarball() {
  [ -f "$tarball" ] && return 0
  begin "debootstrap (no tarball in $cache yet)"
  command -v debootstrap >/dev/null || fail "debootstrap is not installed (./bootstrap.sh test installs it)"
  remove_root
  mkdir -p "$debs"
  debootstrap --variant=minbase --cache-dir="$debs" bookworm "$root" "$mirror" ||
    fail "debootstrap could not make a Debian 12 root from $mirror (see above)"
  tar -C "$root" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
  remove_root
  finish
}

unpack_root() {
  begin "unpack the root"
  remove_root
  mkdir -p "$root"
  tar -C "$root" -xf "$tarball"
  # The same mirror as the host, with the updates a fresh install enables.
  cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # Packages' services must not start inside a chroot.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod +x "$root/usr/sbin/policy-rc.d"
  finish
}

clone_repo() {
  begin "clone the commit under test"
  local commit
  commit=$(git -C "$repo" rev-parse HEAD) || fail "$repo is not a git repository"
  [ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
    echo "fresh root: uncommitted changes are not part of the check; it tests $commit"
  git clone -q --no-checkout "$repo" "$root/root/quorblestration9"
  git -C "$root/root/quorblestration9" fetch -q "$repo" "$commit"
  git -C "$root/root/quorblestration9" checkout -q --detach "$commit"
  finish
}

mount_all() {
  bind /proc /proc
  bind /sys /sys
  bind /dev /dev
  bind /dev/pts /dev/pts
  # Downloaded packages outlive the root.
  mkdir -p "$debs/partial"
  bind "$debs" /var/cache/apt/archives
}

# In the background and waited for, so an interrupt reaches the trap at once.
in_root() {
  in_root_now "$@" &
  wait $!
}
in_root_now() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} "$@"
}

play_in_root() {
  begin "./bootstrap.sh play in the root (install, build, render)"
  in_root /bin/bash -c 'cd /root/quorblestration9 && ./bootstrap.sh play --window --width=320 --height=180 --fps=2 --start=80000 --frames=/root/frames' ||
    fail "./bootstrap.sh play failed in a fresh Debian 12 root"
  rm -rf "$frames"
  cp -r "$root/root/frames" "$frames"
  finish
}

png_size() {
  # Width and height, big-endian, at bytes 16 to 23 of the IHDR chunk.
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'
}

check_frames() {
  begin "check the frames"
  local count f distinct
  count=$(find "$frames" -name 'frame_*.png' | wc -l)
  [ "$count" -eq "$expected_frames" ] || fail "expected $expected_frames show frames in $frames, found $count"
  [ -n "$(find "$frames" -name 'loading_*.png')" ] || fail "no loading screen frames in $frames"
  for f in "$frames"/*.png; do
    [ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$f is not a PNG"
    [ "$(png_size "$f")" = 320x180 ] || fail "$f is $(png_size "$f"), not 320x180"
  done
  distinct=$(md5sum "$frames"/frame_*.png | cut -d' ' -f1 | sort -u | wc -l)
  [ "$distinct" -gt 1 ] || fail "every show frame is the same picture"
  echo "   $count show frames and $(find "$frames" -name 'loading_*.png' | wc -l) loading screens in $frames"
  finish
}

check_test_list() {
  begin "every package of the test list resolves"
  local list
  mapfile -t list < <("$repo/bootstrap.sh" packages test)
  in_root apt-get install --simulate --no-install-recommends "${list[@]}" >"$cache/simulate.log" 2>&1 || {
    cat "$cache/simulate.log" >&2
    fail "apt cannot install the test list in a fresh Debian 12 root"
  }
  echo "   ${#list[@]} packages asked for, $(grep -c '^Inst ' "$cache/simulate.log") to install"
  finish
}

mkdir -p "$cache"
# One run at a time per build folder (a --prepare may still be at work).
exec 9>"$cache/lock"
flock 9
make_tarball
$prepare_only && exit 0
unpack_root
clone_repo
mount_all
play_in_root
check_frames
check_test_list
unmount_all
begin "remove the root"
remove_root
finish
echo "fresh root: passed"
