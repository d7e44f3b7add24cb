// The text pane's keyboard, input method and context menu.
#include "ui/textpane/TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace {

// Marks count so that a letter followed by a combining accent stays in one word.
bool IsWordCharacter(QChar C) {
    return C.isLetterOrNumber() || C == QLatin1Char('_') || C.isMark();
}

// The caret never stops inside a surrogate pair.
int PreviousColumn(const QString& Line, int Column) {
    // Column must be at least 1. In a line of "a" and one surrogate pair, 3 goes to 1, not 2. The
    // test for 2 comes first so that Column - 2 is a valid index.
    return Column >= 2 && Line.at(Column - 1).isLowSurrogate() &&
                   Line.at(Column - 2).isHighSurrogate()
               ? Column - 2
               : Column - 1;
}

int NextColumn(const QString& Line, int Column) {
    // Column must be below the line's length. In the same line, 1 goes to 3.
    return Column + 1 < Line.size() && Line.at(Column).isHighSurrogate() &&
                   Line.at(Column + 1).isLowSurrogate()
               ? Column + 2
               : Column + 1;
}

} // namespace

// Only computes a position; the callers set the caret. A move that has nowhere to go returns From
// unchanged, which HandleEditKey relies on.
TextPosition TextPane::Moved(TextPosition From, Move How) const {
    const int64_t lastLine = m_document.LineCount() - 1;
    const QString line = m_document.Line(From.Line);
    switch (How) {
    case Move::Left:
        // At column 0 the line end before it is crossed, to the end of the previous line.
        if (From.Column > 0)
            return {From.Line, PreviousColumn(line, From.Column)};
        return From.Line > 0 ? TextPosition{From.Line - 1, m_document.LineLength(From.Line - 1)}
                             : From;
    case Move::Right:
        if (From.Column < line.size())
            return {From.Line, NextColumn(line, From.Column)};
        return From.Line < lastLine ? TextPosition{From.Line + 1, 0} : From;
    // Skips back over what is not a word, then over the word, to its start: in "one, two", column
    // 5 goes over ", " to 3 and then to 0. It stays within the line unless it starts at column 0.
    case Move::WordLeft: {
        if (From.Column == 0)
            return Moved(From, Move::Left);
        int column = From.Column;
        while (column > 0 && !IsWordCharacter(line.at(column - 1)))
            --column;
        while (column > 0 && IsWordCharacter(line.at(column - 1)))
            --column;
        return {From.Line, column};
    }
    // Skips the rest of the word, then the gap, to the start of the next: in "one, two", column 0
    // goes to 3 and then to 5. Without a next word it stops at the line's end.
    case Move::WordRight: {
        if (From.Column == line.size())
            return Moved(From, Move::Right);
        int column = From.Column;
        while (column < line.size() && IsWordCharacter(line.at(column)))
            ++column;
        while (column < line.size() && !IsWordCharacter(line.at(column)))
            ++column;
        return {From.Line, column};
    }
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const int64_t step = How == Move::Up || How == Move::Down ? 1 : linesPerPage();
        const int64_t target = std::clamp<int64_t>(
            How == Move::Up || How == Move::PageUp ? From.Line - step : From.Line + step, 0,
            lastLine);
        return {target, std::min(From.Column, m_document.LineLength(target))};
    }
    case Move::Home:
        return {From.Line, 0};
    case Move::End:
        return {From.Line, static_cast<int>(line.size())};
    case Move::Start:
        return {};
    case Move::Finish:
        return m_document.End();
    }
    return From;
}

