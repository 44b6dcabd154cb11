#!/usr/bin/env bash
# scripts/window-tests-busy where there is nothing to run: a tree not yet built, and a build tree without window
# tests, each said and failed, never a silent success.
# Usage: window_tests_busy_tests.sh <path of scripts/window-tests-busy>
set -uo pipefail
script="$1"
source "$(dirname "$0")/script_checks.sh"
mkdir -p "$work/tree/scripts"
cp "$script" "$work/tree/scripts/window-tests-busy"

# A tree not yet built.
output="$(bash "$work/tree/scripts/window-tests-busy" 2>&1)"
code=$?
[ "$code" -ne 0 ] || fail "an unbuilt tree ended with 0: $output"
grep -q "the tree is not built" <<<"$output" || fail "an unbuilt tree was not named as such: $output"
[ ! -e "$work/tree/build" ] || fail "an unbuilt tree got a build folder"

# A build tree that holds no window test (stress-ng is looked for first).
mkdir -p "$work/tree/build"
echo 'add_test(plain_test "/bin/true")' > "$work/tree/build/CTestTestfile.cmake"
output="$(bash "$work/tree/scripts/window-tests-busy" 1 2>&1)"
code=$?
[ "$code" -ne 0 ] || fail "a tree without window tests ended with 0: $output"
if command -v stress-ng >/dev/null; then
    grep -q "no window test entry" <<<"$output" || fail "a tree without window tests was not said: $output"
fi

finish scripts/window-tests-busy
