// Folders dragged from a file manager and dropped on the window, delivered as Qt delivers a drag
// from another program: to the window's native window, which hands it to the widget under it.
#include "tests/support/FormHarness.h"
#include "tests/support/TempFolder.h"
#include "ui/textpane/TextPane.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// The three actions together leave the choice to the window; a test that narrows them passes its
// own set.
constexpr Qt::DropActions kFileManagerOffers = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// What a file manager puts in a drag: the URLs, percent-encoded, each line ended by CR LF.
QByteArray UriList(const std::vector<std::string>& Paths) {
    // Encoding matters for the names used here: a space becomes %20 and "é" becomes %C3%A9, so the
    // window has to decode them to find the folder.
    QByteArray list;
    for (const std::string& path : Paths)
        list += QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded() + "\r\n";
    return list;
}

// The caller owns the data and must keep it alive while the events are sent, since a drag event
// holds only a pointer to it.
std::unique_ptr<QMimeData> Dragged(const QByteArray& UriLines) {
    auto dragged = std::make_unique<QMimeData>();
    dragged->setData(QStringLiteral("text/uri-list"), UriLines);
    return dragged;
}

// Drags over the log: whether the window would take the drop.
bool DragEnterAccepted(MainWindow& Window, const QMimeData& Data, Qt::DropActions Offered) {
    QDragEnterEvent enter(Window.LogPane()->geometry().center(), Offered, &Data, Qt::LeftButton,
                          Qt::NoModifier);
    // windowHandle() is null until the window has a native window, so the window must have been
    // shown first; ShownWindow sees to that.
    QCoreApplication::sendEvent(Window.windowHandle(), &enter);
    return enter.isAccepted();
}

