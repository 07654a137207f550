#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Starts Norvale and reads its window the way a screen reader does, through the
AT-SPI registry on the accessibility bus, then checks what it finds: the window
by role and name, every control that takes the focus by role and name, the two
drop-down lists by name with their current entry as text, the labels by their
captions.

    accessibility_tree.py PROGRAM FOLDER

Runs PROGRAM in FOLDER, which the folder label shows in full or shortened to
its width ("/.../tmp/Documents"). Needs a session
bus that can start the accessibility bus, and an X display."""

import os
import subprocess
import sys
import time

import pyatspi

# Roles, not role names: at-spi2 2.46 calls a push button "push button", 2.56 "button".
UNNAMED_ROLES = {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID,
                 pyatspi.ROLE_REDUNDANT_OBJECT}
CONTROLS = {
    pyatspi.ROLE_COMBO_BOX: {"Lecteur", "Type de fichiers"},
    pyatspi.ROLE_LIST: {"Répertoires", "Fichiers"},
    pyatspi.ROLE_TEXT: {"Masque"},
    pyatspi.ROLE_PUSH_BUTTON: {"Imprimer", "Créer un fichier texte"},
}


def application(name, deadline):
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.1)
    return None


def text_of(accessible):
    try:
        return accessible.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def is_reachable(accessible):
    states = accessible.getState()
    return states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING)


def shows_folder(text, folder):
    """Whether text is the folder label's text for folder: the path itself, or
    "/..." followed by a trailing part of it that starts at a folder."""
    cut = "/..."
    if text == folder:
        return True
    tail = text[len(cut):]
    return text.startswith(cut + "/") and folder.endswith(tail)


def check(window, folder):
    failures = []
    if window.getRole() != pyatspi.ROLE_FRAME or window.name != "Norvale":
        failures.append(f"window: {window.getRoleName()} {window.name!r}")

    children = list(window)
    reachable = {}
    for child in children:
        if is_reachable(child):
            reachable.setdefault(child.getRole(), set()).add(child.name)
            if child.getRole() in UNNAMED_ROLES or not child.name:
                failures.append(f"control without role or name: {child.getRoleName()} {child.name!r}")
    if reachable != CONTROLS:
        failures.append(f"controls that take the focus: { {str(role): names for role, names in reachable.items()} }")

    def one(role, name, named=lambda text, name: text == name):
        found = [c for c in children if c.getRole() == role and named(c.name, name)]
        if len(found) != 1:
            failures.append(f"expected one {role} {name!r}, found {len(found)}: {[c.name for c in found]}")
            return None
        return found[0]

    types = one(pyatspi.ROLE_COMBO_BOX, "Type de fichiers")
    if types is not None and text_of(types) != "Tous les fichiers (*.*)":
        failures.append(f"file types entry: {text_of(types)!r}")

    drives = one(pyatspi.ROLE_COMBO_BOX, "Lecteur")
    if drives is not None:
        entry = text_of(drives)
        entries = [item.name for child in drives for item in child]
        if not entry or entry not in entries:
            failures.append(f"drive entry {entry!r} not among {entries}")

    one(pyatspi.ROLE_LABEL, "Répertoire:")
    one(pyatspi.ROLE_LABEL, folder, shows_folder)
    return failures


def main():
    program, folder = sys.argv[1], sys.argv[2]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program], cwd=folder, env=env)
    try:
        app = application(os.path.basename(program), time.monotonic() + 30)
        if app is None:
            print("FAIL: the program did not show up on the accessibility bus")
            return 1
        windows = [w for w in app if w.name == "Norvale"]
        if len(windows) != 1:
            print(f"FAIL: windows named Norvale: {len(windows)}")
            return 1
        failures = check(windows[0], folder)
    finally:
        process.terminate()
        process.wait()
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("accessible tree checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
