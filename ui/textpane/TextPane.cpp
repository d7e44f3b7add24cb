/*
 * Draws the lines of a TextDocument that fit in the viewport and turns mouse, clipboard and undo
 * actions into changes of the document, the caret and the anchor. The vertical scroll bar counts
 * lines and the horizontal one pixels, and both painting and hit testing start from their values.
 * An edit goes to the document first, then to UpdateScrollBars, then to AfterCaretMove, since the
 * caret can be scrolled into view only within a range that already fits the new text. Preedit text
 * is laid over the caret's line when shown and never enters the document from here.
 */
#include "ui/textpane/TextPane.h"

#include "ui/textpane/TextPaneAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace {
// Space around the text, as a plain text editor leaves it.
constexpr int kMargin = 4;
} // namespace

TextPane::TextPane(QWidget* Parent) : QAbstractScrollArea(Parent) {
    InstallTextPaneAccessibleFactory();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // paintEvent draws text and bands but no background, so the viewport has to fill itself with
    // the Base colour first.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(20);
    UpdateScrollBars();
}

void TextPane::follow(std::shared_ptr<const LineSource> Source) {
    m_document.Follow(std::move(Source));
}

void TextPane::refresh() {
    QScrollBar& bar = *verticalScrollBar();
    // Read before Sync, since growth moves the maximum away. With 100 lines and 20 per page the
    // bar stands at 80 of 80; ten more lines make that 80 of 90, and only this flag tells that the
    // view should follow. A text that fits the view (0 of 0) counts as at the end.
    const bool atEnd = bar.value() >= bar.maximum();
    if (!m_document.Sync())
        return;
    // The range has to grow before setValue, which clamps to it.
    UpdateScrollBars();
    if (atEnd)
        bar.setValue(bar.maximum());
    viewport()->update();
}

void TextPane::clear() {
    m_document.Clear();
    m_caret = m_anchor = TextPosition{};
    m_preedit.clear();
    // Zeroed before UpdateScrollBars, or the old text's widest line would keep the horizontal
    // range wide.
    m_widestSeen = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void TextPane::setPlainText(const QString& Text) {
    // Puts the caret, anchor and view at the start, a position that is valid in whatever text
    // follows.
    clear();
    m_document.SetText(Text);
    UpdateScrollBars();
}

void TextPane::setSelection(TextPosition Anchor, TextPosition Caret) {
    // The line is clamped first because the column's limit is the length of the line that results.
    // In a text of 10 lines whose last has 3 characters, {1000, 5} becomes {9, 3}.
    auto clamp = [this](TextPosition Position) {
        Position.Line = std::clamp<int64_t>(Position.Line, 0, m_document.LineCount() - 1);
        Position.Column = std::clamp(Position.Column, 0, m_document.LineLength(Position.Line));
        return Position;
    };
    m_anchor = clamp(Anchor);
    m_caret = clamp(Caret);
    AfterCaretMove();
}

void TextPane::replaceText(TextPosition From, TextPosition To, const QString& Text, bool Typing) {
    // Caret and anchor both take the end of the new text, so no selection is left over the
    // replaced range. From and To go to the document as given, without the clamping of
    // setSelection.
    m_caret = m_anchor = m_document.Replace(From, To, Text, Typing);
    UpdateScrollBars();
    AfterCaretMove();
}

void TextPane::DeleteSelection() {
    if (hasSelection())
        replaceText(selectionStart(), selectionEnd(), QString());
}

void TextPane::RestartBlink() {
    m_caretShown = true;
    // The flash time covers a whole cycle, shown and hidden, so the timer runs at half of it: 1000
    // ms toggles the caret every 500. A time of zero or less means no blinking, and the caret then
    // stays shown.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TextPane::timerEvent(QTimerEvent* Event) {
    // The base classes may run timers of their own, whose events must reach them.
    if (Event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(Event);
        return;
    }
    m_caretShown = !m_caretShown;
    viewport()->update();
}

// Scrolling comes before the accessibility event because the offset in that event is counted from
// a line that depends on the scroll position. The offset is worked out only when an accessibility
// client is active.
void TextPane::AfterCaretMove() {
    RestartBlink();
    EnsureCaretVisible();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent event(this, AccessibleCaretOffset(*this));
        QAccessible::updateAccessibility(&event);
    }
}

