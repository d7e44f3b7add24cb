#include "ui/window/PickerDetails.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

namespace {
// QFileSystemModel's columns.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;
} // namespace

QVariant PickerDetails::data(const QModelIndex& Index, int Role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    const int column = Index.column();
    if (Role != Qt::DisplayRole || !files || (column != kSizeColumn && column != kDateColumn))
        return QIdentityProxyModel::data(Index, Role);
    const QModelIndex file = mapToSource(Index);
    const QLocale locale;
    if (column == kDateColumn)
        return locale.toString(files->lastModified(file), QLocale::ShortFormat);
    // A folder's size is left blank, as Qt leaves it.
    return files->isDir(file) ? QString() : locale.formattedDataSize(files->size(file));
}

void WidenColumnsForTheirHeaders(QFileDialog& Picker) {
    const auto* details = Picker.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr)
        return;
    QHeaderView* header = details->header();
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(
            column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
}