void TextPane::SelectWordAt(TextPosition Position) {
    const QString line = m_document.Line(Position.Line);
    int start = Position.Column, end = Position.Column;
    // Grows both ways from the position, so a point just behind the last letter still takes the
    // word: in "one, two", columns 1 and 3 both select "one".
    while (start > 0 && IsWordCharacter(line.at(start - 1)))
        --start;
    while (end < line.size() && IsWordCharacter(line.at(end)))
        ++end;
    // Column 4 of "one, two" has no word character on either side and selects the space, 4 to 5.
    // At the end of the line nothing is left to take and the selection is empty.
    if (start == end) // not on a word: the character under the pointer
        end = std::min<int>(end + 1, line.size());
    setSelection({Position.Line, start}, {Position.Line, end});
}

bool TextPane::HandleCommandKey(QKeyEvent* Event) {
    const struct {
        QKeySequence::StandardKey key;
        void (TextPane::*command)();
    } commands[] = {
        {QKeySequence::SelectAll, &TextPane::selectAll},
        {QKeySequence::Copy, &TextPane::copy},
        {QKeySequence::Cut, &TextPane::cut},
        {QKeySequence::Paste, &TextPane::paste},
        {QKeySequence::Undo, &TextPane::undo},
        {QKeySequence::Redo, &TextPane::redo},
    };
    for (const auto& command : commands) {
        // Matching standard keys follows the platform's own bindings. The key counts as handled
        // even when the command finds nothing to do, such as a copy without a selection.
        if (Event->matches(command.key)) {
            (this->*command.command)();
            return true;
        }
    }
    return false;
}

bool TextPane::HandleMoveKey(QKeyEvent* Event) {
    const struct {
        QKeySequence::StandardKey move, select;
        Move how;
    } moves[] = {
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::Left},
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::Right},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::WordLeft},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::WordRight},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::Up},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::Down},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::Home},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::End},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PageUp},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::PageDown},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::Start},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::Finish},
    };
    for (const auto& move : moves) {
        // The selecting form is tested first, and decides below whether the anchor stays or
        // follows the caret.
        const bool select = Event->matches(move.select);
        if (!select && !Event->matches(move.move))
            continue;
        const TextPosition caret = Moved(m_caret, move.how);
        // A page key moves the view by a page as well, as the caret does.
        if (move.how == Move::PageUp || move.how == Move::PageDown) {
            QScrollBar& bar = *verticalScrollBar();
            bar.setValue(bar.value() + static_cast<int>(caret.Line - m_caret.Line));
        }
        setSelection(select ? m_anchor : caret, caret);
        return true;
    }
    return false;
}

bool TextPane::HandleEditKey(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Backspace || Event->matches(QKeySequence::Delete)) {
        // A selection is deleted alone, without the character next to it.
        if (hasSelection()) {
            DeleteSelection();
        } else {
            const Move side = Event->key() == Qt::Key_Backspace ? Move::Left : Move::Right;
            // Deletes what the caret would pass over: a whole surrogate pair, or a line end at the
            // edge of a line.
            const TextPosition other = Moved(m_caret, side);
            // At the very start or end of the text there is nothing to delete, and no edit is
            // made. The key still counts as handled.
            if (other != m_caret)
                replaceText(std::min(other, m_caret), std::max(other, m_caret), QString());
        }
        return true;
    }
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        replaceText(selectionStart(), selectionEnd(), QStringLiteral("\n"));
        return true;
    }
    const QString text = Event->text();
    const bool control = (Event->modifiers() & Qt::ControlModifier) &&
                         !(Event->modifiers() & Qt::AltModifier); // AltGr types text
    // Keys such as Escape carry a control character as their text, which must not be inserted.
    if (text.isEmpty() || control || !text.at(0).isPrint())
        return false;
    // Typing lets the document merge successive characters into one undo step.
    replaceText(selectionStart(), selectionEnd(), text, /*Typing=*/true);
    return true;
}

void TextPane::keyPressEvent(QKeyEvent* Event) {
    // The first handler to take the key ends the chain. Shortcuts and moves come before text, and
    // what none takes goes to the base class.
    if (HandleCommandKey(Event) || HandleMoveKey(Event) || HandleEditKey(Event))
        Event->accept();
    else
        QAbstractScrollArea::keyPressEvent(Event);
}

