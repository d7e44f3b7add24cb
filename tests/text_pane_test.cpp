/*
 * Drives the text pane as a user would, with keys, mouse, clipboard, input method, screen reader
 * and context menu, over a report too long to be written out. Events go to the widget, and the
 * tests then read back its caret, anchor and document. The fixture gives each test its own pane
 * with the caret at column 3 of a known line in the middle, while the report behind the panes is
 * shared and const, so edits stay in one pane's document. The last test uses a separate pane on a
 * growing log to check when the view keeps to the end.
 */
#include "tests/support/MadeScan.h"
#include "tests/support/QtPrinters.h"
#include "ui/lines/DigestReport.h"
#include "ui/lines/ShownNames.h"
#include "ui/textpane/TextPane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLibraryInfo>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int64_t kLines = 100030000;
constexpr int64_t kMiddle = 50000000; // "Fichier : f15004", in the block of entry 4998

// Built once: 10,000 identical files give a report of 100,030,000 lines that no test stores.
std::shared_ptr<const DigestReport> HugeReport() {
    static const std::shared_ptr<const DigestReport> report = [] {
        std::vector<std::pair<std::string, std::string>> empty;
        for (int i = 0; i < 10000; ++i)
            empty.emplace_back("f" + std::to_string(10000 + i), "");
        return std::make_shared<DigestReport>(std::make_shared<ShownNames>(MadeScan(empty)));
    }();
    return report;
}

class TextPaneTest : public ::testing::Test {
protected:
    TextPaneTest() {
        view.resize(500, 300);
        // follow only names the source; refresh must come next for its lines to be in the document
        // before the selection is set.
        view.follow(HugeReport());
        view.refresh();
        view.show();
        // Also brings the middle line into view, which the mouse test needs in order to click on
        // it.
        view.setSelection({kMiddle, 3}, {kMiddle, 3});
        // Connected last, so only what a test does is counted. The fixture owns both the pane and
        // the counter, so the captured pointer lasts as long as the connection is used.
        QObject::connect(&view, &TextPane::selectionTooLargeToCopy, [this] { ++refusals; });
    }
    void Key(int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, static_cast<Qt::Key>(KeyCode), Modifiers);
    }
    // The platform's keys for a command.
    void Press(QKeySequence::StandardKey Command) {
        // Some commands have other keys on other platforms, such as Redo. The platform must bind
        // the command, since an empty sequence has no element 0.
        const QKeyCombination keys = QKeySequence(Command)[0];
        QTest::keyClick(&view, keys.key(), keys.keyboardModifiers());
    }
    void Type(const QString& Text) { QTest::keyClicks(&view, Text); }
    // The middle of column Column of the line shown at Row, in viewport coordinates.
    QPoint At(int Row, int Column) const {
        // x is the pane's margin of 4 plus the width of the text before Column, so a click lands
        // on the boundary where the caret should go; y is half a line down the row. This holds
        // only while the pane is not scrolled sideways.
        const QFontMetrics metrics = view.fontMetrics();
        const QString line = view.document().Line(view.firstVisibleLine() + Row);
        return {4 + metrics.horizontalAdvance(line.left(Column)),
                4 + Row * metrics.lineSpacing() + metrics.lineSpacing() / 2};
    }
    QString Line(int64_t Index) const { return view.document().Line(Index); }

    TextPane view;
    int refusals = 0; // copies refused as too large
};

