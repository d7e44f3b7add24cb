"""The real program on a desktop of its own (an X server, a window manager, a session bus with
the at-spi bus), met as a user meets it:
- under the C, en_US.UTF-8 and fr_FR.UTF-8 locales, the folder picker shows no English word (a
  word of the English word list that the French one lacks); Qt shows no popup menu to at-spi
  clients as a window of its own, so the log's context menu is checked in french_texts_test;
- shrunk by the window manager as far as it goes, the window keeps both buttons whole;
- every box is titled with the program's name, as the window is: the refusal before any folder,
  what a scan put back of an interrupted removal, the end of a removal;
- closed during a scan, the program tells the task bar to hide its progress before it ends.

Exits 77 when the at-spi bus cannot be reached, 1 at the first difference."""
import os
import re
import subprocess
import sys
import time

from atspi_reading import (WAIT_SECONDS, Atspi, Children, Descendants, Gio, GLib,
                           SkipUnlessAtSpiBus, WaitFor)

BUTTONS = ["Ouvrir le répertoire d'images et en détecter les doublons",
           "Supprimer les doublons du dossier"]


def Words(path):
    with open(path, encoding="utf-8") as words:
        return {line.strip().lower() for line in words}


ENGLISH = Words("/usr/share/dict/american-english")
FRENCH = Words("/usr/share/dict/french")


def EnglishWords(texts):
    found = []
    for text in texts:
        for word in re.findall(r"[^\W\d_]+", text):
            if word.lower() in ENGLISH and word.lower() not in FRENCH:
                found.append(f"{word} (in {text!r})")
    return found


class Program:
    """The real program, with the locale given, and its node on the at-spi bus."""

    def __init__(self, executable, locale):
        environment = dict(os.environ, LC_ALL=locale, LANG=locale, LANGUAGE="")
        self.process = subprocess.Popen([executable], env=environment)
        self.node = WaitFor("the program on the at-spi bus", self.Node)
        self.main = WaitFor("the window Vostrane", lambda: self.Xid("^Vostrane$"))

    def Node(self):
        if self.process.poll() is not None:
            sys.exit(f"FAIL: the program ended with status {self.process.returncode}")
        for application in Children(Atspi.get_desktop(0)):
            if application and application.get_process_id() == self.process.pid \
                    and application.get_child_count():
                return application
        return None

    def Xid(self, name):
        found = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.process.pid),
                                "--onlyvisible", "--name", name],
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def Others(self):
        """The names of the program's visible windows other than the main one."""
        found = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.process.pid),
                                "--onlyvisible", "--name", ""],
                               capture_output=True, text=True).stdout.split()
        return [subprocess.run(["xdotool", "getwindowname", xid], capture_output=True,
                               text=True).stdout.rstrip("\n") for xid in found if xid != self.main]

    def Click(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--window", self.main, str(x), str(y), "click",
                        "1"], check=True)

    def Key(self, *keys):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.main], check=True)
        subprocess.run(["xdotool", "key", *keys], check=True)

    def Texts(self, role):
        """Every name, description and text of the program's windows of that role."""
        texts = []
        for window in Children(self.node):
            if window is None or window.get_role() != role:
                continue
            for node in [window, *Descendants(window)]:
                texts += [node.get_name() or "", node.get_description() or ""]
                if node.get_role() in (Atspi.Role.LABEL, Atspi.Role.ENTRY):
                    text = node.get_text_iface()
                    if text:
                        texts.append(text.get_text(0, text.get_character_count()))
        return [text for text in texts if text]

    def End(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT_SECONDS)


def CheckFrench(executable, locale, home):
    program = Program(executable, locale)
    own = {"/"}
    for path in (home, os.path.join(home, "Photos 2024")):
        while path != "/":
            own.update({path, os.path.basename(path)})
            path = os.path.dirname(path)
    own.update(os.listdir(os.path.join(home, "Photos 2024")))

    # Enter on the scan button, which has the focus: the picker, at the folder chosen last.
    program.Key("Return")
    WaitFor("the picker", lambda: any(
        w and w.get_role() == Atspi.Role.DIALOG for w in Children(program.node)))
    # Its list fills as Qt reads the folder: the subfolder with its type.
    WaitFor("the picker's list", lambda: [
        t for t in program.Texts(Atspi.Role.DIALOG) if t in ("Dossier", "Folder")])
    time.sleep(1)
    texts = [t for t in program.Texts(Atspi.Role.DIALOG) if t not in own]
    english = EnglishWords(texts)
    if english:
        sys.exit(f"FAIL under {locale}: English in the picker: {english}\n{texts}")
    print(f"{locale}: the picker shows {len(texts)} texts, none English")
    program.Key("Escape")
    WaitFor("the picker closed", lambda: not any(
        w and w.get_role() == Atspi.Role.DIALOG for w in Children(program.node)))

    program.End()


