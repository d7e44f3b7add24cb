#pragma once

#include <QString>

#include <exception>

// The error box's text for an exception: its message, with a full stop added by FullStopAdded.
QString ErrorBoxText(const std::exception_ptr& Error);

// Adds "." when the last character's code is above that of the full stop (U+002E):
// after a letter, a digit, "?", ":", "/", "é"; not after ".", "!", ")", ",", "-", '"' or a space.
QString FullStopAdded(const QString& Message);