int64_t TextPane::firstVisibleLine() const {
    return verticalScrollBar()->value();
}

int TextPane::linesPerPage() const {
    // Counts whole lines only: a height of 108 with a spacing of 20 gives (108 - 8) / 20 = 5. At
    // least 1, so that paging still moves in a viewport too low for a line.
    return std::max(1, (viewport()->height() - 2 * kMargin) / fontMetrics().lineSpacing());
}

int TextPane::heightForLines(int Lines) const {
    // Reverses linesPerPage, then adds what lies outside the viewport.
    return Lines * fontMetrics().lineSpacing() + 2 * kMargin + 2 * frameWidth() +
           horizontalScrollBar()->sizeHint().height();
}

int TextPane::LeftEdge() const {
    // Negative once scrolled: 30 pixels to the right puts the text's start at 4 - 30 = -26.
    return kMargin - horizontalScrollBar()->value();
}

int TextPane::XOfColumn(const QString& Line, int Column) const {
    // Measures the prefix as one string, so kerning between its characters counts. Line must be
    // the string the column refers to, with or without the preedit.
    return LeftEdge() + fontMetrics().horizontalAdvance(Line.left(Column));
}

// With the caret at column 3 of "abcdef" and a preedit of "xy" this gives "abcxydef". Columns
// after the caret are therefore shifted by the preedit's length against those of the document.
QString TextPane::ShownLine(int64_t Line) const {
    QString text = m_document.Line(Line);
    if (!m_preedit.isEmpty() && Line == m_caret.Line)
        text.insert(m_caret.Column, m_preedit);
    return text;
}

QRect TextPane::characterRect(TextPosition Position) const {
    const QString line = ShownLine(Position.Line);
    const int x = XOfColumn(line, Position.Column);
    const int width = Position.Column < line.size()
                          ? fontMetrics().horizontalAdvance(line.mid(Position.Column, 1))
                          : 1;
    // The row is clamped to just outside the view before it is narrowed and multiplied, so a line
    // millions of rows away gives a rectangle beyond the edge instead of overflowing int.
    const int64_t row = Position.Line - firstVisibleLine();
    const int spacing = fontMetrics().lineSpacing();
    return QRect(
        x, kMargin + static_cast<int>(std::clamp<int64_t>(row, -1, linesPerPage() + 1)) * spacing,
        width, spacing);
}

// Searches the document's line, not ShownLine, so the result is a document column. A point above
// the text gives the first visible line; one below the view gives a later line, up to the last.
TextPosition TextPane::positionAt(QPoint Point) const {
    const int row = (Point.y() - kMargin) / fontMetrics().lineSpacing();
    const int64_t line =
        std::clamp<int64_t>(firstVisibleLine() + std::max(0, row), 0, m_document.LineCount() - 1);
    const QString text = m_document.Line(line);
    // The last column whose left edge is left of the point, then the nearer edge.
    int low = 0, high = text.size();
    while (low < high) {
        // Rounded up so that low = middle makes progress: with low 3 and high 4, rounding down
        // would pick 3 forever.
        const int middle = (low + high + 1) / 2;
        if (XOfColumn(text, middle) <= Point.x())
            low = middle;
        else
            high = middle - 1;
    }
    // With edges at 40 and 50, a point at 46 is 6 from the left one and 4 from the right one, so
    // the next column wins. A tie keeps the left one.
    if (low < text.size() &&
        Point.x() - XOfColumn(text, low) > XOfColumn(text, low + 1) - Point.x())
        ++low;
    return {line, low};
}

