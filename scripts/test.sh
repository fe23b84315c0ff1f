#!/usr/bin/env bash
# Sets up and builds, then runs every test suite: the modules against the local
# services with the recording GUI double, then the real tkinter windows under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

status=0
/usr/bin/python3 -m pytest -p no:cacheprovider tests "$@" || status=$?
if [[ -d tests/gui ]]; then
  VOZTRAMA_GUI_TESTS=1 xvfb-run -a -s "-screen 0 1600x1200x24" \
    /usr/bin/python3 -m pytest -p no:cacheprovider tests/gui "$@" || status=$?
fi
exit $status
