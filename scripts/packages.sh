# Debian packages, sourced by run.sh and test.sh.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libgl-dev)
TEST_PACKAGES=(libgtest-dev libssl-dev xvfb xauth x11-utils desktop-file-utils appstream)
FORMAT_PACKAGES=(clang-format git)
