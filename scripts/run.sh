#!/usr/bin/env bash
# Sets up and builds, then runs the program against the local CRM service and the
# local company directory with their sample data. The client secret is stored
# protected in config.ini. The program gets a call from a known caller (its
# records open) and one from an unknown caller, whose new contact window is
# filled and sent with xdotool, as a user would with the keyboard. Without a
# display the program runs on Xvfb. Pages that no browser can show are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
demo=$root/build/demo
known="+34 600 111 222"
unknown="+34 699 000 999"
window="Alta nuevo contacto / empresa"

# Types the new caller's data into the new contact window and presses "OK".
# Tab order: the three search buttons, the four fields, "Cancelar", "OK".
# The new contact window's id, once it is on the screen (xdotool's own --sync
# wait can miss a window under load); fails after 90 seconds.
find_new_contact() {
  local wid
  for _ in $(seq 180); do
    wid=$(xdotool search --onlyvisible --name "^$window\$" 2>/dev/null | head -1 || true)
    if [[ -n "$wid" ]]; then
      echo "$wid"
      return 0
    fi
    sleep 0.5
  done
  return 1
}

fill_new_contact() {
  local wid
  wid=$(find_new_contact) || return 1
  sleep 1
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  xdotool key --delay 50 Tab Tab Tab Tab
  xdotool type --delay 30 "Marta"
  xdotool key Tab
  xdotool type --delay 30 "Garcia Ruiz"
  xdotool key Tab
  xdotool type --delay 30 "marta.garcia@acme-solar.example"
  xdotool key Tab
  xdotool type --delay 30 "ACME SOLAR"
  sleep 0.5
  mkdir -p "$root/build/screenshots"
  import -window "$wid" "$root/build/screenshots/demo-new-contact.png" || true
  xdotool key --delay 50 Tab Tab space
}

# On a display: the host with its two calls, and the hand that fills the window.
if [[ "${1:-}" == "--calls" ]]; then
  cd "$demo"
  echo "== llamadas de $known (conocido) y $unknown (desconocido)"
  /usr/bin/python3 "$root/host/voztrama.py" "$known" "$unknown" < /dev/null &
  host=$!
  if ! fill_new_contact; then
    # Nobody can answer the window: end the host rather than wait for ever.
    echo "no se pudo rellenar la ventana de alta" >&2
    kill "$host" 2>/dev/null || true
  fi
  wait $host
  exit
fi

bash scripts/setup.sh

rm -rf "$demo" && mkdir -p "$demo"
key=demo-api-key secret=demo-client-secret
services=()
trap 'for pid in "${services[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
/usr/bin/python3 -m simulators.crm --port 0 --api-key "$key" --private-key "$secret" \
  --seed simulators/data/crm_seed.json > "$demo/crm.log" 2>&1 &
services+=($!)
/usr/bin/python3 -m simulators.directory --port 0 > "$demo/directory.log" 2>&1 &
services+=($!)
for _ in $(seq 100); do
  grep -q "^web:" "$demo/crm.log" && grep -q "^url:" "$demo/directory.log" && break
  sleep 0.1
done
api=$(sed -n 's/^api: //p' "$demo/crm.log")
export VOZTRAMA_CRM_API_URL=$api VOZTRAMA_CRM_WEB_URL=${api%/api/v4}/web/#/
export VOZTRAMA_DIRECTORY_URL=$(sed -n 's/^url: //p' "$demo/directory.log")
export XDG_CONFIG_HOME=$demo/config  # the secret's key file stays with the demo

protected=$(echo "$secret" | build/tools/voztrama-protect)
cat > "$demo/config.ini" <<EOF
[api]
api_key = $key
private_key = $protected
camposlibres = "CodigoPostal|integer|Codpost", "FechaAlta|date|Fecha constitución", "NIF|string|Cif",

[windows]
idioma = es
autocierre_tiempo = 6
tema = DarkBlue16
appandroid = No
EOF

if [[ -n "${DISPLAY:-}" ]]; then
  bash "$0" --calls
else
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --calls
fi

echo "== registrado en el CRM local"
KEY=$key SECRET=$secret /usr/bin/python3 - <<'EOF'
import json, os, requests
api = os.environ["VOZTRAMA_CRM_API_URL"]
login = {"username": os.environ["KEY"], "password": os.environ["SECRET"]}
headers = {"X-Session-Key": requests.post(api + "/login", json=login).json()["token"]}
for entity in ("accounts", "contacts"):
    for record in requests.get(api + "/" + entity, headers=headers).json():
        if isinstance(record.get("id"), int) and record["id"] >= 100:  # the new ones
            comment = record.pop("comment", None)
            print(entity, json.dumps(record, ensure_ascii=False))
            if comment:
                print("  comment:", comment.replace("\n", " "))
EOF