void TextPane::UpdateScrollBars() {
    const int64_t lines = m_document.LineCount();
    const int page = linesPerPage();
    // A scroll bar counts in int: a text beyond two thousand million lines stops there.
    verticalScrollBar()->setRange(
        0, static_cast<int>(std::min<int64_t>(std::max<int64_t>(0, lines - page), INT_MAX)));
    verticalScrollBar()->setPageStep(page);
    // Measuring every line would mean laying them all out: the longest line's length in
    // average characters, or the widest line painted so far if wider.
    const int64_t estimate = int64_t(m_document.LongestLine()) * fontMetrics().averageCharWidth();
    const int64_t width = std::max<int64_t>(estimate, m_widestSeen) + 2 * kMargin;
    horizontalScrollBar()->setRange(
        0, static_cast<int>(
               std::min<int64_t>(std::max<int64_t>(0, width - viewport()->width()), INT_MAX)));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TextPane::EnsureCaretVisible() {
    QScrollBar& vertical = *verticalScrollBar();
    if (m_caret.Line < vertical.value())
        vertical.setValue(static_cast<int>(m_caret.Line));
    else if (m_caret.Line >= vertical.value() + linesPerPage())
        vertical.setValue(static_cast<int>(m_caret.Line - linesPerPage() + 1));
    QScrollBar& horizontal = *horizontalScrollBar();
    // Subtracting LeftEdge takes the scroll offset out again, so x is measured from the start of
    // the scrolled content. The caret is drawn behind the preedit, hence the added length.
    const int x = XOfColumn(ShownLine(m_caret.Line), m_caret.Column + m_preedit.size()) -
                  LeftEdge() + kMargin;
    const int width = viewport()->width();
    // Keeps the margin free on either side. For x = 700 in a viewport 600 wide, the value becomes
    // 104 and the caret stands at 596.
    if (x - horizontal.value() < kMargin)
        horizontal.setValue(x - kMargin);
    else if (x - horizontal.value() > width - kMargin)
        horizontal.setValue(x - width + kMargin);
}

void TextPane::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    // Page size and both ranges depend on the viewport's size.
    UpdateScrollBars();
}

void TextPane::scrollContentsBy(int, int) {
    // The vertical distance is in lines, not pixels, so the view is repainted rather than shifted
    // by it.
    viewport()->update();
}

void TextPane::focusInEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusInEvent(Event);
    RestartBlink();
    viewport()->update();
}

void TextPane::focusOutEvent(QFocusEvent* Event) {
    QAbstractScrollArea::focusOutEvent(Event);
    // paintEvent hides the caret without focus, so the timer would only cause needless repaints.
    m_blink.stop();
    viewport()->update();
}

