#!/bin/sh
# Runs the toolkit's tests in real windows. Their conftest starts an X server
# (Xvfb) and a window manager (openbox) of its own, so no display is needed;
# what is missing of the X tools is installed first (this needs root).
set -e
cd "$(dirname "$0")/../.."
missing=""
for pair in Xvfb:xvfb openbox:openbox wmctrl:wmctrl xdotool:xdotool xwininfo:x11-utils import:imagemagick; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || missing="$missing ${pair#*:}"
done
/usr/bin/python3 -c "import tkinter" 2>/dev/null || missing="$missing python3-tk"
if [ -n "$missing" ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi
VOZTRAMA_GUI_TESTS=1 exec /usr/bin/python3 -m pytest tests "$@"
