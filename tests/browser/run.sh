#!/usr/bin/env bash
# Builds the probe page with the web preset, then runs the browser transport's tests. Exits
# 77 (CTest: skipped), saying why, where the web toolchain or the browser is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
skip() {
  echo "browser.transport skipped: $1" >&2
  exit 77
}
command -v em++ >/dev/null || skip "no emscripten (em++); scripts/setup installs it"
prefix="$(bash "$root/scripts/web-libs" --prefix)"
[ -f "$prefix/.complete" ] || skip "the web build's libraries are not built ($prefix); run scripts/web-libs"
[ -x "${MV_CHROMIUM:-/usr/bin/chromium}" ] || command -v chromium >/dev/null || skip "no chromium; scripts/setup installs it"
[ -d "$root/tests/web/node_modules/playwright-core" ] || skip "no playwright-core in tests/web; scripts/setup runs npm ci there"
cd "$root"
[ -f build/web/build.ninja ] || cmake --preset web >/dev/null
cmake --build build/web --target transport_probe mealvillage-web -j "${MV_WEB_JOBS:-4}" >/dev/null
export MV_PROBE_DIR="$root/build/web/transport-probe"
exec "${MV_NODE:-node}" --test --test-concurrency=1 "$root/tests/browser/transport.test.mjs" "$root/tests/browser/game.test.mjs"
