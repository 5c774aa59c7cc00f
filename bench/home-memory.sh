#!/usr/bin/env bash
# Resident memory of folvex at Home with no document open, on a private virtual display with the
# software GL driver, for each build given in the same run (a Release build is the fair one).
# Usage: bench/home-memory.sh <build folder> [<build folder> ...]
set -euo pipefail
(( $# > 0 )) || { echo "usage: $0 <build folder> [<build folder> ...]" >&2; exit 2; }
programs=()
for build in "$@"; do programs+=("$build/apps/folvex/folvex"); done
exec python3 "$(dirname "$0")/home_memory.py" "${programs[@]}"
