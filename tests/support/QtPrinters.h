/*
 * Lets GoogleTest show QString and QStringList values as quoted text, finding these overloads by
 * argument-dependent lookup; a list gets one line per string.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}
inline void PrintTo(const QStringList& Lines, std::ostream* Out) {
    *Out << "{\n";
    for (const QString& line : Lines)
        *Out << "  \"" << line.toStdString() << "\"\n";
    *Out << "}";
}
