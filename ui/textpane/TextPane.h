#pragma once

#include "ui/textpane/TextDocument.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <memory>

class QMenu;

// A plain text pane: an editor over a TextDocument that lays out and paints only the lines in
// view, so that it shows a text of any length at the cost of what generates it. Its owner clears
// it and feeds it sources; the user selects, copies and edits as in a plain text editor.
class TextPane : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Selections longer than this many characters (line ends counted) are not copied: a text
    // that size is more than any clipboard consumer should be handed.
    static constexpr int64_t kCopyLimit = int64_t(256) << 20;

    explicit TextPane(QWidget* Parent = nullptr);

    const TextDocument& document() const { return m_document; }
    // Lines of Source go at the end of the text as refresh finds them.
    void follow(std::shared_ptr<const LineSource> Source);
    // Shows what the followed source gained; the view stays on the end unless the user scrolled
    // away from it.
    void refresh();
    void clear();
    void setPlainText(const QString& Text);

    TextPosition caret() const { return m_caret; }
    TextPosition anchor() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    TextPosition selectionStart() const { return std::min(m_caret, m_anchor); }
    TextPosition selectionEnd() const { return std::max(m_caret, m_anchor); }
    void setSelection(TextPosition Anchor, TextPosition Caret);
    // Replaces From..To with Text as an edit of the user's, and puts the caret after it.
    void replaceText(TextPosition From, TextPosition To, const QString& Text, bool Typing = false);
    QString preeditText() const { return m_preedit; }

    int64_t firstVisibleLine() const;
    int linesPerPage() const;
    // The pane's height that shows Lines whole lines, frame and horizontal scroll bar included.
    int heightForLines(int Lines) const;
    // In viewport coordinates.
    QRect characterRect(TextPosition Position) const;
    TextPosition positionAt(QPoint Point) const;

    void setCopyLimit(int64_t Characters) { m_copyLimit = Characters; }

    // The menu of a plain text editor, in Qt's own words; the caller owns it.
    QMenu* createStandardContextMenu();

signals:
    // A selection was too large to copy, and nothing was copied; the owner says so.
    void selectionTooLargeToCopy();

public slots:
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();
    void selectAll();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;

public:
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

private:
    enum class Move {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        Home,
        End,
        PageUp,
        PageDown,
        Start,
        Finish
    };
    TextPosition Moved(TextPosition From, Move How) const;
    void SelectWordAt(TextPosition Position);
    bool HandleCommandKey(QKeyEvent* Event);
    bool HandleMoveKey(QKeyEvent* Event);
    bool HandleEditKey(QKeyEvent* Event);
    void DeleteSelection();
    void AfterCaretMove();
    // Shows the caret and starts its blinking over, as it does after every move.
    void RestartBlink();
    void UpdateScrollBars();
    void EnsureCaretVisible();
    int XOfColumn(const QString& Line, int Column) const;
    int LeftEdge() const;
    QString ShownLine(int64_t Line) const;

    TextDocument m_document;
    TextPosition m_caret;
    TextPosition m_anchor;
    QString m_preedit;
    QBasicTimer m_blink;
    bool m_caretShown = true;
    int m_widestSeen = 0;
    int64_t m_copyLimit = kCopyLimit;
};
