#!/usr/bin/env bash
# Sets up and builds, then runs the program against the local CRM service with
# its sample data: the client secret is stored protected in config.ini, and a
# known and an unknown caller are looked up.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh

demo=build/demo
rm -rf "$demo" && mkdir -p "$demo"
key=demo-api-key secret=demo-client-secret
/usr/bin/python3 -m simulators.crm --port 0 --api-key "$key" --private-key "$secret" \
  --seed simulators/data/crm_seed.json > "$demo/crm.log" 2>&1 &
crm=$!
trap 'kill $crm 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q "api" "$demo/crm.log" 2>/dev/null && break; sleep 0.1; done
api=$(grep -o 'http://127.0.0.1:[0-9]*/api/v4' "$demo/crm.log" | head -1)
export VOZTRAMA_CRM_API_URL=$api VOZTRAMA_CRM_WEB_URL=${api%/api/v4}/web/#/

cd "$demo"
printf '[api]\napi_key = %s\nprivate_key = %s\n' "$key" "$(echo "$secret" | "$root/build/tools/voztrama-protect")" > config.ini
for number in "+34 600 111 222" "+34 699 000 999"; do
  echo "== llamada de $number"
  /usr/bin/python3 "$root/host/lookup.py" "$number"
done
