// The real picker and boxes, answered from a timer as a user would.
#include "tests/support/FormHarness.h"
#include "tests/support/TempFolder.h"
#include "ui/window/QtInFrench.h"
#include "ui/window/UserDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

// Polls for the next modal window and hands it to Answer once.
void AnswerNextModal(std::function<void(QWidget*)> Answer) {
    // The timer lives on the heap because this function returns before the window exists. The
    // caller arms it, then makes the call that blocks, and the ticks come from the event loop that
    // call runs. Whatever Answer captures by reference must therefore outlive the blocking call.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, Answer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before Answer runs, so that events handled while it answers cannot bring a
            // second tick for the same window.
            poll->stop();
            // Not a plain delete: this code runs inside the timer's own signal, and deleting the
            // timer now would destroy the lambda and the Answer it holds just before the call
            // below.
            poll->deleteLater();
            Answer(modal);
        }
    });
    // Every 10 ms until a modal window appears, so each call must be followed by something that
    // opens one.
    poll->start(10);
}

TEST(RealDialogs, PickerReturnsTheConfirmedFolderInFileSystemBytes) {
    TempFolder folder;
    const std::string chosen = folder / "Été 2025";
    ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
    QtDialogs dialogs;
    // Starts false and is checked after the picker has closed, so the test also fails if the
    // callback never got as far as the file mode.
    bool wasDirectoryPicker = false;
    AnswerNextModal([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        wasDirectoryPicker = picker->fileMode() == QFileDialog::Directory;
        picker->setDirectory(QString::fromStdString(chosen));
        // QFileDialog makes accept() protected while QDialog has it public, hence the cast. The
        // call is virtual and still runs the file dialog's own version, which takes the folder
        // shown when no name is typed.
        static_cast<QDialog*>(picker)->accept(); // as the dialog's own button does
    });
    EXPECT_EQ(dialogs.PickFolder(nullptr), chosen);
    EXPECT_TRUE(wasDirectoryPicker);

    AnswerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs.PickFolder(nullptr), std::nullopt);
}

