#!/usr/bin/env bash
# Runs every benchmark once in its short mode (small sizes, one round), so they keep building and
# running. Verdicts are printed, not enforced: only a benchmark that fails to run fails this.
# Argument: the build folder.
set -uo pipefail
build="${1:-build}"
export BENCH_CORTO=1 QT_QPA_PLATFORM=offscreen
estado=0
for b in bench/bench_ado bench/diagram/bench_diagram bench/lookup/bench_lookup bench/inicio/bench_inicio bench/json/bench_json; do
  if [[ ! -x "$build/$b" ]]; then
    echo "== $b: not built, skipped"
    continue
  fi
  echo "== $b"
  inicio=$(date +%s%N)
  if ! "$build/$b"; then
    echo "== $b: did not run to its end"
    estado=1
  fi
  echo "== $b: $(( ($(date +%s%N) - inicio) / 1000000 )) ms"
done
exit $estado
