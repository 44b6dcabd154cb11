#!/usr/bin/env bash
# scripts/run from another folder: the arguments are the caller's, so a relative job path names the caller's file;
# without arguments and without a display the example job runs from the build folder, named by an absolute path.
# Usage: run_script_tests.sh <path of scripts/run>
set -euo pipefail
script="$1"
source "$(dirname "$0")/script_checks.sh"

# A stand-in tree: the real script, a build step that does nothing and a program that reports its folder and
# arguments and whether each argument names an existing file from there.
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/examples" "$tree/build/app/VELDRANIX_artefacts/Release/Standalone"
cp "$script" "$tree/scripts/run"
printf '#!/usr/bin/env bash\nexit 0\n' > "$tree/scripts/build"
echo '{"sessionId": "example"}' > "$tree/examples/audio_doctor_example_job.json"
program="$tree/build/app/VELDRANIX_artefacts/Release/Standalone/VELDRANIX"
cat > "$program" <<'PROGRAM'
#!/usr/bin/env bash
echo "folder: $(pwd)"
for argument in "$@"; do
    if [ -f "$argument" ]; then echo "file: $argument"; else echo "word: $argument"; fi
done
PROGRAM
chmod +x "$program"

caller="$work/caller folder"
mkdir -p "$caller/jobs"
echo '{}' > "$caller/ok.json"
echo '{}' > "$caller/jobs/other job.json"

# A relative job path, as the README shows it, from the caller's folder.
output="$(cd "$caller" && bash "$tree/scripts/run" --audio-doctor-job ok.json 2>/dev/null)" || fail "the run ended with $?"
grep -qx "folder: $caller" <<<"$output" || fail "the program did not start in the caller's folder: $output"
grep -qx "file: ok.json" <<<"$output" || fail "ok.json is not found from where the program starts: $output"

# A path with a blank one folder down, and the script called by a relative path of its own.
output="$(cd "$caller/jobs" && bash "../../tree/scripts/run" "--doctor-job=other job.json" 2>/dev/null)" || fail "the run ended with $?"
grep -qx "folder: $caller/jobs" <<<"$output" || fail "the program did not start in the caller's folder: $output"
grep -qx "word: --doctor-job=other job.json" <<<"$output" || fail "the argument was not passed as one word: $output"

# No arguments and no display: the example job, copied into the build folder and named by its full path.
output="$(cd "$caller" && env -u DISPLAY bash "$tree/scripts/run" 2>/dev/null)" || fail "the run ended with $?"
grep -qx "file: $tree/build/examples/audio_doctor_example_job.json" <<<"$output" \
    || fail "the example job was not run from the build folder: $output"
[ ! -e "$caller/build" ] || fail "the example job wrote into the caller's folder"

finish scripts/run
