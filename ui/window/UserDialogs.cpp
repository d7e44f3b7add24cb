#include "ui/window/UserDialogs.h"

#include "ui/lines/UserTexts.h"
#include "ui/window/PickerDetails.h"
#include "ui/window/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSettings>
#include <QSpacerItem>
#include <QUrl>

namespace {

constexpr char kLastVisitedKey[] = "FileDialog/lastVisited";

// Qt's own dialog keeps the folder it showed last in its file (QtProject.conf, FileDialog group,
// written when a dialog closes) but opens at the working directory in Qt 6.4, whatever that file
// says; saveState() would keep it in a file of ours. The picker opens where that folder is, or at
// home when it is gone: the program itself keeps nothing.
QString PickerStartFolder() {
    const QSettings qtDialogs(QSettings::UserScope, QStringLiteral("QtProject"));
    const QUrl lastVisited(qtDialogs.value(kLastVisitedKey).toString());
    const QString folder = lastVisited.isLocalFile() ? lastVisited.toLocalFile() : QString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// A box as narrow as « Terminé ! » leaves its title bar no room for « Vostrane » beside the
// window manager's buttons, which then shows « … »: the box is made wide enough for its title.
void WideEnoughForItsTitle(QMessageBox& Box) {
    auto* grid = qobject_cast<QGridLayout*>(Box.layout());
    if (grid == nullptr)
        return;
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // The title, and room for an icon and three buttons on either side of it.
    const int width = metrics.horizontalAdvance(Box.windowTitle()) + 10 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void UserDialogs::AskForAttention(QWidget* Owner) {
    QApplication::alert(Owner);
}

// Recorded where Qt's dialog records the folder it showed last, as it does when it closes.
void UserDialogs::RememberFolder(const std::string& Folder) {
    QSettings qtDialogs(QSettings::UserScope, QStringLiteral("QtProject"));
    qtDialogs.setValue(kLastVisitedKey,
                       QUrl::fromLocalFile(QFile::decodeName(Folder.c_str())).toString());
}

std::optional<std::string> QtDialogs::PickFolder(QWidget* Owner) {
    // Directory mode and the start folder; the title stays the dialog's own.
    QFileDialog picker(Owner);
    picker.setProxyModel(new PickerDetails(&picker));
    picker.setFileMode(QFileDialog::Directory);
    picker.setDirectory(PickerStartFolder());
    WidenColumnsForTheirHeaders(picker);
    FitInWorkArea(picker);
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = picker.selectedFiles().constFirst();
    // Qt keeps the folder the dialog showed, which is the chosen one's parent when it was picked
    // from the list; the next pick opens at the chosen folder itself.
    picker.setDirectory(chosen);
    return QFile::encodeName(chosen).toStdString();
}

void QtDialogs::ShowInformation(QWidget* Owner, const QString& Text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationNameText(), Text, QMessageBox::Ok, Owner);
    box.setTextFormat(Qt::PlainText); // a file name is never read as markup
    WideEnoughForItsTitle(box);
    box.adjustSize();
    CentreOnWorkArea(box, Owner);
    box.exec();
}

void QtDialogs::ShowError(QWidget* Owner, const QString& Text) {
    QMessageBox box(QMessageBox::Critical, ApplicationNameText(), Text, QMessageBox::Ok, Owner);
    box.setTextFormat(Qt::PlainText);
    WideEnoughForItsTitle(box);
    box.exec();
}
