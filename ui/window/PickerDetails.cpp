/*
 * Writes the size and date columns afresh from the file model's raw values, in the default
 * QLocale, and leaves other columns and roles to the base class.
 */
#include "ui/window/PickerDetails.h"

#include <QFileSystemModel>
#include <QLocale>

namespace {
// QFileSystemModel's columns.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;
} // namespace

QVariant PickerDetails::data(const QModelIndex& Index, int Role) const {
    // Null when the source is unset or another kind of model; the base class then answers.
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    const int column = Index.column();
    if (Role != Qt::DisplayRole || !files || (column != kSizeColumn && column != kDateColumn))
        return QIdentityProxyModel::data(Index, Role);
    // The file model understands only its own indexes, not the proxy's.
    const QModelIndex file = mapToSource(Index);
    const QLocale locale;
    if (column == kDateColumn)
        return locale.toString(files->lastModified(file), QLocale::ShortFormat);
    // A folder's size is left blank, as Qt leaves it.
    return files->isDir(file) ? QString() : locale.formattedDataSize(files->size(file));
}
