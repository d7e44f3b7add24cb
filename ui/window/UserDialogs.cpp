#include "UserDialogs.h"

#include "ApplicationTitle.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

void UserDialogs::AskForAttention(QWidget* Owner) {
    QApplication::alert(Owner);
}

std::optional<std::string> QtDialogs::PickFolder(QWidget* Owner) {
    // Directory mode alone: the window system chooses the title and the folder shown first.
    QFileDialog picker(Owner);
    picker.setFileMode(QFileDialog::Directory);
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(picker.selectedFiles().constFirst()).toStdString();
}

void QtDialogs::ShowInformation(QWidget* Owner, const QString& Text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, Text, QMessageBox::Ok, Owner);
    box.setTextFormat(Qt::PlainText); // a file name is never read as markup
    box.adjustSize();
    CentreOnWorkArea(box, Owner);
    box.exec();
}

void QtDialogs::ShowError(QWidget* Owner, const QString& Text) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, Text, QMessageBox::Ok, Owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