TEST_F(TextPaneTest, KeysMoveTheCaretAndShiftExtendsTheSelection) {
    // Page Up and Page Down are expected to move by exactly this many lines, so the table depends
    // on the pane's size and font and not on a fixed number.
    const int page = view.linesPerPage();
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        TextPosition anchor, caret;
    } cases[] = {
        {"right", Qt::Key_Right, Qt::NoModifier, {kMiddle, 4}, {kMiddle, 4}},
        {"left", Qt::Key_Left, Qt::NoModifier, {kMiddle, 2}, {kMiddle, 2}},
        {"down", Qt::Key_Down, Qt::NoModifier, {kMiddle + 1, 3}, {kMiddle + 1, 3}},
        {"up", Qt::Key_Up, Qt::NoModifier, {kMiddle - 1, 3}, {kMiddle - 1, 3}},
        {"home", Qt::Key_Home, Qt::NoModifier, {kMiddle, 0}, {kMiddle, 0}},
        {"end", Qt::Key_End, Qt::NoModifier, {kMiddle, 16}, {kMiddle, 16}},
        {"ctrl+home", Qt::Key_Home, Qt::ControlModifier, {0, 0}, {0, 0}},
        {"ctrl+end", Qt::Key_End, Qt::ControlModifier, {kLines - 1, 0}, {kLines - 1, 0}},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, {kMiddle + page, 3}, {kMiddle + page, 3}},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, {kMiddle - page, 3}, {kMiddle - page, 3}},
        {"shift+right", Qt::Key_Right, Qt::ShiftModifier, {kMiddle, 3}, {kMiddle, 4}},
        {"shift+down", Qt::Key_Down, Qt::ShiftModifier, {kMiddle, 3}, {kMiddle + 1, 3}},
        {"shift+ctrl+end",
         Qt::Key_End,
         Qt::ShiftModifier | Qt::ControlModifier,
         {kMiddle, 3},
         {kLines - 1, 0}},
    };
    for (const Case& c : cases) {
        // Put back for each row, as the rows are written from the same start and must not depend
        // on their order.
        view.setSelection({kMiddle, 3}, {kMiddle, 3});
        Key(c.key, c.modifiers);
        EXPECT_EQ(view.anchor(), c.anchor) << c.what;
        EXPECT_EQ(view.caret(), c.caret) << c.what;
        // The caret is in view.
        EXPECT_GE(view.caret().Line, view.firstVisibleLine()) << c.what;
        EXPECT_LT(view.caret().Line, view.firstVisibleLine() + page) << c.what;
    }
    // Across line ends: from the end of a line to the start of the next and back.
    view.setSelection({kMiddle, 16}, {kMiddle, 16});
    Key(Qt::Key_Right);
    EXPECT_EQ(view.caret(), (TextPosition{kMiddle + 1, 0}));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view.caret(), (TextPosition{kMiddle, 16}));
    EXPECT_EQ(view.anchor(), (TextPosition{kMiddle + 1, 0}));
}

TEST_F(TextPaneTest, MouseClickShiftClickAndDoubleClick) {
    // Read once and used for all three clicks, so none of them may scroll the view. Rows 2 and 4
    // hold file lines of 16 characters, long enough for columns 5 and 12.
    const int64_t top = view.firstVisibleLine();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, At(2, 5));
    EXPECT_EQ(view.caret(), (TextPosition{top + 2, 5}));
    EXPECT_FALSE(view.hasSelection());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, At(4, 12));
    EXPECT_EQ(view.anchor(), (TextPosition{top + 2, 5}));
    EXPECT_EQ(view.caret(), (TextPosition{top + 4, 12}));

    const int row = static_cast<int>(kMiddle - top);
    ASSERT_EQ(Line(kMiddle), QStringLiteral("Fichier : f15004"));
    // Column 12 lies inside "f15004", which spans columns 10 to 16. The double click must select
    // that word and stop at the space before it.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, At(row, 12));
    EXPECT_EQ(view.anchor(), (TextPosition{kMiddle, 10}));
    EXPECT_EQ(view.caret(), (TextPosition{kMiddle, 16}));
}

TEST_F(TextPaneTest, CopyPutsSmallSelectionsOnTheClipboardAndRefusesHugeOnesSayingSo) {
    // A marker text: if it is still on the clipboard after a copy, the copy wrote nothing.
    QApplication::clipboard()->setText(QStringLiteral("avant"));
    view.setSelection({kMiddle - 1, 10}, {kMiddle + 1, 3});
    Press(QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("f15003\nFichier : f15004\nFic"));
    EXPECT_EQ(refusals, 0);

    QApplication::clipboard()->setText(QStringLiteral("avant"));
    Press(QKeySequence::SelectAll);
    EXPECT_EQ(view.anchor(), (TextPosition{0, 0}));
    EXPECT_EQ(view.caret(), (TextPosition{kLines - 1, 0}));
    // The whole report is about 1.7 billion characters. The refusal must leave the clipboard as it
    // was and raise the signal once.
    Press(QKeySequence::Copy);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("avant"));
    Press(QKeySequence::Cut); // nor cut
    EXPECT_EQ(refusals, 2);
    // A refused cut must not delete either, or the text would be lost without being on the
    // clipboard.
    EXPECT_EQ(view.document().LineCount(), kLines);
}

