#!/usr/bin/env bash
# Checks the formatting and the editor page's script, builds with warnings as errors and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${#sources[@]}" -gt 0 ]; then
    clang-format --dry-run -Werror "${sources[@]}"
fi
# The editor page's script. Debian's ESLint keeps its modules in /usr/share/nodejs, which only
# Debian's own Node.js searches by itself.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} node tools/lint-editor.js
BUILD_DIR="$BUILD_DIR" tools/build.sh -DQUORVEL_WERROR=ON -DQUORVEL_BUILD_TESTS=ON
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "$@"