TEST(RealDialogs, PickerColumnsAreWideEnoughForTheirFrenchHeaders) {
    // Made before the picker opens, so that the headers measured below are the French ones.
    const QtInFrench french;
    QtDialogs dialogs;
    QStringList headers;
    AnswerNextModal([&](QWidget* modal) {
        // "treeView" is the object name Qt gives the detailed list inside its own dialog. A native
        // picker of the platform has no such child.
        const auto* details = modal->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        const QHeaderView* header = details->header();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin);
        // Every header shows without scrolling.
        EXPECT_LE(header->length(), details->viewport()->width());
        for (int column = 0; column < header->count(); ++column) {
            const QString text = details->model()->headerData(column, Qt::Horizontal).toString();
            headers << text;
            // A column needs its text plus the style's margin on both sides: a text of 120 pixels
            // with a margin of 4 asks for at least 128.
            EXPECT_GE(header->sectionSize(column),
                      header->fontMetrics().horizontalAdvance(text) + 2 * margin)
                << text.toStdString();
        }
        qobject_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ(dialogs.PickFolder(nullptr), std::nullopt);
    // Guards the width checks above: without the French texts, the shorter English headers could
    // pass them and prove nothing.
    EXPECT_TRUE(headers.contains(QStringLiteral("Dernière modification")))
        << headers.join(',').toStdString();
}

// What Qt's own file dialog recorded as its last folder, in its file under the (temporary)
// configuration folder; a null text leaves nothing recorded.
void RecordQtDialogLastFolder(const QString& Url) {
    QSettings qtDialogs(QSettings::UserScope, QStringLiteral("QtProject"));
    // Null is not the same as empty here: QString() removes the key, while an empty but non-null
    // text would be recorded as a value.
    if (Url.isNull())
        qtDialogs.remove(QStringLiteral("FileDialog/lastVisited"));
    else
        qtDialogs.setValue(QStringLiteral("FileDialog/lastVisited"), Url);
    // Writes the change out now, before the picker that comes next looks for it.
    qtDialogs.sync();
}

// Opens the real picker, notes the folder it shows first and its title, and cancels it.
struct PickerStart {
    QString folder, title;
};
// The callback fills the result while PickFolder blocks, so it is complete when PickFolder
// returns. If the window is not a file dialog, both texts stay null and the caller's comparisons
// fail.
PickerStart OpenAndCancelPicker(QtDialogs& Dialogs) {
    PickerStart start;
    AnswerNextModal([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        start = {picker->directory().absolutePath(), picker->windowTitle()};
        picker->reject();
    });
    EXPECT_EQ(Dialogs.PickFolder(nullptr), std::nullopt);
    return start;
}

TEST(RealDialogs, PickerStartsAtQtsLastFolderOrAtHomeWhenThatIsGone) {
    TempFolder folder;
    const QString home = QDir::homePath();
    // Characters that mean something in a URL: '#' and '?' must not cut the path short, and the
    // literal "%20" must not come back as a space.
    const std::string odd = folder / "Été #1 ?%20 100%";
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    const std::string file = folder.Write("un fichier", "x");
    const auto url = [](const std::string& Path) {
        // Escapes the path as a URL needs: the "%20" in the folder's name is recorded as "%2520",
        // which decodes to "%20" again.
        return QUrl::fromLocalFile(QString::fromStdString(Path)).toString();
    };
    const struct Case {
        QString recorded;
        QString start;
    } cases[] = {
        {QString(), home}, // no Qt dialog ever closed
        {url(odd), QString::fromStdString(odd)},
        {url(folder / "parti"), home},
        {url(file), home},
        {QStringLiteral("sftp://serveur/srv/images"), home}, // another program's remote folder
        {QStringLiteral("file:"), home},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        // Recorded anew for each case just before the picker opens, so no case depends on what the
        // previous picker left.
        RecordQtDialogLastFolder(c.recorded);
        EXPECT_EQ(OpenAndCancelPicker(dialogs).folder, c.start) << c.recorded.toStdString();
    }
}

TEST(RealDialogs, PickerStartsAtAFolderRememberedAsIfPicked) {
    TempFolder folder;
    const std::string dropped = folder / "Été #1 ?%20 100%";
    ASSERT_EQ(mkdir(dropped.c_str(), 0755), 0);
    // With nothing recorded the picker would open at home, so a start in the dropped folder can
    // come only from RememberFolder.
    RecordQtDialogLastFolder(QString());
    QtDialogs dialogs;
    dialogs.RememberFolder(dropped);
    EXPECT_EQ(OpenAndCancelPicker(dialogs).folder, QString::fromStdString(dropped));
}

TEST(RealDialogs, NextPickerStartsAtTheFolderChosenEvenWhenNamedFromItsParent) {
    TempFolder folder;
    const std::string chosen = folder / "Été 2025";
    ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
    RecordQtDialogLastFolder(QString());
    QtDialogs dialogs;
    AnswerNextModal([&](QWidget* modal) {
        auto* picker = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(picker, nullptr);
        picker->setDirectory(QString::fromStdString(folder.Path()));
        // Named in the parent, as a user types it: Qt's dialog keeps the parent as its last.
        auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // A name relative to the folder shown: accepted, it gives the parent's path followed by
        // "Été 2025", though the picker never entered that folder.
        name->setText(QStringLiteral("Été 2025"));
        static_cast<QDialog*>(picker)->accept();
    });
    // Fatal on failure, since the starts checked below mean nothing unless this folder was picked.
    ASSERT_EQ(dialogs.PickFolder(nullptr), chosen);

    // Twice: a cancelled picker leaves the start where it was.
    const PickerStart first = OpenAndCancelPicker(dialogs);
    const PickerStart second = OpenAndCancelPicker(dialogs);
    EXPECT_EQ(first.folder, QString::fromStdString(chosen));
    EXPECT_EQ(second.folder, QString::fromStdString(chosen));
    // The title is the one Qt's dialog gives itself in directory mode.
    QFileDialog bare;
    bare.setFileMode(QFileDialog::Directory);
    EXPECT_EQ(first.title, bare.windowTitle());
}

TEST(RealDialogs, BoxesCarryTheTitleTheTextAndOneOkButton) {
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
        // Neither case expects Question, nor the AutoText and zero buttons set beside it, so
        // values the callback failed to fill in cannot pass.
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
        // Text that looks like HTML: under Qt's automatic format the tags would turn into bold
        // type, while as plain text they show as written.
        c.show(QStringLiteral("<b>Terminé !</b>"));
        // Only compared with null: the box has been dismissed by now, and its properties were
        // copied while it was open.
        EXPECT_NE(seen, nullptr);
        // The program's name, whatever its executable is called.
        EXPECT_EQ(title, QStringLiteral("Vostrane"));
        EXPECT_EQ(text, QStringLiteral("<b>Terminé !</b>"));
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(buttons, 1);
        EXPECT_EQ(icon, c.icon);
    }
}

TEST(RealDialogs, RemovalBeforeAnyScanShowsTheRealRefusal) {
    MainWindow form;
    form.show();
    QString text;
    bool formBlocked = false;
    // Armed before the click, because the click does not return until the box it opens is closed.
    AnswerNextModal([&](QWidget* modal) {
        text = qobject_cast<QMessageBox*>(modal)->text();
        formBlocked = QApplication::activeModalWidget() != &form;
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(form.RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(text, QStringLiteral("Erreur ! Veuillez sélectionner un répertoire d'abord !"));
    EXPECT_TRUE(formBlocked);
    // The refusal leaves the form usable: the button can be pressed again once a folder is chosen.
    EXPECT_TRUE(form.RemoveButton()->isEnabled());
}

} // namespace
