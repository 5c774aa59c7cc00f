#!/usr/bin/env bash
# Automation round trips next to the window's frame time, on a private virtual display.
# Usage: bench/control-roundtrip.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
exec python3 "$(dirname "$0")/control_roundtrip.py" "$build/ui/tests/folvex_control_fixture"
