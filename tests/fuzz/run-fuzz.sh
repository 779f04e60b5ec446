#!/bin/bash
# run-fuzz.sh BINARY SEED_DIR: a short libFuzzer run on a scratch copy of the seeds.
set -eu
bin="$1"; seeds="$2"
[ -x "$bin" ] || { echo "missing fuzz binary $bin (scripts/test builds it)"; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
[ -d "$seeds" ] && cp -r "$seeds/." "$work/"
exec "$bin" -max_total_time="${FUZZ_SECONDS:-20}" -rss_limit_mb=2048 -print_final_stats=1 "$work"
