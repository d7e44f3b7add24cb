// Qt's own parts of the window, the folder picker and the log's context menu, speak French
// whatever the locale the program starts in: ctest runs this suite under C, en_US.UTF-8 and
// fr_FR.UTF-8. Every text they show is listed, and no word of it may be English: a word of the
// English word list (Debian's wamerican) that the French one (wfrench) lacks.
#include "tests/support/QtPrinters.h"
#include "tests/support/TempFolder.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/QtInFrench.h"
#include "ui/window/UserDialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>

namespace {

std::set<QString> WordList(const char* Path) {
    std::set<QString> words;
    QFile file(QString::fromLatin1(Path));
    if (file.open(QIODevice::ReadOnly))
        while (!file.atEnd())
            words.insert(QString::fromUtf8(file.readLine()).trimmed().toLower());
    return words;
}

// The English words of Texts: runs of letters, mnemonic ampersands aside.
QStringList EnglishWords(const QStringList& Texts) {
    static const std::set<QString> english = WordList("/usr/share/dict/american-english");
    static const std::set<QString> french = WordList("/usr/share/dict/french");
    EXPECT_GT(english.size(), 50000u) << "the word list of package wamerican is missing";
    EXPECT_GT(french.size(), 50000u) << "the word list of package wfrench is missing";
    QStringList found;
    for (const QString& text : Texts) {
        QString word;
        const QString letters = QString(text).remove(QLatin1Char('&')) + QLatin1Char(' ');
        for (const QChar c : letters) {
            if (c.isLetter()) {
                word += c;
                continue;
            }
            const QString lower = word.toLower();
            if (!word.isEmpty() && english.count(lower) && !french.count(lower))
                found << word + QStringLiteral(" (in \"") + text + QStringLiteral("\")");
            word.clear();
        }
    }
    return found;
}

TEST(FrenchTexts, TheWordListsTellAnEnglishWordFromAFrenchOne) {
    EXPECT_EQ(EnglishWords({QStringLiteral("Folder"), QStringLiteral("3 bytes"),
                            QStringLiteral("Dossier"), QStringLiteral("&Type"),
                            QStringLiteral("image PNG"), QStringLiteral("9,23 Kio")}),
              (QStringList{QStringLiteral("Folder (in \"Folder\")"),
                           QStringLiteral("bytes (in \"3 bytes\")")}));
}

// What a person sees of Picker: its title, labels, buttons with their tips, lists, column
// headers, every cell of its views and the entries of its menus; less what names the user's
// own files and folders.
QStringList VisibleTexts(QFileDialog& Picker, const QStringList& UsersOwn) {
    QStringList texts{Picker.windowTitle()};
    for (QWidget* widget : Picker.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&Picker))
            continue;
        texts << widget->toolTip() << widget->accessibleName();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->placeholderText();
        if (auto* list = qobject_cast<QComboBox*>(widget))
            for (int item = 0; item < list->count(); ++item)
                texts << list->itemText(item);
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            for (int section = 0; section < header->count(); ++section)
                texts << header->model()->headerData(section, header->orientation()).toString();
            continue;
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            const QAbstractItemModel& model = *view->model();
            for (int row = 0; row < model.rowCount(view->rootIndex()); ++row)
                for (int column = 0; column < model.columnCount(view->rootIndex()); ++column) {
                    const QModelIndex cell = model.index(row, column, view->rootIndex());
                    texts << cell.data().toString() << cell.data(Qt::ToolTipRole).toString();
                }
        }
    }
    for (QAction* action : Picker.findChildren<QAction*>())
        texts << action->text() << action->toolTip();
    texts.removeAll(QString());
    for (const QString& own : UsersOwn)
        texts.removeAll(own);
    return texts;
}

// True once the picker's file list shows Count entries, each with its type.
bool ListShows(QFileDialog& Picker, int Count) {
    auto* list = Picker.findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    if (!list)
        return false;
    const QAbstractItemModel& model = *list->model();
    if (model.rowCount(list->rootIndex()) != Count)
        return false;
    for (int row = 0; row < Count; ++row)
        if (model.index(row, 2, list->rootIndex()).data().toString().isEmpty())
            return false;
    return true;
}

TEST(FrenchTexts, NoEnglishWordInThePickerNorInTheLogsContextMenu) {
    const QtInFrench french;
    TempFolder folder;
    ASSERT_EQ(mkdir((folder / "Été").c_str(), 0755), 0);
    folder.Write("photo.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(9000, '\0'));
    folder.Write("notes.txt", "quelques mots\n");
    // The folder's own path and names, and those of the user's home in the sidebar.
    QStringList usersOwn = {QStringLiteral("Été"), QStringLiteral("photo.png"),
                            QStringLiteral("notes.txt"), QStringLiteral("/")};
    for (const QString& path : {QString::fromStdString(folder.Path()), QDir::homePath()})
        for (QDir dir(path); !dir.isRoot(); dir.cdUp())
            usersOwn << dir.absolutePath() << dir.dirName();

    QStringList inFolder, inComputer;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        poll->stop();
        poll->deleteLater();
        picker->setDirectory(QString::fromStdString(folder.Path()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ListShows(*picker, 3); }));
        inFolder = VisibleTexts(*picker, usersOwn);
        // The computer's own level, where the root is a drive.
        picker->setDirectory(QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ListShows(*picker, 1); }));
        inComputer = VisibleTexts(*picker, usersOwn);
        picker->reject();
    });
    poll->start(10);
    QtDialogs dialogs;
    dialogs.PickFolder(nullptr);

    // Every column of the list has something to say, in the folder and at the computer's level.
    EXPECT_GE(inFolder.size(), 20) << inFolder.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(inComputer.size(), 20) << inComputer.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(EnglishWords(inFolder), QStringList()) << inFolder.join(" | ").toStdString();
    EXPECT_EQ(EnglishWords(inComputer), QStringList()) << inComputer.join(" | ").toStdString();

    TextPane log;
    log.setPlainText(QStringLiteral("Suppression de b"));
    const std::unique_ptr<QMenu> menu(log.createStandardContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    entries.removeAll(QString());
    EXPECT_EQ(entries.size(), 7);
    EXPECT_EQ(EnglishWords(entries), QStringList()) << entries.join(" | ").toStdString();
}

} // namespace
