#pragma once

#include <QString>

// The caption of the message boxes, derived once at start-up from the executable's name.
extern QString ApplicationTitle;

// The executable's file name without its folder, cut at its first full stop, every character
// after the first in lower case: "/opt/SCAN.EXE" gives "Scan".
QString TitleFromExecutablePath(const QString& ExecutablePath);
