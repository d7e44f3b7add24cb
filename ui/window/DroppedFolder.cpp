/*
 * Accepts a drag only when it holds exactly one local URL that names an existing directory.
 */
#include "ui/window/DroppedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

std::optional<std::string> DroppedFolder(const QMimeData& Dragged) {
    const QList<QUrl> urls = Dragged.urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return std::nullopt;
    // cleanPath drops a trailing slash, so "/photos/" and "/photos" give the same folder.
    const QString path = QDir::cleanPath(urls.constFirst().toLocalFile());
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
        return std::nullopt;
    return QFile::encodeName(path).toStdString();
}
