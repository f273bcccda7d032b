#!/usr/bin/env bash
# Builds the realistic benchmark corpus in OUTDIR (default 3,000 files; a
# second argument sets another count): 32 sources encoded with lame, then
# copied and tagged with mutagen. Deterministic: the same count gives the
# same bytes. See bench/corpus/README.md.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OUTDIR [COUNT]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
# Debian's own Python, where python3-mutagen is installed.
exec /usr/bin/python3 "$here/make_realistic_corpus.py" "$@"