TEST_F(TextPaneTest, CopyLimitIsInclusive) {
    view.setCopyLimit(21); // "f15003\nFichier : f15004" is 23 characters; 21 is two less
    for (const int extra : {0, 1, 2, 3}) {
        QApplication::clipboard()->setText(QStringLiteral("avant"));
        // The counter adds up over the fixture's life, so it is cleared for each pass, as is the
        // clipboard above.
        refusals = 0;
        view.setSelection({kMiddle - 1, 10 + extra}, {kMiddle, 16});
        view.copy();
        // Moving the start right by `extra` shortens the selection: 0 and 1 leave 23 and 22
        // characters, which are refused; 2 leaves exactly 21, the limit, and is copied; 3 leaves
        // 20.
        const bool fits = 23 - extra <= 21;
        EXPECT_EQ(refusals == 0, fits) << extra;
        EXPECT_EQ(QApplication::clipboard()->text() != QStringLiteral("avant"), fits) << extra;
    }
}

TEST_F(TextPaneTest, TypingEnterBackspaceDeleteAndPasteAcrossLineEnds) {
    // Kept before the edits, because the joins below move this line's text onto the line above.
    const QString next = Line(kMiddle + 1);
    Type(QStringLiteral("ab"));
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Ficabhier : f15004"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Ficab"));
    EXPECT_EQ(Line(kMiddle + 1), QStringLiteral("hier : f15004"));
    EXPECT_EQ(view.caret(), (TextPosition{kMiddle + 1, 0}));
    Key(Qt::Key_Backspace); // joins the two lines again
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Ficabhier : f15004"));
    Key(Qt::Key_End);
    Key(Qt::Key_Delete); // joins the next line
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Ficabhier : f15004") + next);
    EXPECT_EQ(view.document().LineCount(), kLines - 1);

    // The Windows line ending must become one line break: a leftover \r would show up at the end
    // of the first line, and a double break would make the line count one too high.
    QApplication::clipboard()->setText(QStringLiteral("un\r\ndeux"));
    Press(QKeySequence::Paste);
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Ficabhier : f15004un"));
    EXPECT_EQ(Line(kMiddle + 1), QStringLiteral("deux") + next);
    EXPECT_EQ(view.document().LineCount(), kLines);
    // A selection over a line end is replaced by what is typed.
    view.setSelection({kMiddle, 2}, {kMiddle + 1, 1});
    Type(QStringLiteral("Z"));
    EXPECT_EQ(Line(kMiddle), QStringLiteral("FiZeux") + next);
    // Edits on neighbouring lines must merge into one stretch between the untouched lines before
    // and after, or long typing would pile up pieces.
    EXPECT_LE(view.document().PieceCount(), 3u);

    // Undo walks back to the report; redo forward again.
    while (view.document().CanUndo())
        Press(QKeySequence::Undo);
    // The undo loop runs until nothing is left instead of counting, since typed characters can
    // share a step. A single piece again means the document is back to the followed report alone.
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Fichier : f15004"));
    EXPECT_EQ(Line(kMiddle + 1), next);
    EXPECT_EQ(view.document().LineCount(), kLines);
    EXPECT_EQ(view.document().PieceCount(), 1u);
    while (view.document().CanRedo())
        Press(QKeySequence::Redo);
    EXPECT_EQ(Line(kMiddle), QStringLiteral("FiZeux") + next);
}

TEST_F(TextPaneTest, SelectAllDeleteAndUndoNeverBuildTheText) {
    Press(QKeySequence::SelectAll);
    Key(Qt::Key_Delete);
    EXPECT_EQ(view.document().LineCount(), 1);
    EXPECT_EQ(Line(0), QString());
    Press(QKeySequence::Undo);
    EXPECT_EQ(view.document().LineCount(), kLines);
    // One piece after the undo shows that the deleted report came back by reference to its source
    // and not as text.
    EXPECT_EQ(view.document().PieceCount(), 1u);
}