void TextPane::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int spacing = metrics.lineSpacing();
    const QPalette& colours = palette();
    const TextPosition start = selectionStart(), end = selectionEnd();
    const int64_t first = firstVisibleLine();
    // One line more than a page, for the line cut off at the bottom edge.
    const int64_t last = std::min(m_document.LineCount() - 1, first + linesPerPage());
    int widest = m_widestSeen;
    for (int64_t line = first; line <= last; ++line) {
        const QString text = ShownLine(line);
        const int top = kMargin + static_cast<int>(line - first) * spacing;
        const int baseline = top + metrics.ascent();
        widest = std::max(widest, metrics.horizontalAdvance(text));
        int from = 0, to = 0; // selected columns of this line
        if (hasSelection() && line >= start.Line && line <= end.Line) {
            from = line == start.Line ? start.Column : 0;
            to = line == end.Line ? end.Column : text.size();
        }
        // An empty line has to == text.size() even when unselected, so the line end's width also
        // depends on the line lying within the selection.
        const int selectionLeft = XOfColumn(text, from);
        // A selected line end shows as a space's width.
        const int selectionRight =
            XOfColumn(text, to) +
            (line < end.Line && to == text.size() && hasSelection() && line >= start.Line
                 ? metrics.horizontalAdvance(QLatin1Char(' '))
                 : 0);
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(LeftEdge(), baseline, text);
        // The whole line is drawn again, clipped to the band, so that glyphs keep their places
        // when selected. The restore takes the clip off before the next line.
        if (selectionRight > selectionLeft) {
            const QRect band(selectionLeft, top, selectionRight - selectionLeft, spacing);
            painter.fillRect(band, colours.brush(QPalette::Highlight));
            painter.save();
            painter.setClipRect(band);
            painter.setPen(colours.color(QPalette::HighlightedText));
            painter.drawText(LeftEdge(), baseline, text);
            painter.restore();
        }
        if (line == m_caret.Line && !m_preedit.isEmpty()) {
            const int left = XOfColumn(text, m_caret.Column);
            const int right = XOfColumn(text, m_caret.Column + m_preedit.size());
            painter.drawLine(left, baseline + 1, right, baseline + 1);
        }
        if (line == m_caret.Line && hasFocus() && m_caretShown) {
            const int x = XOfColumn(text, m_caret.Column + m_preedit.size());
            painter.fillRect(QRect(x, top, 1, spacing), colours.color(QPalette::Text));
        }
    }
    // Only growth updates the bars, so a repaint that this causes finds nothing wider and the
    // cycle ends.
    if (widest > m_widestSeen) {
        m_widestSeen = widest;
        UpdateScrollBars();
    }
}

void TextPane::mousePressEvent(QMouseEvent* Event) {
    // Other buttons leave the selection alone, so a right click keeps it for the context menu.
    if (Event->button() != Qt::LeftButton)
        return;
    const TextPosition position = positionAt(Event->position().toPoint());
    setSelection(Event->modifiers() & Qt::ShiftModifier ? m_anchor : position, position);
}

void TextPane::mouseMoveEvent(QMouseEvent* Event) {
    // A move event names no button that caused it; buttons() tells which are held. The anchor set
    // by the press stays.
    if (Event->buttons() & Qt::LeftButton)
        setSelection(m_anchor, positionAt(Event->position().toPoint()));
}

void TextPane::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    SelectWordAt(positionAt(Event->position().toPoint()));
}

void TextPane::copy() {
    if (!hasSelection())
        return;
    // Counted before the text is built, so an oversized selection costs no memory. Exactly the
    // limit is still copied.
    if (m_document.TextLength(selectionStart(), selectionEnd()) > m_copyLimit) {
        emit selectionTooLargeToCopy();
        return;
    }
    QApplication::clipboard()->setText(m_document.Text(selectionStart(), selectionEnd()));
}

void TextPane::cut() {
    // Nothing may be deleted that copy would refuse to put on the clipboard.
    if (!hasSelection() || m_document.TextLength(selectionStart(), selectionEnd()) > m_copyLimit) {
        copy(); // says why nothing is cut
        return;
    }
    copy();
    DeleteSelection();
}

void TextPane::paste() {
    QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Pairs go first: otherwise "a\r\nb" would become two line ends in the loop below.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char('\n');
    replaceText(selectionStart(), selectionEnd(), text);
}

void TextPane::undo() {
    if (!m_document.CanUndo())
        return;
    // The document says where the caret goes, since the old position may no longer exist in the
    // restored text.
    m_caret = m_anchor = m_document.Undo();
    UpdateScrollBars();
    AfterCaretMove();
}

void TextPane::redo() {
    if (!m_document.CanRedo())
        return;
    m_caret = m_anchor = m_document.Redo();
    UpdateScrollBars();
    AfterCaretMove();
}

void TextPane::selectAll() {
    // The caret goes to the end, so the view scrolls there.
    setSelection(TextPosition{}, m_document.End());
}
