/*
 * Checks an editable document that takes its lines from a followed source and stores edits as
 * pieces. Lines appended to a source reach the document when Sync is called, and Replace, Undo and
 * Redo then work on line and column positions. One test runs random edits beside a plain QString
 * and compares the two after each step. Others pin down how typing is grouped for undo, how new
 * lines join edited text, and that a report of a hundred million lines can be edited while the
 * piece count stays tiny.
 */
#include "tests/support/MadeScan.h"
#include "tests/support/QtPrinters.h"
#include "ui/lines/DigestReport.h"
#include "ui/lines/ShownNames.h"
#include "ui/textpane/AppendedLines.h"
#include "ui/textpane/TextDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

QStringList LinesOf(const TextDocument& Document) {
    QStringList lines;
    for (int64_t line = 0; line < Document.LineCount(); ++line)
        lines << Document.Line(line);
    return lines;
}

std::shared_ptr<AppendedLines> Lines(const QStringList& Text) {
    auto lines = std::make_shared<AppendedLines>();
    for (const QString& line : Text)
        lines->Append(line);
    return lines;
}

// The plain model: the whole text in one string.
int OffsetIn(const QString& Text, TextPosition Position) {
    // Skips one newline for each line before the position, then adds the column: in "ab\ncd", {1,
    // 1} gives 2 + 1 + 1 = 4. The text must hold that many newlines, since a failed indexOf
    // returns -1 and would send the offset back to 0.
    int offset = 0;
    for (int64_t line = 0; line < Position.Line; ++line)
        offset = Text.indexOf(QLatin1Char('\n'), offset) + 1;
    return offset + Position.Column;
}

TEST(TextDocument, EditsUndoAndRedoAgreeWithAPlainStringModel) {
    TextDocument document;
    document.Follow(Lines({"MD5 : 1 :", "", "Fichier : été", "Suppression de B"}));
    ASSERT_TRUE(document.Sync());
    QString model = LinesOf(document).join(QLatin1Char('\n'));
    // history[k] is the whole text after k edits, with the starting text at 0, so the undo and
    // redo walks below can look up what each step must restore.
    std::vector<QString> history{model};

    // The seed is fixed and the standard defines what mt19937 yields, so a step number printed by
    // a failure can be reached again in a later run.
    std::mt19937 random(12);
    const QString insertions[] = {"", "x", "é\n", "\n", "ab\ncd\n", "\U0001F4F7"};
    // Anywhere but inside a surrogate pair, where the caret never stops.
    auto anywhere = [&] {
        const int64_t line = random() % document.LineCount();
        // The + 1 lets the position fall after the last character, where edits join or extend
        // lines.
        int column = static_cast<int>(random() % (document.LineLength(line) + 1));
        if (column > 0 && document.Line(line).at(column - 1).isHighSurrogate())
            --column;
        return TextPosition{line, column};
    };
    for (int step = 0; step < 300; ++step) {
        TextPosition from = anywhere(), to = anywhere();
        if (to < from)
            std::swap(from, to);
        const QString text = insertions[random() % std::size(insertions)];
        // Offsets are taken from the model before either text changes. The model must still be
        // unedited when its own replace works out the removed length, because `to` refers to the
        // text before the edit.
        const int start = OffsetIn(model, from);
        EXPECT_EQ(document.TextLength(from, to), OffsetIn(model, to) - start);
        EXPECT_EQ(document.Text(from, to), model.mid(start, OffsetIn(model, to) - start));
        const TextPosition end = document.Replace(from, to, text);
        model.replace(start, OffsetIn(model, to) - start, text);
        ASSERT_EQ(LinesOf(document).join(QLatin1Char('\n')), model)
            << "step " << step << " " << from.Line << ":" << from.Column << "-" << to.Line << ":"
            << to.Column << " " << text.size();
        // Replace returns the position just after the inserted text, which is where a caret would
        // go.
        EXPECT_EQ(OffsetIn(model, end), start + text.size());
        history.push_back(model);
    }
    // Expects one undo step for each Replace, including one that puts nothing in place of nothing.
    // Merging or dropping such steps would shift every later comparison with history.
    for (size_t back = history.size() - 1; back > 0; --back) {
        ASSERT_TRUE(document.CanUndo());
        document.Undo();
        ASSERT_EQ(LinesOf(document).join(QLatin1Char('\n')), history[back - 1]) << back;
    }
    EXPECT_FALSE(document.CanUndo());
    for (size_t forward = 1; forward < history.size(); ++forward) {
        document.Redo();
        ASSERT_EQ(LinesOf(document).join(QLatin1Char('\n')), history[forward]) << forward;
    }
    EXPECT_FALSE(document.CanRedo());
}

