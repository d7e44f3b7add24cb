"""What the desktop tests share to read the program's window through at-spi, as screen readers
do: the bus, the tree, waiting, and the exit codes (77 skipped, 1 failed)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402,F401

WAIT_SECONDS = 60


def Skip(reason):
    print("SKIP: " + reason, file=sys.stderr)
    sys.exit(77)


def Fail(message):
    sys.exit("FAIL: " + message)


def SkipUnlessAtSpiBus():
    try:
        Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
            GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    except GLib.Error as error:
        Skip("the at-spi bus cannot be reached: " + error.message)


def WaitFor(what, condition, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    Fail(f"{what} within {seconds} s")


# A node may go while it is read (a box closing): its place reads as None.
def Children(node):
    return [child for child in (node.get_child_at_index(i) for i in range(node.get_child_count()))
            if child is not None]


def Descendants(node):
    for child in Children(node):
        yield child
        yield from Descendants(child)
