// The real picker and boxes, answered from a timer as a user would.
#include "ApplicationTitle.h"
#include "FormHarness.h"
#include "TempFolder.h"
#include "UserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Polls for the next modal window and hands it to Answer once.
void AnswerNextModal(std::function<void(QWidget*)> Answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, Answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            Answer(modal);
        }
    });
    poll->start(10);
}

TEST(RealDialogs, PickerReturnsTheConfirmedFolderInFileSystemBytes) {
    TempFolder folder;
    const std::string chosen = folder / "Été 2025";
    ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
    QtDialogs dialogs;
    bool wasDirectoryPicker = false;
    AnswerNextModal([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        wasDirectoryPicker = picker->fileMode() == QFileDialog::Directory;
        picker->setDirectory(QString::fromStdString(chosen));
        static_cast<QDialog*>(picker)->accept(); // as the dialog's own button does
    });
    EXPECT_EQ(dialogs.PickFolder(nullptr), chosen);
    EXPECT_TRUE(wasDirectoryPicker);

    AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs.PickFolder(nullptr), std::nullopt);
}

TEST(RealDialogs, BoxesCarryTheTitleTheTextAndOneOkButton) {
    ApplicationTitle = QStringLiteral("vostrane");
    QtDialogs dialogs;
    struct Case {
        std::function<void(const QString&)> show;
        QMessageBox::Icon icon;
    } cases[] = {
        {[&](const QString& text) { dialogs.ShowInformation(nullptr, text); }, QMessageBox::NoIcon},
        {[&](const QString& text) { dialogs.ShowError(nullptr, text); }, QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        QMessageBox* seen = nullptr;
        QString title, text;
        int buttons = 0;
        QMessageBox::Icon icon = QMessageBox::Question;
        Qt::TextFormat format = Qt::AutoText;
        AnswerNextModal([&](QWidget* modal) {
            seen = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(seen, nullptr);
            title = seen->windowTitle();
            text = seen->text();
            buttons = seen->buttons().size();
            icon = seen->icon();
            format = seen->textFormat();
            QTest::keyClick(seen, Qt::Key_Escape); // Escape dismisses the box like OK
        });
        c.show(QStringLiteral("<b>Terminé !</b>"));
        EXPECT_NE(seen, nullptr);
        EXPECT_EQ(title, QStringLiteral("vostrane"));
        EXPECT_EQ(text, QStringLiteral("<b>Terminé !</b>"));
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(buttons, 1);
        EXPECT_EQ(icon, c.icon);
    }
}

TEST(RealDialogs, RemovalBeforeAnyScanShowsTheRealRefusal) {
    ApplicationTitle = QStringLiteral("vostrane");
    MainWindow form;
    form.show();
    QString text;
    bool formBlocked = false;
    AnswerNextModal([&](QWidget* modal) {
        text = qobject_cast<QMessageBox*>(modal)->text();
        formBlocked = QApplication::activeModalWidget() != &form;
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(text, QStringLiteral("Erreur ! Veuillez sélectionner un répertoire d'abord !"));
    EXPECT_TRUE(formBlocked);
    EXPECT_TRUE(form.RemoveButton()->isEnabled());
}

} // namespace
