#!/usr/bin/env bash
# How far a change that rounds differently moves the golden scenarios' outputs: run the
# golden tests of two builds with SPARVELUNE_GOLDEN_DUMP (tests/support/golden_record.h),
# then compare the dumps. Prints, per scenario, the largest difference over the scenario's
# RMS, and fails when one exceeds the limit (default 1e-9).
# Usage: scripts/golden-drift.sh BEFORE.dump AFTER.dump [LIMIT]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BEFORE.dump AFTER.dump [LIMIT]" >&2; exit 2; }
python3 - "$1" "$2" "${3:-1e-9}" <<'PY'
import math, struct, sys

def scenarios(path):
    data = open(path, "rb").read()
    at, found = 0, []
    while at < len(data):
        number, count = struct.unpack_from("<qq", data, at)
        at += 16
        found.append((number, struct.unpack_from("<%dd" % count, data, at)))
        at += 8 * count
    return found

before, after, limit = scenarios(sys.argv[1]), scenarios(sys.argv[2]), float(sys.argv[3])
if [(n, len(v)) for n, v in before] != [(n, len(v)) for n, v in after]:
    sys.exit("the dumps hold different scenarios")
worst = 0.0
for index, ((number, a), (_, b)) in enumerate(zip(before, after)):
    rms = math.sqrt(sum(x * x for x in a) / len(a))
    largest = max(abs(x - y) for x, y in zip(a, b))
    drift = largest / rms if rms > 0 else (0.0 if largest == 0 else math.inf)
    worst = max(worst, drift)
    print("dump entry %d (scenario %d): %d outputs, RMS %.3g, largest difference / RMS %.2e"
          % (index, number, len(a), rms, drift))
print("worst: %.2e (limit %.0e)" % (worst, limit))
sys.exit(0 if worst <= limit else 1)
PY
