#!/bin/sh
# Runs fuzz targets one after the other, each for a set time on its own work
# copy of its seed corpus and kept findings, and prints what each reached.
# Fails when any target found a crash, a sanitizer report or a failed check.
# Usage: fuzz/run.sh <build-dir> <seconds> [target ...]   (default: every target)
# The work copies and crash files go to $FUZZ_WORK (default fuzz/corpus-work):
#   <work>/<target>/          the corpus: seeds, kept findings and what the runs added
#   <work>/<target>-crash-*   inputs that failed
#   <work>/<target>.log       the last run's output
#   <work>/summary.txt        the table printed at the end (corpus: inputs/bytes
#                             that libFuzzer kept)
set -u

build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
work=${FUZZ_WORK:-$here/corpus-work}
targets=${*:-$(cd "$here/corpus" && ls)}

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$work"
summary=$work/summary.txt
row() { printf '%-14s %8s %12s %7s %7s %12s  %s\n' "$@"; }
row target seconds execs cov ft corpus result >"$summary"
failed=""
for t in $targets; do
  program=$build/fuzz/${t}_fuzz
  if [ ! -x "$program" ]; then
    echo "fuzz: no program $program" >&2
    failed="$failed $t"
    continue
  fi
  mkdir -p "$work/$t"
  cp -n "$here/corpus/$t"/* "$work/$t/" 2>/dev/null || true
  cp -n "$here/findings/$t"/* "$work/$t/" 2>/dev/null || true
  echo "== $t: $seconds s"
  start=$(date +%s)
  "$program" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$work/$t-" "$work/$t" >"$work/$t.log" 2>&1
  status=$?
  elapsed=$(($(date +%s) - start))
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$t.log" | tail -n 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -n 1)
  cov=$(echo "$done_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$done_line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  corpus=$(echo "$done_line" | sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p')
  result=ok
  if [ "$status" -ne 0 ]; then
    result="FAILED (exit $status, see $work/$t.log)"
    failed="$failed $t"
    grep -E 'fuzz check failed|ERROR: |runtime error|SUMMARY' "$work/$t.log" | head -n 5
  fi
  row "$t" "$elapsed" "${execs:--}" "${cov:--}" "${ft:--}" "${corpus:--}" "$result" >>"$summary"
done
echo
cat "$summary"
if [ -n "$failed" ]; then
  echo "fuzz: failures in:$failed" >&2
  exit 1
fi
