#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz preset (fuzz/), building them first.
#
#   tools/fuzz.sh [target] [seconds]    a campaign: every target (or the one named) in turn for
#                                       `seconds` each (default 1800); the grown corpus is kept in
#                                       $LV_FUZZ_CORPUS/<target> (default
#                                       /var/cache/lumenvale/fuzz-corpus), crashes in its
#                                       artifacts/<target>/
#   tools/fuzz.sh --check [seconds]     the test command's short pass: every target over its
#                                       committed seeds, then `seconds` (default 15) of fuzzing;
#                                       nothing is kept
#
# One line a target: executions, executions a second, coverage (cov: edges, ft: features),
# corpus size and the slowest input's time. A crash, a leak, a timeout or a broken property ends
# with a non-zero status and names the input that caused it. An input slower than 10 s is kept as
# slow-unit-* beside the crashes without failing the run: replay it alone to tell a slow input
# from a machine that stalled.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
  seconds=${1:-15}
  only=
else
  only=${1:-}
  seconds=${2:-1800}
fi

source tools/ccache-env.sh
cmake --preset fuzz
cmake --build --preset fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

dictionary_of() {
  case $1 in
    fuzz_receipt) echo fuzz/receipt.dict ;;
    fuzz_web_message | fuzz_native_commands | fuzz_store_file | fuzz_printer_settings) echo fuzz/json.dict ;;
    fuzz_asset_lookup) echo fuzz/asset.dict ;;
    fuzz_logo) echo fuzz/image.dict ;;
  esac
}

# One of the figures libFuzzer prints at the end of a run (-print_final_stats) in the target's log.
final_stat() { sed -n "s/^stat::$1: *//p" "$log"; }

targets=()
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  [[ -z $only || $only == "$target" ]] && targets+=("$target")
done
if ((${#targets[@]} == 0)); then
  echo "no fuzz target named $only (see fuzz/corpus/)" >&2
  exit 2
fi

if ((check)); then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
status=0
for target in "${targets[@]}"; do
  if ((check)); then
    corpus=$work/$target
    artifacts=$root/build/fuzz/artifacts/$target
  else
    corpus=${LV_FUZZ_CORPUS:-/var/cache/lumenvale/fuzz-corpus}/$target
    artifacts=${LV_FUZZ_CORPUS:-/var/cache/lumenvale/fuzz-corpus}/artifacts/$target
  fi
  mkdir -p "$corpus" "$artifacts"
  log=$root/build/fuzz/$target.log
  options=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1 -report_slow_units=10
    -artifact_prefix="$artifacts/")
  dict=$(dictionary_of "$target")
  [[ -n $dict ]] && options+=(-dict="$dict")
  # New inputs go to the first folder; the committed seeds are only read.
  started=$SECONDS
  if build/fuzz/fuzz/"$target" "${options[@]}" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    result="no crash"
  else
    result="FAILED: $(grep -m1 -E 'ERROR|property broken|deadly signal|timeout' "$log" || true); input in $artifacts (log $log)"
    tail -n 60 "$log" >&2
    status=1
  fi
  runs=$(final_stat number_of_executed_units)
  rate=$(final_stat average_exec_per_sec)
  slowest=$(final_stat slowest_unit_time_sec)
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [^ ]+' || true)
  echo "$target: ${runs:-?} executions in $((SECONDS - started)) s, ${rate:-?} exec/s, ${coverage:-no coverage line}, slowest input ${slowest:-?} s; $result"
done
exit $status
