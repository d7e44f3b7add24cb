#pragma once

#include "ui/textpane/AppendedLines.h"
#include "ui/textpane/LineSource.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct TextPosition {
    int64_t Line = 0;
    int Column = 0;

    friend bool operator==(TextPosition A, TextPosition B) {
        return A.Line == B.Line && A.Column == B.Column;
    }
    friend bool operator!=(TextPosition A, TextPosition B) { return !(A == B); }
    friend bool operator<(TextPosition A, TextPosition B) {
        return A.Line < B.Line || (A.Line == B.Line && A.Column < B.Column);
    }
};

// A text as a table of pieces, each a range of lines of a source: lines appended by the
// program, lines generated on demand, or the lines the user's edits produced. An edit rebuilds only
// the lines it touches and splices pieces, and undo keeps pieces, not text, so that editing a text
// of 10^8 lines costs what it costs in a short one. There is always at least one line.
class TextDocument {
public:
    TextDocument();

    int64_t LineCount() const;
    QString Line(int64_t Index) const;
    int LineLength(int64_t Index) const;
    // Characters from From to To, each line end counted as one; no text is built.
    int64_t TextLength(TextPosition From, TextPosition To) const;
    QString Text(TextPosition From, TextPosition To) const;
    int LongestLine() const;
    TextPosition End() const;
    size_t PieceCount() const { return m_pieces.size(); }

    // The user's edit: replaces From..To with Text ('\n' between lines), returns the end of the
    // new text. Typing merges into the previous undo step when it continues it.
    TextPosition Replace(TextPosition From, TextPosition To, const QString& Text,
                         bool Typing = false);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Return where the caret goes.
    TextPosition Undo();
    TextPosition Redo();

    // Empties the text and the undo history.
    void Clear();
    void SetText(const QString& Text);

    // Lines of Source are shown at the end of the text as Source grows, from its first line.
    void Follow(std::shared_ptr<const LineSource> Source);
    // Adds what the followed source gained since the last call; false when it gained nothing.
    // An empty text (one empty line) is replaced by what comes.
    bool Sync();

private:
    struct Piece {
        std::shared_ptr<const LineSource> Source;
        int64_t First;
        int64_t Count;
    };
    struct Edit {
        int64_t FirstLine;
        std::vector<Piece> Removed;
        std::vector<Piece> Inserted;
        TextPosition CaretBefore;
        TextPosition CaretAfter;
        bool Typing;
    };

    int64_t StoredLines() const { return m_startLine.back(); }
    size_t PieceOfLine(int64_t Line) const;
    std::vector<Piece> Slice(int64_t First, int64_t Count) const;
    void Splice(int64_t First, int64_t Count, const std::vector<Piece>& With);
    static int64_t LinesOf(const std::vector<Piece>& Pieces);
    static void AddPiece(std::vector<Piece>& Pieces, const Piece& Next);

    std::vector<Piece> m_pieces;
    std::vector<int64_t> m_startLine; // of each piece, then the total
    std::shared_ptr<AppendedLines> m_typed;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    std::shared_ptr<const LineSource> m_followed;
    int64_t m_followedShown = 0;
};
