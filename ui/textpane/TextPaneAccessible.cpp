/*
 * Answers accessibility queries with int offsets into a window of the text, which reaches from 200
 * lines before the earlier of view and caret to 200 lines after the later. OffsetOf and PositionOf
 * translate between such offsets and document positions, and the methods that take or return
 * offsets go through them. The window moves with the view and the caret, so an offset is good only
 * until one of them moves.
 */
#include "ui/textpane/TextPaneAccessible.h"

#include "ui/textpane/TextPane.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace {

// Lines exposed beyond the view and the caret, on each side.
constexpr int64_t kLinesAround = 200;

// Holds no text or offsets of its own: each answer is worked out from the view at the time of the
// call.
class TextPaneAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit TextPaneAccessible(TextPane* View)
        : QAccessibleWidget(View, QAccessible::EditableText), m_view(*View) {}

    // The casts matter: each base sits at its own address within the object, and the void pointer
    // returned must be that of the interface asked for.
    void* interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (Type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text Which) const override {
        // The value is the text of the window, not of the whole document.
        if (Which == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(Which);
    }

    void selection(int Index, int* Start, int* End) const override {
        *Start = *End = 0;
        // There is at most one selection, index 0. An end outside the window is moved to its edge
        // lines by OffsetOf.
        if (Index == 0 && m_view.hasSelection()) {
            *Start = OffsetOf(m_view.selectionStart());
            *End = OffsetOf(m_view.selectionEnd());
        }
    }
    int selectionCount() const override { return m_view.hasSelection() ? 1 : 0; }
    // The view holds a single selection, so adding one replaces it.
    void addSelection(int Start, int End) override { setSelection(0, Start, End); }
    void removeSelection(int) override { m_view.setSelection(m_view.caret(), m_view.caret()); }
    // Start becomes the anchor and End the caret. Both are converted before the call, so they are
    // read against the same window, which the call may move.
    void setSelection(int, int Start, int End) override {
        m_view.setSelection(PositionOf(Start), PositionOf(End));
    }
    int cursorPosition() const override { return OffsetOf(m_view.caret()); }
    void setCursorPosition(int Offset) override {
        m_view.setSelection(PositionOf(Offset), PositionOf(Offset));
    }
    QString text(int Start, int End) const override {
        return m_view.document().Text(PositionOf(Start), PositionOf(End));
    }
    int characterCount() const override {
        // The end of the last exposed line, as an offset, is the number of characters exposed,
        // line ends included.
        return OffsetOf({LastLine(), m_view.document().LineLength(LastLine())});
    }
    QRect characterRect(int Offset) const override {
        const QRect rect = m_view.characterRect(PositionOf(Offset));
        // The view answers in viewport coordinates, while accessibility clients use those of the
        // screen.
        return QRect(m_view.viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& Point) const override {
        return OffsetOf(m_view.positionAt(m_view.viewport()->mapFromGlobal(Point)));
    }
    // Moves the caret there too, since the view scrolls by bringing the caret into sight.
    void scrollToSubstring(int Start, int) override { setCursorPosition(Start); }
    QString attributes(int Offset, int* Start, int* End) const override {
        *Start = *End = Offset;
        return QString();
    }

    void deleteText(int Start, int End) override { replaceText(Start, End, QString()); }
    void insertText(int Offset, const QString& Text) override { replaceText(Offset, Offset, Text); }
    void replaceText(int Start, int End, const QString& Text) override {
        // Goes through the view as a user's edit does, so the caret, scroll bars and undo history
        // follow.
        m_view.replaceText(PositionOf(Start), PositionOf(End), Text);
    }

private:
    int64_t FirstLine() const {
        return std::max<int64_t>(0, std::min(m_view.firstVisibleLine(), m_view.caret().Line) -
                                        kLinesAround);
    }
    int64_t LastLine() const {
        const int64_t shown = m_view.firstVisibleLine() + m_view.linesPerPage();
        return std::min(m_view.document().LineCount() - 1,
                        std::max(shown, m_view.caret().Line) + kLinesAround);
    }
    // For exposed lines "ab" and "cde", column 2 of the second is 2 + 1 + 2 = 5. A line before the
    // window gives 0, and one after it is taken as the last line.
    int OffsetOf(TextPosition Position) const {
        const int64_t first = FirstLine();
        if (Position.Line < first)
            return 0;
        Position.Line = std::min(Position.Line, LastLine());
        return static_cast<int>(m_view.document().TextLength({first, 0}, Position));
    }
    TextPosition PositionOf(int Offset) const {
        const TextDocument& document = m_view.document();
        TextPosition position{FirstLine(), 0};
        const int64_t last = LastLine();
        int left = std::max(0, Offset);
        // An offset equal to the length stays at the line's end; one more is the start of the next
        // line. With "ab" and "cde", 2 gives the end of "ab" and 3 the start of "cde". Offsets too
        // large end up at the end of the last line.
        while (position.Line < last && left > document.LineLength(position.Line)) {
            left -= document.LineLength(position.Line) + 1;
            ++position.Line;
        }
        position.Column = std::min(left, document.LineLength(position.Line));
        return position;
    }

    TextPane& m_view;
};

QAccessibleInterface* CreateTextPaneAccessible(const QString& ClassName, QObject* Object) {
    // Qt asks with class names up the inheritance chain, so a subclass is served as well. Null
    // leaves the object to other factories.
    if (ClassName == QLatin1String("TextPane") && Object && Object->isWidgetType())
        return new TextPaneAccessible(static_cast<TextPane*>(Object));
    return nullptr;
}

} // namespace

void InstallTextPaneAccessibleFactory() {
    // The static's initializer runs once per process, however many panes are constructed.
    static const bool installed = [] {
        QAccessible::installFactory(CreateTextPaneAccessible);
        return true;
    }();
    (void)installed;
}

int AccessibleCaretOffset(const TextPane& View) {
    // Qt owns and caches the interface, so it is not deleted here. The cast is needed because the
    // query takes a non-const object.
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(const_cast<TextPane*>(&View));
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    return text ? text->cursorPosition() : 0;
}
