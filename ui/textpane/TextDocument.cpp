/*
 * Keeps a text as pieces, each a run of lines in a LineSource, so that a huge log is shown and
 * edited without being copied. A lookup goes from the document's line through PieceOfLine to a
 * line of that piece's source; changes swap whole lines through Splice. Edited lines are appended
 * to m_typed and not altered there, which lets undo steps hold pieces instead of text. Follow sets
 * a growing source, and Sync appends what it has gained.
 */
#include "ui/textpane/TextDocument.h"

#include "ui/textpane/RangeIndex.h"

#include <QStringList>

#include <algorithm>

// m_startLine has one entry more than m_pieces, the end of the last: pieces of 10 and 5 lines give
// 0, 10, 15. Reading m_startLine[piece + 1] relies on it.
TextDocument::TextDocument() : m_startLine{0}, m_typed(std::make_shared<AppendedLines>()) {}

int64_t TextDocument::LineCount() const {
    // An empty document still has one line, empty and in no piece, so that End has a position to
    // give; Line and LineLength answer for it without a lookup.
    return std::max<int64_t>(StoredLines(), 1);
}

size_t TextDocument::PieceOfLine(int64_t Line) const {
    return static_cast<size_t>(RangeHolding(m_startLine, Line));
}

QString TextDocument::Line(int64_t Index) const {
    if (Index >= StoredLines())
        return QString();
    const size_t piece = PieceOfLine(Index);
    const Piece& p = m_pieces[piece];
    return p.Source->Line(p.First + Index - m_startLine[piece]);
}

int TextDocument::LineLength(int64_t Index) const {
    if (Index >= StoredLines())
        return 0;
    const size_t piece = PieceOfLine(Index);
    const Piece& p = m_pieces[piece];
    return static_cast<int>(p.Source->LengthOfLines(p.First + Index - m_startLine[piece], 1));
}

int64_t TextDocument::TextLength(TextPosition From, TextPosition To) const {
    if (From.Line == To.Line)
        return To.Column - From.Column;
    int64_t length = LineLength(From.Line) - From.Column + 1 + To.Column;
    // The whole lines between, piece by piece, and one line end after each.
    const int64_t first = From.Line + 1, end = std::min(To.Line, StoredLines());
    for (size_t piece = first < end ? PieceOfLine(first) : m_pieces.size();
         piece < m_pieces.size() && m_startLine[piece] < end; ++piece) {
        const int64_t from = std::max(first, m_startLine[piece]);
        const int64_t to = std::min(end, m_startLine[piece + 1]);
        const Piece& p = m_pieces[piece];
        length += p.Source->LengthOfLines(p.First + from - m_startLine[piece], to - from);
    }
    return length + (To.Line - first);
}

QString TextDocument::Text(TextPosition From, TextPosition To) const {
    if (From.Line == To.Line)
        return Line(From.Line).mid(From.Column, To.Column - From.Column);
    QString text;
    text.reserve(static_cast<qsizetype>(TextLength(From, To)));
    text += Line(From.Line).mid(From.Column);
    for (int64_t line = From.Line + 1; line < To.Line; ++line) {
        text += QLatin1Char('\n');
        text += Line(line);
    }
    text += QLatin1Char('\n');
    text += Line(To.Line).left(To.Column);
    return text;
}

int TextDocument::LongestLine() const {
    int longest = 0;
    for (const Piece& piece : m_pieces)
        longest = std::max(longest, piece.Source->LongestLine());
    return longest;
}

TextPosition TextDocument::End() const {
    const int64_t last = LineCount() - 1;
    return {last, LineLength(last)};
}

int64_t TextDocument::LinesOf(const std::vector<Piece>& Pieces) {
    int64_t lines = 0;
    for (const Piece& piece : Pieces)
        lines += piece.Count;
    return lines;
}

void TextDocument::AddPiece(std::vector<Piece>& Pieces, const Piece& Next) {
    if (Next.Count == 0)
        return;
    if (!Pieces.empty()) {
        Piece& last = Pieces.back();
        // Joins runs that touch in the same source: a log that grows from 10 to 15 lines over two
        // Syncs stays one piece.
        if (last.Source == Next.Source && last.First + last.Count == Next.First) {
            last.Count += Next.Count;
            return;
        }
    }
    Pieces.push_back(Next);
}

std::vector<TextDocument::Piece> TextDocument::Slice(int64_t First, int64_t Count) const {
    std::vector<Piece> slice;
    const int64_t end = First + Count;
    if (Count <= 0)
        return slice;
    for (size_t piece = PieceOfLine(First); piece < m_pieces.size() && m_startLine[piece] < end;
         ++piece) {
        const int64_t from = std::max(First, m_startLine[piece]);
        const int64_t to = std::min(end, m_startLine[piece + 1]);
        const Piece& p = m_pieces[piece];
        AddPiece(slice, {p.Source, p.First + from - m_startLine[piece], to - from});
    }
    return slice;
}