void TextPane::inputMethodEvent(QInputMethodEvent* Event) {
    TextPosition from = selectionStart(), to = selectionEnd();
    // The replacement start is relative to the caret and may be negative: at column 5, start -2
    // and length 2 replace columns 3 to 5. The range is kept within the caret's line, and a
    // selection takes precedence over it.
    if (!hasSelection() && Event->replacementLength() > 0) {
        const int length = m_document.LineLength(m_caret.Line);
        from.Column = std::clamp(m_caret.Column + Event->replacementStart(), 0, length);
        to.Column = std::clamp(from.Column + Event->replacementLength(), 0, length);
    }
    // Set before either branch, since both end in AfterCaretMove, which scrolls to the end of the
    // preedit.
    m_preedit = Event->preeditString();
    // The document is edited only when there is text to commit or a range to replace; otherwise
    // just the preedit has changed and a repaint is enough.
    if (!Event->commitString().isEmpty() || from != to)
        replaceText(from, to, Event->commitString(), /*Typing=*/true);
    else
        AfterCaretMove();
    Event->accept();
}

// The caret's line serves as the surrounding text, so the cursor and anchor positions are columns
// in that line.
QVariant TextPane::inputMethodQuery(Qt::InputMethodQuery Query) const {
    switch (Query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The caret stands behind the preedit. characterRect is relative to the viewport, while
        // the answer is relative to the widget.
        return characterRect({m_caret.Line, m_caret.Column + int(m_preedit.size())})
            .translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return m_caret.Column;
    case Qt::ImAnchorPosition:
        // An anchor on another line has no column in the surrounding text, so the caret's is
        // given, which reads as no selection. The current selection is empty then as well.
        return m_anchor.Line == m_caret.Line ? m_anchor.Column : m_caret.Column;
    case Qt::ImSurroundingText:
        return m_document.Line(m_caret.Line);
    case Qt::ImCurrentSelection:
        return m_anchor.Line == m_caret.Line ? m_document.Text(selectionStart(), selectionEnd())
                                             : QString();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(Query);
    }
}

QMenu* TextPane::createStandardContextMenu() {
    auto* menu = new QMenu(this);
    const bool showKeys = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus);
    auto add = [&](const char* Text, QKeySequence::StandardKey Key, bool Enabled,
                   void (TextPane::*Command)()) {
        // Looked up in the context of Qt's own text control, so that Qt's translations apply.
        QString caption = QCoreApplication::translate("QWidgetTextControl", Text);
        // Text behind a tab is shown as the shortcut but registers none, so the keys keep going
        // through HandleCommandKey.
        if (showKeys && Key != QKeySequence::UnknownKey)
            caption += QLatin1Char('\t') + QKeySequence(Key).toString(QKeySequence::NativeText);
        menu->addAction(caption, this, Command)->setEnabled(Enabled);
    };
    // What is enabled is decided here, once, as the menu is built.
    const bool selection = hasSelection();
    add("&Undo", QKeySequence::Undo, m_document.CanUndo(), &TextPane::undo);
    add("&Redo", QKeySequence::Redo, m_document.CanRedo(), &TextPane::redo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, selection, &TextPane::cut);
    add("&Copy", QKeySequence::Copy, selection, &TextPane::copy);
    add("&Paste", QKeySequence::Paste, !QApplication::clipboard()->text().isEmpty(),
        &TextPane::paste);
    add("Delete", QKeySequence::UnknownKey, selection, &TextPane::DeleteSelection);
    menu->addSeparator();
    // An end at {0, 0} means one empty line, with nothing to select.
    add("Select All", QKeySequence::SelectAll, m_document.End() != TextPosition{},
        &TextPane::selectAll);
    return menu;
}

void TextPane::contextMenuEvent(QContextMenuEvent* Event) {
    QMenu* menu = createStandardContextMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Event->globalPos());
}
