# Sourced by the tests of the scripts: a scratch folder `work` removed at the end, `fail` to count a failed check,
# and `finish <what>` to end with the verdict.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) of $1 failed"
        exit 1
    fi
    echo "$1: every check passed"
}