void TextDocument::Splice(int64_t First, int64_t Count, const std::vector<Piece>& With) {
    // Both Slice calls must read the old pieces, so the new list is built apart and put in place
    // last. The cost depends on the number of pieces, not of lines.
    std::vector<Piece> pieces = Slice(0, First);
    for (const Piece& piece : With)
        AddPiece(pieces, piece);
    for (const Piece& piece : Slice(First + Count, StoredLines() - First - Count))
        AddPiece(pieces, piece);
    m_pieces = std::move(pieces);
    m_startLine.assign(1, 0);
    for (const Piece& piece : m_pieces)
        m_startLine.push_back(m_startLine.back() + piece.Count);
}

// Rebuilds the touched lines whole: with "abc" and "def", replacing from column 1 of the first to
// column 2 of the second by "X" joins "a", "X" and "f" into "aXf". The caret lands before the
// suffix, at column 3 - 1 = 2.
TextPosition TextDocument::Replace(TextPosition From, TextPosition To, const QString& Text,
                                   bool Typing) {
    const QString suffix = Line(To.Line).mid(To.Column);
    const QStringList lines =
        (Line(From.Line).left(From.Column) + Text + suffix).split(QLatin1Char('\n'));
    const int64_t firstNew = m_typed->LineCount();
    for (const QString& line : lines)
        m_typed->Append(line);
    const std::vector<Piece> inserted{{m_typed, firstNew, lines.size()}};
    // An empty document stores no line, so nothing is taken out: min(1, 0) - 0 gives 0.
    const int64_t removedCount =
        std::max<int64_t>(0, std::min(To.Line + 1, StoredLines()) - From.Line);
    // Must come before Splice, which replaces the pieces this reads.
    std::vector<Piece> removed = Slice(From.Line, removedCount);
    Splice(From.Line, removedCount, inserted);

    const TextPosition caretAfter{From.Line + lines.size() - 1,
                                  static_cast<int>(lines.back().size() - suffix.size())};
    m_redo.clear();
    // Typing on from where the last typing ended replaces that step's one line again.
    const bool continues = Typing && From == To && lines.size() == 1 && !m_undo.empty() &&
                           m_undo.back().Typing && m_undo.back().CaretAfter == From &&
                           m_undo.back().FirstLine == From.Line &&
                           LinesOf(m_undo.back().Inserted) == 1;
    // Removed and CaretBefore keep their values from the first keystroke: typing "a" then "b"
    // leaves one step, which Undo takes back whole.
    if (continues) {
        m_undo.back().Inserted = inserted;
        m_undo.back().CaretAfter = caretAfter;
    } else {
        m_undo.push_back({From.Line, std::move(removed), inserted, To, caretAfter, Typing});
    }
    return caretAfter;
}

// Needs a step to undo, as back() on an empty container is undefined. Steps come off in reverse
// order and Sync adds lines only at the end, so FirstLine and the inserted count still fit the
// document.
TextPosition TextDocument::Undo() {
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    Splice(edit.FirstLine, LinesOf(edit.Inserted), edit.Removed);
    const TextPosition caret = edit.CaretBefore;
    m_redo.push_back(std::move(edit));
    return caret;
}

// Puts back the same inserted pieces, whose lines m_typed still holds. Like Undo, it must not be
// called with nothing to redo.
TextPosition TextDocument::Redo() {
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    Splice(edit.FirstLine, LinesOf(edit.Removed), edit.Inserted);
    const TextPosition caret = edit.CaretAfter;
    m_undo.push_back(std::move(edit));
    return caret;
}

void TextDocument::Clear() {
    m_pieces.clear();
    m_startLine.assign(1, 0);
    m_typed = std::make_shared<AppendedLines>();
    m_undo.clear();
    m_redo.clear();
    m_followed.reset();
    m_followedShown = 0;
}

void TextDocument::SetText(const QString& Text) {
    Clear();
    const QStringList lines = Text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        m_typed->Append(line);
    Splice(0, 0, {{m_typed, 0, lines.size()}});
}

void TextDocument::Follow(std::shared_ptr<const LineSource> Source) {
    m_followed = std::move(Source);
    m_followedShown = 0;
}

bool TextDocument::Sync() {
    if (!m_followed || m_followed->LineCount() == m_followedShown)
        return false;
    if (StoredLines() <= 1 && LineLength(0) == 0) {
        Splice(0, StoredLines(), {});
        m_undo.clear();
        m_redo.clear();
    }
    const int64_t total = m_followed->LineCount();
    Splice(StoredLines(), 0, {{m_followed, m_followedShown, total - m_followedShown}});
    m_followedShown = total;
    return true;
}
