"""Starts the program and reads its window through at-spi, as a screen reader does.

Exits 77 when the at-spi bus cannot be reached, 1 when the tree differs from what a screen
reader user should hear."""
import subprocess
import sys
import time

from atspi_reading import WAIT_SECONDS, Atspi, Children, Descendants, SkipUnlessAtSpiBus

WINDOW_TITLE = "Vostrane"
BUTTONS = [
    "Ouvrir le répertoire d'images et en détecter les doublons",
    "Supprimer les doublons du dossier",
]
LOG_NAME = "Journal"
LOG_DESCRIPTION = ("Les fichiers lus, les fichiers de même contenu regroupés sous leur "
                   "empreinte MD5, puis les copies supprimées")


def Tree(node, depth=0):
    line = "  " * depth + f"{node.get_role_name()} {node.get_name()!r} {node.get_description()!r}"
    return "\n".join([line] + [Tree(child, depth + 1) for child in Children(node)])


def ApplicationOf(program):
    """The program's node on the desktop, once it has joined the bus."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if program.poll() is not None:
            sys.exit(f"the program ended with status {program.returncode}")
        for application in Children(Atspi.get_desktop(0)):
            if application.get_process_id() == program.pid and application.get_child_count():
                return application
        time.sleep(0.2)
    sys.exit(f"the program did not show its window on the at-spi bus in {WAIT_SECONDS} s")


def Differences(application):
    differences = []
    windows = [(w.get_role(), w.get_name()) for w in Children(application)]
    if windows != [(Atspi.Role.FRAME, WINDOW_TITLE)]:
        differences.append(f"top-level windows {windows}, expected one frame {WINDOW_TITLE!r}")
    nodes = list(Descendants(application))
    buttons = [n.get_name() for n in nodes if n.get_role() == Atspi.Role.PUSH_BUTTON]
    if buttons != BUTTONS:
        differences.append(f"buttons {buttons}, expected {BUTTONS}")
    logs = [(n.get_name(), n.get_description()) for n in nodes if n.get_role() == Atspi.Role.TEXT]
    if logs != [(LOG_NAME, LOG_DESCRIPTION)]:
        differences.append(f"text panes {logs}, expected {[(LOG_NAME, LOG_DESCRIPTION)]}")
    return differences


def main():
    SkipUnlessAtSpiBus()
    program = subprocess.Popen([sys.argv[1]])
    try:
        application = ApplicationOf(program)
        differences = Differences(application)
        if differences:
            print(Tree(application), file=sys.stderr)
            sys.exit("\n".join(differences))
        print(Tree(application))
    finally:
        program.terminate()
        program.wait(timeout=WAIT_SECONDS)


main()
