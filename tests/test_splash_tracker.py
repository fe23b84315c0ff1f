"""The start-up splash window and the download progress tracker, with the
recording GUI double (the real window is tested in tests/gui/test_gui_splash.py)."""

import builtins

import pytest

import libquillconfig

TITLE = "Window Title"


def bar_values(window):
    return [args[0] for args, kwargs in window.find("-PROGRESS_BAR-").updates]


def described(element):
    return (element.kind, element.args, element.kwargs)


def test_splash_builds_its_seven_rows_and_shows_at_once(gui):
    shown = libquillconfig.splash("mi aplicación")

    (window,) = gui.windows
    assert shown.window is window
    assert window.title == TITLE
    assert window.options == {"margins": (30, 40), "no_titlebar": True, "keep_on_top": True}
    # Drawn once with a read of time-out 0, never waited on.
    assert window.reads == 1 and not window.closed

    rows = window.layout
    assert len(rows) == 7
    assert [described(e) for e in rows[0]] == [
        ("Text", ("MI APLICACIÓN",), {"justification": "center", "text_color": "white",
                                      "background_color": "#272727", "font": "Calibri 20", "p": 20,
                                      "auto_size_text": True, "expand_x": True})]
    assert [described(e) for e in rows[1]] == [("HorizontalSeparator", (), {})]
    left, right = rows[2]
    assert (left.kind, left.kwargs, right.kind, right.kwargs) == ("Column", {}, "Column", {})
    assert [[described(e) for e in row] for row in left.rows] == [
        [("Text", ("Cargando...",), {"text_color": "white", "font": "Calibri 11"})]]
    assert [[described(e) for e in row] for row in right.rows] == [
        [("Text", ("Orvan Telisk",), {"text_color": "white", "font": "Calibri 11", "size": (35, 1),
                                      "justification": "right"})]]
    assert [described(e) for e in rows[3]] == [
        ("ProgressBar", (100,), {"orientation": "h", "size": (35, 20), "border_width": 4,
                                 "key": "-PROGRESS_BAR-"})]
    assert bar_values(window) == []

    (copyright,), (notice_head,), (notice_tail,) = rows[4:]
    assert copyright.kwargs == {"text_color": "white", "background_color": "#272727", "font": "Calibri 6"}
    for half in (notice_head, notice_tail):
        assert half.kwargs == {"text_color": "white", "font": "Calibri 6"}
    assert notice_head.text.endswith(", ") and not notice_head.text.endswith("  ")
    # The notice ends with the maker's web address, a setting of the deployment.
    assert notice_tail.text.endswith("https://voztrama.example")


def test_splash_notice_follows_the_deployment_address(gui, monkeypatch):
    monkeypatch.setenv("VOZTRAMA_MAKER_URL", "https://otra.example/condiciones")
    libquillconfig.splash("x")
    assert gui.windows[0].layout[6][0].text.endswith("https://otra.example/condiciones")


def test_splash_texts_do_not_pass_through_the_translation(gui):
    builtins._ = lambda text: "traducido"  # the workdir fixture puts the old one back
    libquillconfig.splash("app")
    rows = gui.windows[0].layout
    assert (gui.windows[0].title, rows[0][0].text) == (TITLE, "APP")
    assert [column.rows[0][0].text for column in rows[2]] == ["Cargando...", "Orvan Telisk"]


def test_splash_empty_name_keeps_its_band(gui):
    libquillconfig.splash(cual="")
    band = gui.windows[0].layout[0][0]
    assert band.args == ("",) and band.kwargs["p"] == 20


def test_suma_sets_the_bar_and_close_closes(gui):
    shown = libquillconfig.splash("app")
    shown.suma(45)
    shown.suma(nactu=30)
    window = gui.windows[0]
    assert bar_values(window) == [45, 30]
    assert window.find("-PROGRESS_BAR-").value == 30
    shown.close()
    assert window.closed


def test_signatures():
    assert "(self: object, cual: object)" in libquillconfig.splash.__init__.__doc__
    assert "suma(self: object, nactu: object)" in libquillconfig.splash.suma.__doc__
    tracker = libquillconfig.FtpUploadTracker
    assert "(self: object, totalSize: object, file: object, objsplash: object)" in tracker.__init__.__doc__
    assert "handle(self: object, block: object)" in tracker.handle.__doc__
    assert tracker.__bases__ == (object,) and libquillconfig.splash.__bases__ == (object,)
    assert (tracker.sizeWritten, tracker.totalSize, tracker.lastShownPercent) == (0, 0, 0)


@pytest.mark.parametrize("total, blocks, bars", [
    (32768, [8192] * 4, [47, 50, 53, 55]),   # 2.5 and 7.5 round to the even neighbour
    (4, [1], [47]),
    (4, [3], [53]),
    (20, [1], [45]),                          # 0.5 rounds to 0
    (10, [12], [57]),                         # more than the server reported
    (100, [], []),                            # nothing arrives: the bar is not touched
])
def test_tracker_writes_each_block_and_moves_the_bar(gui, total, blocks, bars):
    shown = libquillconfig.splash("app")
    tracker = libquillconfig.FtpUploadTracker(total, "descarga.exe", shown)
    data = [bytes([n % 251]) * size for n, size in enumerate(blocks)]
    for block in data:
        assert tracker.handle(block) is None
    tracker.close()

    assert bar_values(gui.windows[0]) == bars
    with open("descarga.exe", "rb") as written:
        assert written.read() == b"".join(data)
    assert tracker.sizeWritten == sum(blocks)
    assert libquillconfig.FtpUploadTracker.sizeWritten == 0


def test_tracker_without_splash_writes_the_same(gui, tmp_path):
    target = tmp_path / "sin-ventana.exe"
    target.write_bytes(b"contenido anterior mas largo")
    tracker = libquillconfig.FtpUploadTracker(totalSize=6, file=str(target), objsplash=None)
    tracker.handle(b"abc")
    tracker.handle(block=b"def")
    tracker.close()
    assert target.read_bytes() == b"abcdef"
    assert tracker.file.closed
    assert gui.windows == []


def test_tracker_errors_reach_the_caller(tmp_path):
    with pytest.raises(FileNotFoundError):
        libquillconfig.FtpUploadTracker(10, str(tmp_path / "no-existe" / "app.exe"), None)
    tracker = libquillconfig.FtpUploadTracker(0, str(tmp_path / "vacio.exe"), None)
    with pytest.raises(ZeroDivisionError):
        tracker.handle(b"x")
