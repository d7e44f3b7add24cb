"""The real program on one screen, on X11 under a window manager or on a Wayland compositor, met
through its accessibility tree as a user meets it:
- the window fits the screen, and both buttons and the description are whole inside it and apart;
  where the screen has room for the form, the buttons stand at the form's places;
- with --scan-and-remove, the picker opens, a folder typed into it is scanned, the removal ends in
  the box « Terminé ! » and leaves one copy of each content;
- the screen is saved as PNG files in SHOTS, for a person to look at.

Usage: screen_window.py EXECUTABLE SHOTS NAME WIDTH HEIGHT [--scan-and-remove]
WIDTH x HEIGHT: the screen in logical pixels, which at-spi speaks in. The environment says which
display (QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY). Exits 77 when the at-spi bus cannot be
reached, 1 at the first difference."""
import atexit
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from atspi_reading import (WAIT_SECONDS, Atspi, Children, Descendants, Fail,
                           SkipUnlessAtSpiBus, WaitFor)

FORM_WIDTH = 987
# Relative to the panel, at the form's width and wider.
FORM_BUTTONS = [(568, 15, 401, 38), (568, 72, 401, 33)]


def Box(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def Inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


def Apart(a, b):
    return a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1]


def Screenshot(shots, name):
    """The whole screen: weston's own screenshooter on Wayland, ImageMagick's import on X11."""
    path = os.path.join(shots, name + ".png")
    if os.environ.get("QT_QPA_PLATFORM") == "wayland":
        with tempfile.TemporaryDirectory() as taken:
            subprocess.run(["weston-screenshooter"], cwd=taken, check=True)
            shutil.move(glob.glob(os.path.join(taken, "*.png"))[0], path)
    elif shutil.which("import"):
        subprocess.run(["import", "-window", "root", path], check=True)
    else:
        print(f"no screenshot {name}: ImageMagick's import is not installed")
        return
    print(f"screenshot: {path}")


class Program:
    def __init__(self, executable):
        self.process = subprocess.Popen([executable])
        self.node = WaitFor("the program on the at-spi bus", self.Node)
        self.frame = WaitFor("the window Vostrane", lambda: next(
            (w for w in Children(self.node)
             if w.get_role() == Atspi.Role.FRAME and w.get_name() == "Vostrane"), None))

    def Node(self):
        if self.process.poll() is not None:
            Fail(f"the program ended with status {self.process.returncode}")
        for application in Children(Atspi.get_desktop(0)):
            if application.get_process_id() == self.process.pid and application.get_child_count():
                return application
        return None

    def Windows(self, role):
        return [w for w in Children(self.node) if w.get_role() == role]

    def Find(self, within, role, name=None):
        return [n for n in Descendants(within)
                if n.get_role() == role and (name is None or n.get_name() == name)]

    def End(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT_SECONDS)


def Press(button):
    Atspi.Action.do_action(button, 0)  # "Press": Qt clicks it after answering


def CheckLayout(program, screen):
    frame = Box(program.frame)
    if not Inside(frame, (0, 0) + screen):
        Fail(f"the window at {frame} passes the screen {screen}")
    panel = next(n for n in Children(program.frame) if n.get_role() == Atspi.Role.FRAME)
    description = program.Find(panel, Atspi.Role.LABEL)[0]
    buttons = program.Find(panel, Atspi.Role.PUSH_BUTTON)
    if len(buttons) != 2:
        Fail(f"{len(buttons)} buttons in the panel")
    for node in [description] + buttons:
        if not Inside(Box(node), Box(panel)) or not Inside(Box(node), frame):
            Fail(f"{node.get_name()!r} at {Box(node)} is cut off by {Box(panel)} or {frame}")
    for button in buttons:
        if not Apart(Box(button), Box(description)):
            Fail(f"{button.get_name()!r} at {Box(button)} covers the description")
    if not Apart(Box(buttons[0]), Box(buttons[1])):
        Fail("the buttons overlap")
    px, py = Box(panel)[:2]
    placed = [(x - px, y - py, w, h) for x, y, w, h in map(Box, buttons)]
    if frame[2] >= FORM_WIDTH and placed != FORM_BUTTONS:
        Fail(f"at {frame[2]} wide the buttons stand at {placed}, not {FORM_BUTTONS}")
    print(f"window {frame} on the screen {screen}: both buttons whole at {placed}")
    return buttons


def Folder():
    folder = os.path.join(os.environ["HOME"], "Vacances 2024")
    os.makedirs(folder)
    for name, content in (("a.jpg", "même photo"), ("b.jpg", "même photo"), ("c.txt", "notes")):
        with open(os.path.join(folder, name), "w") as file:
            file.write(content)
    return folder


def ScanAndRemove(program, buttons, shots, name):
    folder = Folder()
    scan, remove = buttons
    Press(scan)
    picker = WaitFor("the picker", lambda: next(iter(program.Windows(Atspi.Role.DIALOG)), None))
    time.sleep(1)  # its list fills as Qt reads the folder
    Screenshot(shots, name + "-picker")
    entry = next(n for n in program.Find(picker, Atspi.Role.TEXT)
                 if "EditableText" in n.get_interfaces())
    Atspi.EditableText.set_text_contents(entry, folder)
    Press(program.Find(picker, Atspi.Role.PUSH_BUTTON, "Choisir")[0])
    WaitFor("the picker closed", lambda: not program.Windows(Atspi.Role.DIALOG))

    log = program.Find(program.frame, Atspi.Role.TEXT, "Journal")[0]
    WaitFor("the report", lambda: "MD5 : " in Atspi.Text.get_text(
        log, 0, Atspi.Text.get_character_count(log)))
    Screenshot(shots, name + "-report")
    Press(remove)

    def Done():
        for box in program.Windows(Atspi.Role.ALERT) + program.Windows(Atspi.Role.DIALOG):
            if program.Find(box, Atspi.Role.LABEL, "Terminé !"):
                return box
        return None

    box = WaitFor("the box « Terminé ! »", Done)
    Screenshot(shots, name + "-done")
    Press(program.Find(box, Atspi.Role.PUSH_BUTTON, "OK")[0])
    WaitFor("the box closed", lambda: not Done())
    left = sorted(os.listdir(folder))
    if left not in (["a.jpg", "c.txt"], ["b.jpg", "c.txt"]):
        Fail(f"the removal left {left}")
    print(f"picked {folder}, scanned it and removed its copy: {left} left")


def main():
    executable, shots, name, width, height = sys.argv[1:6]
    SkipUnlessAtSpiBus()
    os.makedirs(shots, exist_ok=True)
    program = Program(executable)
    atexit.register(lambda: program.process.poll() is None and program.process.kill())
    time.sleep(1)  # the window manager or the compositor settles the window
    buttons = CheckLayout(program, (int(width), int(height)))
    Screenshot(shots, name)
    if "--scan-and-remove" in sys.argv:
        ScanAndRemove(program, buttons, shots, name)
    program.End()


main()