// Drags over the log and drops there; true when the window took the drop, as a copy.
bool DragAndDrop(MainWindow& Window, const QMimeData& Data,
                 Qt::DropActions Offered = kFileManagerOffers) {
    if (!DragEnterAccepted(Window, Data, Offered)) {
        // A drag that was refused ends by leaving, not by a drop, so Qt is not left with a drag
        // still under way.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(Window.windowHandle(), &leave);
        return false;
    }
    QDropEvent drop(Window.LogPane()->geometry().center(), Offered, &Data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(Window.windowHandle(), &drop);
    // The scan starts once the drop is answered.
    QCoreApplication::processEvents();
    // Without this wait the caller would look at the results of a scan still running.
    WaitForPassEnd(Window);
    // The action counts as much as the acceptance: an answer of "move" would tell the file manager
    // that it may delete the folder it gave.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// A harness whose window is on screen. Events are processed once after show() so that what showing
// has queued is handled before a drag is sent.
struct ShownWindow {
    ShownWindow() {
        harness.Window.show();
        QCoreApplication::processEvents();
    }
    FormHarness harness;
};

TEST(Drop, AFolderDroppedIsScannedAsIfThePickerHadGivenIt) {
    TempFolder root;
    // The spaces and the accents make the name differ from its encoded form, so a path taken from
    // the URL without decoding would not be found.
    const std::string folder = root / "Photos été 2024";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    root.Write("Photos été 2024/A", "same");
    root.Write("Photos été 2024/B", "same");
    root.Write("Photos été 2024/C", "other");
    ShownWindow picked;
    // This scan, started without a drag, is the reference for the lines, names and digests of both
    // drops below.
    picked.harness.Scan(folder);

    // With or without the slash a file manager may add to a folder's URL.
    for (const std::string& dropped : {folder, folder + "/"}) {
        // A new window for each form of the path, so the second drop cannot pass on what the first
        // one left.
        ShownWindow shown;
        FormHarness& harness = shown.harness;
        ASSERT_TRUE(DragAndDrop(harness.Window, *Dragged(UriList({dropped})))) << dropped;
        // The slash is gone in both rounds: the folder chosen, and the one remembered below, are
        // spelled without it.
        EXPECT_EQ(harness.Window.ChosenFolder(), folder);
        EXPECT_EQ(harness.Dialogs.Remembered, std::vector<std::string>{folder});
        EXPECT_EQ(harness.Dialogs.PickerShown, 0);
        EXPECT_EQ(harness.Lines(), picked.harness.Lines());
        EXPECT_EQ(harness.Names(), picked.harness.Names());
        EXPECT_EQ(harness.Digests(), picked.harness.Digests());
        EXPECT_TRUE(harness.Window.ScanButton()->isEnabled());
        EXPECT_TRUE(harness.Window.RemoveButton()->isEnabled());
        EXPECT_TRUE(harness.Dialogs.Errors.isEmpty());
        EXPECT_TRUE(harness.Dialogs.Information.isEmpty());
    }
}

TEST(Drop, WhatIsNotOneLocalFolderIsRefusedAndNothingIsScanned) {
    TempFolder root;
    const std::string folder = root / "Photos";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string other = root / "Autres";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    const std::string file = root.Write("Photos/photo.jpg", "x");
    // Each case departs from an acceptable drag in one respect: what the URLs lead to, how many
    // there are, or the action offered. The last case drags a good folder but offers no copy, so
    // the offer alone must cause the refusal.
    const struct Case {
        const char* what;
        QByteArray uriList;
        Qt::DropActions offered;
    } cases[] = {
        {"a file", UriList({file}), kFileManagerOffers},
        {"two folders", UriList({folder, other}), kFileManagerOffers},
        {"a folder and a file", UriList({folder, file}), kFileManagerOffers},
        {"a folder gone", UriList({root / "parti"}), kFileManagerOffers},
        {"a remote folder", "sftp://serveur/srv/images\r\n", kFileManagerOffers},
        {"a web page", "https://exemple.org/images/\r\n", kFileManagerOffers},
        {"no URL", "", kFileManagerOffers},
        {"a folder offered only to be moved", UriList({folder}), Qt::MoveAction},
    };
    for (const Case& c : cases) {
        ShownWindow shown;
        FormHarness& harness = shown.harness;
        // A known line in the log shows afterwards that the refused drop wrote nothing there and
        // did not clear it.
        harness.Window.LogPane()->setPlainText(QStringLiteral("rien"));
        EXPECT_FALSE(DragAndDrop(harness.Window, *Dragged(c.uriList), c.offered)) << c.what;
        EXPECT_TRUE(harness.Window.ChosenFolder().empty()) << c.what;
        // A null LastScan means that no scan has been made at all, which an unchanged log alone
        // would not prove.
        EXPECT_EQ(harness.Window.LastScan(), nullptr) << c.what;
        EXPECT_TRUE(harness.Dialogs.Remembered.empty()) << c.what;
        EXPECT_EQ(harness.Lines(), QStringList{QStringLiteral("rien")}) << c.what;
    }
    // Text without URLs, as an editor drags it.
    ShownWindow shown;
    // The text is the path of a folder that exists, so only the missing URL list can be the reason
    // to refuse it.
    QMimeData text;
    text.setText(QString::fromStdString(folder));
    EXPECT_FALSE(DragAndDrop(shown.harness.Window, text));
    EXPECT_TRUE(shown.harness.Window.ChosenFolder().empty());
}

TEST(Drop, AFolderDroppedWhileAPassRunsIsRefused) {
    TempFolder root;
    const std::string first = root / "Premier";
    const std::string second = root / "Second";
    ASSERT_EQ(mkdir(first.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(second.c_str(), 0755), 0);
    root.Write("Premier/a", "1");
    ShownWindow shown;
    FormHarness& harness = shown.harness;
    // Starts as false, so the test also fails if the hook below is never run.
    bool refused = false;
    // The hook runs while the listing of the first folder is under way, which places the drag in
    // the middle of a pass without relying on timing. It sends only the enter and the leave: a
    // refused drag has no drop.
    harness.Listing.AtEachEntry = [&] {
        const auto dragged = Dragged(UriList({second}));
        refused = !DragEnterAccepted(harness.Window, *dragged, kFileManagerOffers);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(harness.Window.windowHandle(), &leave);
    };
    harness.Scan(first);
    EXPECT_TRUE(refused);
    EXPECT_EQ(harness.Window.ChosenFolder(), first);
    // The folder of harness.Scan is not remembered, so an entry here could only come from the
    // drag. In the first test, a drop that was taken did leave one.
    EXPECT_TRUE(harness.Dialogs.Remembered.empty());
    EXPECT_EQ(harness.Names(), std::vector<std::string>{"a"});
}

} // namespace
