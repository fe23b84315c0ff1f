#!/usr/bin/env bash
# Sets up and builds, then runs every test suite: the modules against the local
# services with the recording GUI double, then the real tkinter windows under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

status=0
/usr/bin/python3 -m pytest -p no:cacheprovider tests "$@" || status=$?
# The real-window suite starts its own X server and window manager.
sh tests/gui/run_xvfb.sh -p no:cacheprovider "$@" || status=$?
exit $status
