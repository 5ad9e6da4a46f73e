#!/usr/bin/env bash
# Meteors measured through batch calibration from a rough first profile,
# against the generator's truth. Writes a night of shower meteors seen by one
# camera whose lens is not the default one (pointing, field of view, lens
# terms and axis offset given to kv2cli synth), sets the program directory's
# profile to what a new observer types in (pointing 1.5/1/0.5 degrees off,
# field of view 3 % off, default lens terms, no axis offset; SCALE times
# those offsets), runs kv2cli analyze with the default settings and prints,
# per meteor, the calibration status, the cross-track error of the fitted
# great circle (the mean angular distance of the true path from the circle
# the record's pole raP, dcP gives, in arcminutes), the RMS distance of the
# measured points from the true great circle (which holds each point's own
# noise too) and the entry speed against the truth; then the share of
# meteors within 1 arcminute cross-track and within 10 % in speed.
#
#   bench/meteor_truth.sh [BUILD_DIR] [CLIPS] [SCALE]
set -euo pipefail
build=${1:-build}
clips=${2:-12}
scale=${3:-1}
cli="$(cd "$build" && pwd)/kv2cli"
src="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/night"
cp "$src"/data/* "$work/home/"

# The true camera.
az=75 ev=50 rot=2 fov=60 k2=-0.07 k3=0.12 dx=-2 dy=1.5
start() { awk -v v="$1" -v d="$2" -v s="$scale" 'BEGIN { printf "%.4f", v + d * s }'; }
"$cli" settings --home "$work/home" set \
  AP.p_az="$(start $az 1.5)" AP.p_ev="$(start $ev -1.0)" AP.p_rot="$(start $rot 0.5)" \
  AP.p_vx="$(awk -v v=$fov -v s="$scale" 'BEGIN { printf "%.4f", v * (1 + 0.03 * s) }')" \
  AP.p_k2=-0.03 AP.p_k3=0.06 AP.p_dx=0 AP.p_dy=0 >/dev/null

for i in $(seq 0 $((clips - 1))); do
  minute=$((i * 9))
  time=$(printf '2026-08-12T%02d:%02d:%02d' $((22 + minute / 60)) $((minute % 60)) $((i * 7 % 60)))
  "$cli" synth "$work/night" --kind shower --stream PER --size 640x480 --time "$time" \
    --seed $((100 + i)) --head 12 --tail 10 --az $az --ev $ev --rot $rot --fov $fov \
    --k2 $k2 --k3 $k3 --dx $dx --dy $dy --quiet
done
"$cli" analyze --quiet --home "$work/home" "$work/night" || true

python3 - "$work/night" <<'PY'
import glob, json, math, os, re, sys

def vector(az, el):
    a, e = math.radians(az), math.radians(el)
    return (math.cos(e) * math.cos(a), math.cos(e) * math.sin(a), math.sin(e))

night = sys.argv[1]
rows = []
for truth_path in sorted(glob.glob(os.path.join(night, "*.truth.json"))):
    truth = json.load(open(truth_path))
    base = os.path.basename(truth_path)[: -len(".truth.json")]
    record_path = os.path.join(night, base + "A.XML")
    if not os.path.exists(record_path):
        rows.append((base, "no record", None, None, None, None))
        continue
    record = open(record_path).read()
    status = re.search(r'<kv2_calib status="([^"]*)"', record)
    status = status.group(1) if status else "-"
    first = record.find("<kv2_object")
    if first < 0:
        rows.append((base, status, None, None, None, None))
        continue
    obj = record[first : record.find("</kv2_object>", first)]
    vo = float(re.search(r' Vo="([-0-9.]+)"', obj).group(1))
    points = [(float(a), float(e)) for a, e in
              re.findall(r'az="\s*([-0-9.]+)" ev="\s*([-0-9.]+)"', obj[obj.find("<kv2_fdata2"):])]
    pole = vector(truth["object"]["pole_az"], truth["object"]["pole_el"])
    cross = []
    for a, e in points:
        v = vector(a, e)
        dot = sum(p * q for p, q in zip(pole, v))
        cross.append(math.degrees(math.asin(max(-1.0, min(1.0, dot)))) * 60)
    rms = math.sqrt(sum(c * c for c in cross) / len(cross)) if cross else None
    # The fitted circle along the true path (J2000 both).
    ra_p = float(re.search(r' raP="([-0-9.]+)"', obj).group(1))
    dc_p = float(re.search(r' dcP="([-0-9.]+)"', obj).group(1))
    fitted_pole = vector(ra_p, dc_p)
    off = [abs(math.degrees(math.asin(max(-1.0, min(1.0, sum(
        p * q for p, q in zip(fitted_pole, vector(s["ra"], s["dec"])))))))) * 60
           for s in truth["samples"] if s.get("visible")]
    circle = sum(off) / len(off) if off else None
    v_true = truth["object"].get("v_infinity")
    rel = (vo - v_true) / v_true if vo > 0 and v_true else None
    rows.append((base, status, circle, rms, vo, rel))

print(f"{'clip':18} {'calibration':16} {'cross-track':>12} {'points RMS':>11} {'Vo':>8} "
      f"{'Vo error':>9}")
for base, status, circle, rms, vo, rel in rows:
    print(f"{base:18} {status:16} "
          f"{(f'{circle:.2f}′' if circle is not None else '-'):>12} "
          f"{(f'{rms:.2f}′' if rms is not None else '-'):>11} "
          f"{(f'{vo:.1f}' if vo else '-'):>8} "
          f"{(f'{rel * 100:+.1f} %' if rel is not None else '-'):>9}")
n = len(rows)
within_cross = sum(1 for r in rows if r[2] is not None and r[2] <= 1.0)
within_vo = sum(1 for r in rows if r[5] is not None and abs(r[5]) <= 0.10)
print(f"meteors {n}: cross-track <= 1′ {within_cross}, Vo within 10 % {within_vo}")
PY
