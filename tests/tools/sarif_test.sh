#!/usr/bin/env bash
# dctl check --format sarif on the trees of mistakes, validated by the SARIF
# multitool (no error, no warning), and held against the JSON of the same run:
# one result per problem, with its kind's id, and a fix for every did-you-mean.
#   sarif_test.sh DCTL DATA_DIR
set -euo pipefail
dctl=$1 data=$2
validator=$(command -v sarif-multitool) || {
    echo "FAIL: sarif-multitool is not installed (scripts/ensure-deps.sh test installs it)"
    exit 1
}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

runs=()
for tree in "$data"/mistakes/*/ "$data"/damaged/ "$data"/tree/ "$data"/bytes/ "$data"/paths/; do
    runs+=("--root $tree")
done
runs+=("--root $data/tree check-files")
n=0
for run in "${runs[@]}"; do
    n=$((n + 1))
    read -r -a args <<<"${run% check-files}"
    files=()
    [[ $run == *check-files ]] && files=("$data"/check/*.dml)
    for strict in "" --strict; do
        name="$out/run$n$strict"
        "$dctl" "${args[@]}" check $strict --format sarif "${files[@]}" >"$name.sarif" || [ $? -eq 1 ]
        "$dctl" "${args[@]}" check $strict --format json "${files[@]}" >"$name.json" || [ $? -eq 1 ]
    done
done

# Offline, as CI may be: the validator needs no network once installed.
offline=()
unshare -n true 2>/dev/null && offline=(unshare -n)
(cd "$out" && "${offline[@]}" "$validator" validate ./*.sarif -o validation.sarif --log ForceOverwrite --quiet) || true

python3 - "$out" <<'PY'
import json, pathlib, sys
out = pathlib.Path(sys.argv[1])
failures, passed = [], 0
log = json.loads((out / "validation.sarif").read_text(encoding="utf-8-sig"))
for r in log["runs"][0].get("results", []):
    if r.get("level", "warning") in ("error", "warning"):
        where = r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
        failures.append(f"validator: {where}: {r['ruleId']}: {r['message']}")
for sarif in sorted(out.glob("run*.sarif")):
    doc = json.loads(sarif.read_text())
    problems = json.loads(sarif.with_suffix(".json").read_text())["problems"]
    run = doc["runs"][0]
    rules = [rule["id"] for rule in run["tool"]["driver"]["rules"]]
    results = run["results"]
    ok = True
    if len(results) != len(problems):
        failures.append(f"{sarif.name}: {len(results)} results for {len(problems)} problems")
        ok = False
    for r, p in zip(results, problems):
        if r["ruleId"] != p["id"] or rules[r["ruleIndex"]] != r["ruleId"]:
            failures.append(f"{sarif.name}: {r['ruleId']} (rule {r['ruleIndex']}) for {p['id']}")
            ok = False
        if r["message"]["text"] != p["message"] or r["properties"]["fails"] != p["fails"]:
            failures.append(f"{sarif.name}: {r['message']['text']!r} is not the problem {p['message']!r}")
            ok = False
        if "did you mean" in p["message"] and "fixes" not in r:
            failures.append(f"{sarif.name}: no fix for {p['message']!r}")
            ok = False
    passed += ok
for f in failures:
    print("FAIL:", f)
print(f"{passed} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
PY
