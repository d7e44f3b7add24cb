# Debian packages, sourced by run.sh and test.sh.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libgl-dev)
TEST_PACKAGES=(libgtest-dev libssl-dev xvfb xauth x11-utils desktop-file-utils appstream dbus-daemon
    pkg-config libfuse3-dev fuse3)
FORMAT_PACKAGES=(clang-format git)
STATIC_CHECK_PACKAGES=(clang-tidy git)
# package.sh and the installed-package check: the Debian tools, the package's Build-Depends
# (with those of its test run) and what the check needs to see the window.
PACKAGE_PACKAGES=(dpkg-dev debhelper lintian librsvg2-bin libgtest-dev xvfb xauth x11-utils
    desktop-file-utils appstream man-db groff-base dbus-daemon)
# The install check reads the manual page through man and groff.
TEST_PACKAGES+=(man-db groff-base)
# The desktop tests: the real window driven by keyboard and mouse under Xvfb, and its
# accessibility tree read as screen readers read it (at-spi, through Debian's python3).
TEST_PACKAGES+=(xdotool at-spi2-core python3-gi gir1.2-atspi-2.0)
# The real window on Wayland (Qt's Wayland plugin, weston on its headless backend) and on small
# screens at scale 2 (xrdb sets Xft.dpi); ImageMagick's import takes the X screenshots.
TEST_PACKAGES+=(qt6-wayland weston x11-xserver-utils imagemagick)
# Qt's texts in French: the word lists that tell an English word from a French one; and a window
# manager, which holds the real window to its minimum size as a desktop does.
TEST_PACKAGES+=(wamerican wfrench openbox)
# The removal on the file systems users keep photos on (tests/storage/storage.sh): loop images of
# xfs and btrfs, an ssh server on 127.0.0.1 and sshfs, FAT and exFAT images through FUSE, a samba
# server in a network namespace and smbnetfs; strace kills a pass at each of its file calls, and
# faketime gives another machine a clock of its own; mtools writes a FAT image as a camera does.
TEST_PACKAGES+=(strace faketime python3 iproute2 xfsprogs btrfs-progs openssh-server
    openssh-client sshfs fusefat dosfstools exfat-fuse exfatprogs samba smbnetfs mtools)
