#!/usr/bin/env bash
# The preview of a rename of 10,000 files against trackmill-info printing
# the same names with the same template over the same files: whole
# processes, interleaved, best and worst of each, ratio of the best times.
# The names are compared first. Then the preview of tags from the same
# names against the rename preview.
#   bench/session/preview-bench.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=${1:?build dir (cmake -DTRACKMILL_BENCH=ON)}
rounds=${2:-7}
tag=$build/tools/trackmill-tag
info=$build/tools/trackmill-info
maker=$build/bench/session/session_rename_bench
dir=$(mktemp -d /tmp/trackmill-preview-bench-XXXXXX)
trap 'rm -rf "$dir"' EXIT
"$maker" --make-tree "$dir/m" 10000
mapfile -t files < <(cd "$dir/m" && ls | sort -V | sed "s|^|$dir/m/|")

pattern='%ALB%/%TR,R,2,0% %T%'
template='%FP,T%%ALB,T%/%TR,R,2,0% %T,T%.mp3'
"$tag" --rename "$pattern" --dry-run "${files[@]}" | sed 's/.* -> //' >"$dir/ours.txt"
"$info" -t "$template" "${files[@]}" >"$dir/info.txt"
if ! cmp -s "$dir/ours.txt" "$dir/info.txt"; then
  echo "the names differ:" >&2
  diff "$dir/ours.txt" "$dir/info.txt" | head >&2
  exit 1
fi

ms() { local t0=$EPOCHREALTIME; "$@" >/dev/null; echo $(( (${EPOCHREALTIME/./} - ${t0/./}) / 1000 )); }
ours=() peer=() names=()
for ((r = 0; r < rounds; r++)); do
  ours+=("$(ms "$tag" --rename "$pattern" --dry-run "${files[@]}")")
  peer+=("$(ms "$info" -t "$template" "${files[@]}")")
  names+=("$(ms "$tag" --from-name '%T%' --dry-run "${files[@]}")")
done
best() { printf '%s\n' "$@" | sort -n | head -1; }
worst() { printf '%s\n' "$@" | sort -n | tail -1; }
echo "10,000 files, $rounds rounds each, interleaved (ms)"
echo "trackmill-tag --rename --dry-run: best $(best "${ours[@]}"), worst $(worst "${ours[@]}")"
echo "trackmill-info -t:                best $(best "${peer[@]}"), worst $(worst "${peer[@]}")"
awk -v a="$(best "${ours[@]}")" -v b="$(best "${peer[@]}")" 'BEGIN { printf "ratio of the best times: %.2f\n", a / b }'
# The ratio within each round, where both ran at nearly the same moment.
for ((r = 0; r < rounds; r++)); do echo "${ours[$r]} ${peer[$r]}"; done |
  awk '{ v = $1 / $2; if (NR == 1 || v < lo) lo = v; if (NR == 1 || v > hi) hi = v } END { printf "ratio per round: %.2f to %.2f\n", lo, hi }'
echo "trackmill-tag --from-name --dry-run: best $(best "${names[@]}"), worst $(worst "${names[@]}")"
awk -v a="$(best "${names[@]}")" -v b="$(best "${ours[@]}")" 'BEGIN { printf "tags from names / rename preview: %.2f\n", a / b }'