def Extents(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def CheckMinimumSize(executable):
    program = Program(executable, "fr_FR.UTF-8")
    subprocess.run(["xdotool", "windowsize", "--sync", program.main, "300", "150"])
    time.sleep(1)
    frame = next(w for w in Children(program.node) if w and w.get_role() == Atspi.Role.FRAME)
    fx, fy, fw, fh = Extents(frame)
    for node in Descendants(frame):
        if node.get_role() == Atspi.Role.PUSH_BUTTON:
            x, y, w, h = Extents(node)
            if not (fx <= x and x + w <= fx + fw and fy <= y and y + h <= fy + fh):
                sys.exit(f"FAIL: at {fw} x {fh}, the button {node.get_name()!r} at {x},{y} "
                         f"{w} x {h} is cut off")
    if fh >= 658:
        sys.exit(f"FAIL: the window manager left the window at {fw} x {fh}")
    print(f"shrunk by the window manager to {fw} x {fh}: both buttons whole")
    program.End()


def CheckBoxTitles(executable, home):
    folder = os.path.join(home, "Rangement")
    aside = os.path.join(folder, ".vostrane-en-cours-" + "5f" * 16)
    os.makedirs(aside, mode=0o700)
    for path in (os.path.join(folder, "a.jpg"), os.path.join(aside, "b.jpg")):
        with open(path, "w") as file:
            file.write("même contenu")
    program = Program(executable, "fr_FR.UTF-8")
    scan_button, remove_button = (768, 34), (768, 88)

    def Box(what):
        titles = WaitFor(what, program.Others)
        if titles != ["Vostrane"]:
            sys.exit(f"FAIL: {what} is titled {titles}")
        subprocess.run(["xdotool", "key", "Return"], check=True)
        WaitFor(f"{what} closed", lambda: not program.Others())

    program.Click(*remove_button)
    Box("the refusal before any folder")
    program.Click(*scan_button)
    WaitFor("the picker", program.Others)
    subprocess.run(["xdotool", "type", "--delay", "20", folder], check=True)
    # A list of names completing the typed one may take the first Enter; the picker's title is
    # its own, followed by the program's name.
    for attempt in range(3):
        subprocess.run(["xdotool", "key", "Return"], check=True)
        time.sleep(1)
        if not any(title.endswith(" — Vostrane") for title in program.Others()):
            break
    Box("the box of what the scan put back")
    program.Click(*remove_button)
    Box("the box that ends the removal")
    if len(os.listdir(folder)) != 1:
        sys.exit(f"FAIL: the removal left {os.listdir(folder)}")
    print("the refusal, the box of what a scan put back and the end of a removal: "
          "each titled Vostrane")
    program.End()


def CheckHideBeforeEndOfAClosedScan(executable, home):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    updates = []
    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE,
                         lambda *args: updates.append(args[5].unpack()), None)
    context = GLib.MainContext.default()

    def Received(condition):
        while context.iteration(False):
            pass
        return condition()

    program = Program(executable, "fr_FR.UTF-8")
    program.Key("Return")
    WaitFor("the picker", lambda: any(
        w and w.get_role() == Atspi.Role.DIALOG for w in Children(program.node)))
    subprocess.run(["xdotool", "type", "--delay", "20", os.path.join(home, "Grand")], check=True)
    for attempt in range(3):
        subprocess.run(["xdotool", "key", "Return"], check=True)
        time.sleep(1)
        if not any(w and w.get_role() == Atspi.Role.DIALOG for w in Children(program.node)):
            break
    WaitFor("a progress on the task bar", lambda: Received(
        lambda: any(u[1].get("progress-visible") for u in updates)))
    program.Key("alt+F4")  # the window manager asks the window to close
    program.process.wait(timeout=WAIT_SECONDS)
    WaitFor("the last update a hide", lambda: Received(
        lambda: updates and not updates[-1][1].get("progress-visible")), seconds=10)
    print(f"closed during a scan: {len(updates)} updates, the last {updates[-1][1]}, "
          f"the program ended with status {program.process.returncode}")


def main():
    executable, home = sys.argv[1], os.environ["HOME"]
    SkipUnlessAtSpiBus()
    for locale in ("C", "en_US.UTF-8", "fr_FR.UTF-8"):
        CheckFrench(executable, locale, home)
    CheckMinimumSize(executable)
    CheckBoxTitles(executable, home)
    CheckHideBeforeEndOfAClosedScan(executable, home)


main()
