#!/usr/bin/env bash
# Fails when a C++ file is not laid out as .clang-format says. Other
# clang-format versions lay a few lines out differently from version 14,
# which formatted the tree, so without it the check is skipped (status 77).
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=""
for tool in clang-format-14 clang-format; do
  if command -v "$tool" >/dev/null && "$tool" --version | grep -q 'version 14\.'; then
    fmt=$tool
    break
  fi
done
if [ -z "$fmt" ]; then
  echo "format check skipped: clang-format 14 is not installed"
  exit 77
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench tools -name '*.cpp' -o -name '*.h')
"$fmt" --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files as .clang-format lays them out"
