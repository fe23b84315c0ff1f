"""Named colour themes and the toolkit's current theme.

Elements and windows take their colours from the theme current when they are
made, so a change of theme shows in every window built after it.
"""

import random

# name: background, text, input background, input text, scroll/trough,
#       button (text, face), progress (bar, trough)
_THEMES = {
    "BlueMono": ("#dce6f2", "#1b2f4a", "#ffffff", "#1b2f4a", "#a9bfdc", ("#ffffff", "#3d6ea8"), ("#3d6ea8", "#c9d7ea")),
    "BrownBlue": ("#5c4330", "#f3e6d4", "#f7efe4", "#2e2118", "#8c6a4f", ("#ffffff", "#2f5f8a"), ("#2f5f8a", "#8c6a4f")),
    "DarkAmber": ("#2d2a26", "#f4c26b", "#f7e3b8", "#2d2a26", "#6b5a3d", ("#2d2a26", "#f4a93b"), ("#f4a93b", "#4a4338")),
    "DarkBlue16": ("#14243b", "#e3ecf7", "#dbe6f3", "#0f1c2e", "#3a5478", ("#ffffff", "#2d6cb5"), ("#36a3e0", "#24395a")),
    "DarkBlue3": ("#283b5b", "#ffffff", "#f2f5fa", "#1a2740", "#6b83a8", ("#ffffff", "#1f4f8b"), ("#5aa0e0", "#3a5073")),
    "DarkBrown2": ("#3a2b22", "#ead9c6", "#e7d6c3", "#3a2b22", "#7a5c47", ("#ffffff", "#8a5a36"), ("#c98b55", "#56402f")),
    "DarkGreen3": ("#1f3a2b", "#dff2e4", "#e4f3e8", "#173024", "#4f7a62", ("#ffffff", "#2f8a57"), ("#4cc37f", "#2d5240")),
    "DarkGrey5": ("#2f3136", "#e6e6e6", "#e8e8e8", "#202225", "#5a5d63", ("#ffffff", "#56595f"), ("#9aa0a8", "#45474d")),
    "DarkPurple1": ("#2c2140", "#ece3fa", "#e9e0f7", "#22193a", "#5f4b87", ("#ffffff", "#6a43b0"), ("#a07be0", "#3f3060")),
    "DarkRed1": ("#3b1c1c", "#f6dede", "#f4e1e1", "#3b1c1c", "#7d3f3f", ("#ffffff", "#a33232"), ("#e05a5a", "#5a2a2a")),
    "DarkTeal6": ("#173b3f", "#dcf3f2", "#e0f2f1", "#123033", "#3f7479", ("#ffffff", "#1f7f86"), ("#3cc2c9", "#24555a")),
    "GreenMono": ("#e3f1e3", "#1e3d1e", "#ffffff", "#1e3d1e", "#a9cfa9", ("#ffffff", "#3f8a3f"), ("#3f8a3f", "#c6e0c6")),
    "LightBlue2": ("#e6f0fa", "#1c2b3d", "#ffffff", "#1c2b3d", "#b5cbe3", ("#ffffff", "#4a7fb8"), ("#4a7fb8", "#cddcee")),
    "LightGreen2": ("#eaf5e4", "#23361b", "#ffffff", "#23361b", "#b7d6a8", ("#ffffff", "#5a9a3d"), ("#5a9a3d", "#d0e6c5")),
    "LightGrey1": ("#f0f0f0", "#202020", "#ffffff", "#202020", "#c4c4c4", ("#ffffff", "#6b6b6b"), ("#4f8fd6", "#d6d6d6")),
    "LightYellow": ("#fbf6dc", "#3b3418", "#ffffff", "#3b3418", "#e0d59a", ("#3b3418", "#ecd66a"), ("#c9a92e", "#efe7bd")),
    "SandyBeach": ("#efe3c8", "#3e3322", "#fbf6ea", "#3e3322", "#cdb88f", ("#ffffff", "#a8884f"), ("#a8884f", "#ddcca8")),
}

_FIELDS = ("BACKGROUND", "TEXT", "INPUT", "TEXT_INPUT", "SCROLL", "BUTTON", "PROGRESS")

_current = "DarkBlue3"


def theme(new_theme=None):
    """Set the current theme when a name is given; return the current name.

    As in the toolkit, an unknown name is no error: it prints a warning and a
    theme picked at random takes its place.
    """
    global _current
    if new_theme is not None:
        if new_theme not in _THEMES:
            fallback = random.choice(list(_THEMES))
            print("Warning: %r is not a theme of the toolkit (theme_list() gives them); using %s instead"
                  % (new_theme, fallback))
            new_theme = fallback
        _current = new_theme
    return _current


def theme_list():
    return list(_THEMES)


def theme_background_color():
    return colours()["BACKGROUND"]


def colours():
    """The current theme as a map of its fields."""
    return dict(zip(_FIELDS, _THEMES[_current]))
