#pragma once

#include <QString>

// The caption of the message boxes: the title derived from the executable's file name (the real
// file behind any link), taken once.
const QString& ApplicationTitle();

// The file name without its folder, cut at its first full stop, every character after the first
// in lower case: "/usr/bin/vostrane" gives "vostrane", "/opt/VOSTRANE.AppImage" "Vostrane".
QString TitleFromExecutablePath(const QString& ExecutablePath);