TEST(TextDocument, TypingOnOneLineIsOneUndoStep) {
    TextDocument document;
    document.SetText(QStringLiteral("note"));
    TextPosition caret{0, 4};
    // Each call starts where the one before ended, so the caret goes from column 4 to 6, 7 and 8
    // and the three insertions count as one step.
    for (const char* typed : {" a", "b", "c"})
        caret = document.Replace(caret, caret, QString::fromLatin1(typed), /*Typing=*/true);
    document.Replace({0, 0}, {0, 0}, QStringLiteral(">"), /*Typing=*/true); // elsewhere: a new step
    EXPECT_EQ(document.Line(0), QStringLiteral(">note abc"));
    document.Undo();
    EXPECT_EQ(document.Line(0), QStringLiteral("note abc"));
    // The second undo removes " abc" in one go and returns the caret to where the typing began.
    // SetText leaves no step of its own, so nothing remains to undo.
    EXPECT_EQ(document.Undo(), (TextPosition{0, 4}));
    EXPECT_EQ(document.Line(0), QStringLiteral("note"));
    EXPECT_FALSE(document.CanUndo());
}

TEST(TextDocument, FollowedLinesGoAtTheEndAndReplaceAnEmptyLog) {
    TextDocument document;
    EXPECT_EQ(LinesOf(document), QStringList{QString()});
    auto lines = std::make_shared<AppendedLines>();
    document.Follow(lines);
    // Sync reports whether it brought in lines, so an empty source gives false. The document
    // itself still has one empty line, as LineCount does not fall to 0.
    EXPECT_FALSE(document.Sync());
    lines->Append(QStringLiteral("1 Lecture de a"));
    EXPECT_EQ(LinesOf(document), QStringList{QString()}); // not before the sync
    EXPECT_TRUE(document.Sync());
    EXPECT_EQ(LinesOf(document), QStringList{QStringLiteral("1 Lecture de a")});

    // After the user's text, from the line after it.
    document.Replace({0, 14}, {0, 14}, QStringLiteral("\nnote"));
    lines->Append(QStringLiteral("2 Lecture de b"));
    document.Sync();
    EXPECT_EQ(LinesOf(document), (QStringList{"1 Lecture de a", "note", "2 Lecture de b"}));
    EXPECT_EQ(document.PieceCount(), 2u);

    // Emptied by the user: the next lines take the empty line's place, undo history gone.
    document.Replace({0, 0}, document.End(), QString());
    // The document now holds a single empty line, which the next line replaces instead of
    // following it. The undo steps go too, as CanUndo shows below.
    lines->Append(QStringLiteral("3 Lecture de c"));
    document.Sync();
    EXPECT_EQ(LinesOf(document), QStringList{QStringLiteral("3 Lecture de c")});
    EXPECT_FALSE(document.CanUndo());

    document.Clear();
    lines->Append(QStringLiteral("4 Lecture de d"));
    EXPECT_FALSE(document.Sync()); // cleared: the old source is no longer followed
    EXPECT_EQ(LinesOf(document), QStringList{QString()});
}

// A report of 100,030,000 lines that is never written out.
std::shared_ptr<DigestReport> HugeReport() {
    std::vector<std::pair<std::string, std::string>> empty;
    // Starting at 10000 gives each name the same width, f10000 to f19999, which the length sum in
    // the test below depends on. The files are all empty, hence identical, and each of the 10,000
    // entries takes 10,003 lines.
    for (int i = 0; i < 10000; ++i)
        empty.emplace_back("f" + std::to_string(10000 + i), "");
    return std::make_shared<DigestReport>(std::make_shared<ShownNames>(MadeScan(empty)));
}

TEST(TextDocument, EditingAHundredMillionLinesSplicesAFewPieces) {
    TextDocument document;
    document.Follow(HugeReport());
    document.Sync();
    const int64_t lines = document.LineCount();
    ASSERT_EQ(lines, 100030000);
    const int64_t middle = 50000000;
    const QString before = document.Line(middle), after = document.Line(middle + 1);

    // Splits "Fichier : f15004" into "FicX" and "hier : f15004". The three pieces are the
    // untouched lines before, the edited lines and the untouched lines after.
    document.Replace({middle, 3}, {middle, 3}, QStringLiteral("X\n"), true);
    EXPECT_EQ(document.Line(middle), before.left(3) + QStringLiteral("X"));
    EXPECT_EQ(document.Line(middle + 1), before.mid(3));
    EXPECT_EQ(document.Line(middle + 2), after);
    EXPECT_EQ(document.LineCount(), lines + 1);
    EXPECT_EQ(document.PieceCount(), 3u);

    // Everything selected and deleted, then back: pieces, never the text.
    document.Replace({0, 0}, document.End(), QString());
    EXPECT_EQ(document.LineCount(), 1);
    EXPECT_EQ(document.PieceCount(), 1u);
    document.Undo();
    EXPECT_EQ(document.LineCount(), lines + 1);
    document.Undo();
    EXPECT_EQ(document.LineCount(), lines);
    EXPECT_EQ(document.Line(middle), before);
    EXPECT_EQ(document.PieceCount(), 1u);
    // Per entry, 10,000 file lines of 16 characters and 40 characters in the other three lines,
    // then one line break between neighbouring lines: 1,600,400,000 + 100,029,999 = 1,700,429,999.
    EXPECT_EQ(document.TextLength({0, 0}, document.End()),
              10000LL * (40 + 10000LL * 16) + (lines - 1));
}

} // namespace
