/*
 * Derives the caption from the running executable's path on the first call and keeps it.
 */
#include "ui/window/ApplicationTitle.h"

#include <QCoreApplication>

const QString& ApplicationTitle() {
    static const QString title = TitleFromExecutablePath(QCoreApplication::applicationFilePath());
    return title;
}

QString TitleFromExecutablePath(const QString& ExecutablePath) {
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole string.
    QString name = ExecutablePath.mid(ExecutablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype stop = name.indexOf(QLatin1Char('.'));
    if (stop >= 0)
        name.truncate(stop);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}
