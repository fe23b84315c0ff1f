"""The host's tray icon as the toolkit's users know it: the program's own
picture, a left click opens the settings window, a right click the menu."""

import subprocess

from test_gui_host import choose_in_tray, click_tray, find_window, program, running_host  # noqa: F401 - a fixture


def test_a_left_click_opens_the_settings_window(program, directory, sg):
    with running_host(program.env):  # its input stays open: only the menu ends it
        click_tray("1")
        # the settings window looks its sample company up first: two matches, the choice window
        choice = find_window("--name", "^Empresa eInforma$")
        subprocess.run(["wmctrl", "-i", "-c", choice], check=True)
        settings = find_window("--name", " Voztrama Forcemanager$")
        subprocess.run(["wmctrl", "-i", "-c", settings], check=True)
        choose_in_tray(sg, "Salir")
