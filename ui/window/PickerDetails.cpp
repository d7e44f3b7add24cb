#include "ui/window/PickerDetails.h"

#include <QEvent>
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

namespace {

// Gives the name column what the other columns leave of the view, never less than its header
// needs, each time the view's size changes: every header then shows without scrolling.
class NameColumnFillsTheView final : public QObject {
public:
    explicit NameColumnFillsTheView(QTreeView& Details) : QObject(&Details), m_details(Details) {
        Details.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Resize)
            Fit();
        return false;
    }

private:
    void Fit() {
        QHeaderView* header = m_details.header();
        int others = 0;
        for (int column = 1; column < header->count(); ++column)
            others += header->sectionSize(column);
        const int room = m_details.viewport()->width() - others;
        header->resizeSection(0, std::max(header->sectionSizeHint(0), room));
    }

    QTreeView& m_details;
};

} // namespace

void WidenColumnsForTheirHeaders(QFileDialog& Picker) {
    auto* details = Picker.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr)
        return;
    QHeaderView* header = details->header();
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(
            column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    new NameColumnFillsTheView(*details);
}
