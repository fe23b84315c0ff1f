"""Drives the toolkit's windows from tk's own timer while a program blocks in a read.

Actions are queued before the blocking call and run on tk's thread, as real
events: mouse clicks through the X server (xdotool), keys through tk's
event_generate, menu entries through tk's invoke. The GUI tests use it in
their own process, and module tests in the module's process.
"""

import os
import subprocess
import time
import tkinter as tk

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCREENSHOTS = os.path.join(REPO, "build", "screenshots")


class UI:
    """Acts on the toolkit's windows from tk's timer while a test blocks in a read."""

    WATCHDOG_MS = 20000

    def __init__(self, sg):
        from PySimpleGUI import _tk
        self.sg = sg
        self.root = _tk.root()
        self.errors = []
        self._watchdog = self.root.after(self.WATCHDOG_MS, lambda: self._rescue("the test's windows never closed"))

    # scheduling

    def after(self, ms, action, *args):
        """Run action on tk's timer; a failure is kept for the test and closes every window."""
        def run():
            try:
                action(*args)
            except Exception as error:  # noqa: BLE001 - reported by the fixture
                self._rescue(error)
        self.root.after(ms, run)

    def _rescue(self, error):
        self.errors.append(error)
        for top in self.toplevels():
            top.destroy()

    def finish(self):
        self.root.after_cancel(self._watchdog)
        for top in self.toplevels():
            top.destroy()
        self.root.update()
        if self.errors:
            error = self.errors[0]
            raise error if isinstance(error, BaseException) else AssertionError(error)

    # finding

    def toplevels(self):
        return [w for w in self.root.winfo_children() if isinstance(w, tk.Toplevel) and w.winfo_exists()]

    def toplevel(self, title):
        for top in self.toplevels():
            if top.title() == title:
                return top
        raise AssertionError("no window titled %r among %r" % (title, [t.title() for t in self.toplevels()]))

    def widgets(self, top, kind):
        found, todo = [], [top]
        while todo:
            widget = todo.pop(0)
            if isinstance(widget, kind):
                found.append(widget)
            todo.extend(widget.winfo_children())
        return found

    def texts(self, top):
        return [label.cget("text") for label in self.widgets(top, tk.Label) if label.cget("text")]

    def button(self, top, text):
        for button in self.widgets(top, tk.Button):
            if button.cget("text") == text:
                return button
        raise AssertionError("no button %r in window %r" % (text, top.title()))

    # acting, through the X server

    def _centre(self, widget, x=None, y=None):
        for _ in range(40):  # a window just built may still be on its way to the screen
            if widget.winfo_viewable():
                break
            widget.update()
            time.sleep(0.05)
        widget.update_idletasks()
        x = widget.winfo_width() // 2 if x is None else x
        y = widget.winfo_height() // 2 if y is None else y
        return widget.winfo_rootx() + x, widget.winfo_rooty() + y

    def click(self, widget, x=None, y=None):
        """A real mouse click on the widget (at its centre, or at x, y inside it)."""
        rx, ry = self._centre(widget, x, y)
        self._pointer_to(rx, ry)
        subprocess.run(["xdotool", "click", "1"], check=True)

    def drag(self, widget, start, end):
        (x0, y0), (x1, y1) = self._centre(widget, *start), self._centre(widget, *end)
        self._pointer_to(x0, y0)
        subprocess.run(["xdotool", "mousedown", "1", "mousemove", "--sync", str(x1), str(y1), "mouseup", "1"],
                       check=True)

    @staticmethod
    def _pointer_to(x, y):
        # from the corner first: xdotool's --sync waits for a move, and never returns when there is none
        subprocess.run(["xdotool", "mousemove", "0", "0", "mousemove", "--sync", str(x), str(y)], check=True)

    def select(self, listbox, *indexes):
        """Click the list box's rows, as the user does."""
        for index in indexes:
            listbox.see(index)
            x, y, _, height = listbox.bbox(index)
            self.click(listbox, x + 5, y + height // 2)

    def close_by_wm(self, top):
        """Ask the window manager to close the window, as its title bar's close button does."""
        subprocess.run(["wmctrl", "-F", "-c", top.title()], check=True)

    # acting, through tk's own events

    def type_into(self, entry, text):
        entry.focus_force()
        entry.update()
        for char in text:
            entry.event_generate("<KeyPress>", keysym=_KEYSYMS.get(char, char))

    def invoke_menu(self, bar, *labels):
        """Choose a menu entry by its labels, from the menu bar down, with tk's own invoke."""
        menu = bar
        for label in labels[:-1]:
            menu = menu.nametowidget(menu.entrycget(menu.index(label), "menu"))
        menu.invoke(menu.index(labels[-1]))

    # looking

    def shot(self, name, top, as_seen=False):
        """A picture of the window with its frame, under build/screenshots/. With
        `as_seen` it is cut from the screen, so that a window standing over it (a
        popup) shows too: the window's own picture has no contents where it is covered."""
        top.update()
        path = os.path.join(SCREENSHOTS, name + ".png")
        source = ["-frame", "-window", top.wm_frame()]
        if as_seen:
            info = subprocess.run(["xwininfo", "-id", top.wm_frame()], check=True, capture_output=True,
                                  text=True).stdout
            fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
            x, y, width, height = (int(fields[key]) for key in (
                "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
            source = ["-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage"]
        subprocess.run(["import", *source, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def pixel(self, x, y):
        """The colour at a point of the screen, as '#rrggbb'."""
        out = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                             check=True, capture_output=True, text=True).stdout
        return "#" + out.splitlines()[-1].split("#")[1][:6].lower()


_KEYSYMS = {" ": "space", "@": "at", ".": "period", "-": "minus", "_": "underscore", "+": "plus"}