TEST_F(TextPaneTest, AccentsComeThroughTheInputMethodAndAsComposedKeys) {
    // sendEvent delivers at once, so the result can be checked on the next line and the event may
    // live on the stack.
    QInputMethodEvent preedit(QStringLiteral("e"), {});
    QApplication::sendEvent(&view, &preedit);
    EXPECT_EQ(view.preeditText(), QStringLiteral("e"));
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Fichier : f15004")); // shown, not yet written

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(&view, &commit);
    EXPECT_EQ(view.preeditText(), QString());
    // The commit goes in at column 3 and ends the preedit, whose "e" must not stay behind in the
    // line.
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Ficéhier : f15004"));
    // The input method is given the caret's line only, not the whole document, and the cursor
    // position counts within that line.
    EXPECT_EQ(view.inputMethodQuery(Qt::ImSurroundingText).toString(), Line(kMiddle));
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);

    // A dead key followed by a letter arrives as one key event with the composed text.
    QKeyEvent circumflex(QEvent::KeyPress, Qt::Key_Ecircumflex, Qt::NoModifier,
                         QStringLiteral("ê"));
    // The inserted letter must come from the event's text, which already carries the accent.
    QApplication::sendEvent(&view, &circumflex);
    QKeyEvent cedilla(QEvent::KeyPress, Qt::Key_Ccedilla, Qt::NoModifier, QStringLiteral("ç"));
    QApplication::sendEvent(&view, &cedilla);
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Ficéêçhier : f15004"));
}

TEST_F(TextPaneTest, ScreenReadersGetTheTextAroundTheCaret) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    // Offsets here count from the start of the window that the pane exposes, not from the start of
    // the document. The caret is at column 3 of a 16-character line, so that line runs from caret
    // - 3 to caret + 13, with its line break next.
    const int caret = text->cursorPosition();
    EXPECT_EQ(text->text(caret - 3, caret + 13), QStringLiteral("Fichier : f15004"));
    EXPECT_EQ(text->text(caret + 13, caret + 14), QStringLiteral("\n"));
    EXPECT_LT(text->characterCount(), 100000); // a window, not the whole log

    text->setCursorPosition(caret + 1);
    EXPECT_EQ(view.caret(), (TextPosition{kMiddle, 4}));
    // Reuses the offset read before the caret moved, so a move within the line must not shift
    // where the window starts.
    accessible->editableTextInterface()->insertText(caret + 1, QStringLiteral("_"));
    EXPECT_EQ(Line(kMiddle), QStringLiteral("Fich_ier : f15004"));
}

TEST_F(TextPaneTest, ContextMenuHasThePlainEditorEntriesInQtsFrench) {
    QTranslator french;
    // Needs Qt's own French catalogue in its translations folder; without it the test stops here.
    ASSERT_TRUE(french.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // Installed before the menu is made, as the entries take their text at that moment, and
    // removed straight after so that later tests see the untranslated application.
    QApplication::installTranslator(&french);
    view.setSelection({kMiddle, 0}, {kMiddle, 3});
    const std::unique_ptr<QMenu> menu(view.createStandardContextMenu());
    QApplication::removeTranslator(&french);
    QStringList entries;
    // The part after the tab is the shortcut, which varies with the platform, so it is cut off
    // before comparing.
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-")
                                          : action->text().section(QLatin1Char('\t'), 0, 0));
    EXPECT_EQ(entries, (QStringList{"&Annuler", "&Rétablir", "-", "Co&uper", "Cop&ier", "Co&ller",
                                    "Supprimer", "-", "Tout sélectionner"}));
    // Index 6 counts the separator at 2. Triggering the entry deletes the selected "Fic", which
    // shows that the action is connected to the pane.
    menu->actions()[6]->trigger(); // Supprimer
    EXPECT_EQ(Line(kMiddle), QStringLiteral("hier : f15004"));
}

TEST_F(TextPaneTest, FollowsTheEndWhileLinesComeUnlessScrolledAway) {
    TextPane log;
    log.resize(300, 200);
    auto lines = std::make_shared<AppendedLines>();
    log.follow(lines);
    // Appends everything first and refreshes once, so the pane meets the new lines as one batch.
    auto add = [&](int Count) {
        for (int i = 0; i < Count; ++i)
            lines->Append(QStringLiteral("Suppression de x"));
        log.refresh();
    };
    add(1000);
    QScrollBar& bar = *log.verticalScrollBar();
    EXPECT_GT(bar.maximum(), 0);
    EXPECT_EQ(bar.value(), bar.maximum());
    add(10);
    EXPECT_EQ(bar.value(), bar.maximum());
    // Leaving the bottom turns following off: the next lines are still added, giving 1000 + 10 +
    // 10 = 1020, but the view stays at 5 so that a reader is not pulled away.
    bar.setValue(5);
    add(10);
    EXPECT_EQ(bar.value(), 5);
    EXPECT_EQ(log.document().LineCount(), 1020);
}

} // namespace
