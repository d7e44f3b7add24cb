# shellcheck shell=bash
# What the desktop tests need of the machine, sourced by each: a missing piece skips the test
# (exit 77) with one line that says which package brings it.

Skip() {
    echo "SKIP: $*" >&2
    exit 77
}

NeedTools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || Skip "$tool is not installed"
    done
}

# The at-spi bus and its Python client, through which the tests read the window as screen
# readers do.
NeedAtSpi() {
    [[ -e /usr/share/dbus-1/services/org.a11y.Bus.service ]] ||
        Skip "the at-spi bus (at-spi2-core) is not installed"
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
        Skip "the at-spi client for Python (python3-gi, gir1.2-atspi-2.0) is not installed"
}
