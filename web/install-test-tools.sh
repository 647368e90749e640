#!/usr/bin/env bash
# Installs the browser tests' npm packages, exactly as locked in tests/web,
# into a build folder (never into the source tree). Does nothing when the
# installed lock file is the committed one.
#   web/install-test-tools.sh [folder]      default: build-web/npm
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-$repo/build-web/npm}
mkdir -p "$target"
if cmp -s "$repo/tests/web/package-lock.json" "$target/node_modules/.package-lock.json.q9" &&
  [ -d "$target/node_modules/puppeteer-core" ]; then
  echo "install-test-tools: up to date in $target"
  exit 0
fi
cp "$repo/tests/web/package.json" "$repo/tests/web/package-lock.json" "$target/"
# puppeteer-core downloads no browser; the tests use Debian's chromium.
(cd "$target" && npm ci --no-audit --no-fund --ignore-scripts)
cp "$repo/tests/web/package-lock.json" "$target/node_modules/.package-lock.json.q9"
echo "install-test-tools: installed in $target"
