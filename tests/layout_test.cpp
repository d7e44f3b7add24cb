/*
 * Drives a main window through a harness with scripted dialogs and compares its geometry,
 * captions, focus, accessibility data and log text with fixed expectations. Each Layout test gets
 * its own harness and window, already shown when the body starts. Tests that send keys activate
 * the window first, because a key sent without a target goes to the focus. Where a press starts a
 * pass, the test waits for its end before checking or pressing again. The WindowPlacement tests
 * need no window: they hand rectangles to the two placement functions and compare the results.
 */
#include "tests/support/FormHarness.h"
#include "tests/support/TempFolder.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/WindowPlacement.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Geometry in device pixels, as the screen shows it.
QRect DeviceRect(const QWidget& Widget) {
    // geometry() is relative to the parent widget, and for a window it leaves out the frame.
    // Position and size are rounded separately; at ratio 2 a top of 129 becomes 258.
    const qreal ratio = Widget.devicePixelRatioF();
    const QRect logical = Widget.geometry();
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio),
            qRound(logical.width() * ratio), qRound(logical.height() * ratio)};
}

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        harness.Window.show();
        // Showing a window leaves layout and show events pending; they are handled here so that
        // tests read settled geometry.
        QCoreApplication::processEvents();
    }
    // A control by its object name, as accessibility tools and automation find it.
    QWidget& Control(const char* Name) {
        // The search goes down through all descendants, so a button inside the panel is found from
        // the form. An unknown name records a failure and yields the form, because a reference has
        // to be returned.
        QWidget* control = form.findChild<QWidget*>(QString::fromLatin1(Name));
        EXPECT_NE(control, nullptr) << Name;
        return control ? *control : form;
    }
    // Must stay declared before form, which binds to its Window: members are initialised in the
    // order of declaration.
    FormHarness harness;
    MainWindow& form = harness.Window;
    // 1 at 96 dpi; 2 when the suite runs with QT_SCALE_FACTOR=2.
    const int scale =
        std::getenv("QT_SCALE_FACTOR") ? std::atoi(std::getenv("QT_SCALE_FACTOR")) : 1;
};

TEST_F(Layout, ControlsStandWhereTheFormPutsThem) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vostrane"));
    EXPECT_EQ(DeviceRect(form).size(), QSize(987, 658) * scale);
    EXPECT_EQ(DeviceRect(Control("Panel1")), QRect(0, 0, 987 * scale, 129 * scale));
    // Button positions are relative to their parent, not to the screen.
    EXPECT_EQ(DeviceRect(Control("Button1")),
              QRect(568 * scale, 15 * scale, 401 * scale, 38 * scale));
    EXPECT_EQ(DeviceRect(Control("Button2")),
              QRect(568 * scale, 72 * scale, 401 * scale, 33 * scale));
    // The log takes all that the panel leaves: 658 - 129 = 529.
    EXPECT_EQ(DeviceRect(Control("Memo1")), QRect(0, 129 * scale, 987 * scale, 529 * scale));
    // Checked in logical pixels, so no scale here, unlike the rectangles above.
    EXPECT_EQ(Control("Label1").pos(), QPoint(48, 58));
    EXPECT_GE(Control("Label1").width(), Control("Label1").sizeHint().width());
    // pixelSize() is -1 for a font set in points, so this also requires a font sized in pixels.
    EXPECT_EQ(qRound(form.font().pixelSize() * form.devicePixelRatioF()), 11 * scale);
    EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
}

TEST_F(Layout, CaptionsNamesAndSettings) {
    EXPECT_EQ(static_cast<QLabel&>(Control("Label1")).text(),
              QStringLiteral("Ce logiciel permet de détecter et de supprimer "
                             "les doublons dans un répertoire d'images"));
    EXPECT_EQ(form.ScanButton()->text(),
              QStringLiteral("Ouvrir le répertoire d'images et en détecter les doublons"));
    EXPECT_EQ(form.RemoveButton()->text(), QStringLiteral("Supprimer les doublons du dossier"));
    // Compares addresses: the object names and the accessors must lead to the very same widgets.
    EXPECT_EQ(&Control("Button1"), form.ScanButton());
    EXPECT_EQ(&Control("Button2"), form.RemoveButton());
    EXPECT_EQ(&Control("Memo1"), form.LogPane());
    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));

    EXPECT_EQ(form.LogPane()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.LogPane()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Editable; a long line is not wrapped but scrolls; Tab moves the focus on, typing nothing.
    const QString longLine(500, QLatin1Char('x'));
    form.LogPane()->setPlainText(longLine);
    form.activateWindow();
    // A child of an inactive window does not get the real focus from setFocus(), so without this
    // wait the checks on focusWidget() would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.LogPane()->setFocus();
    QTest::keyClick(form.LogPane(), Qt::Key_Y);
    QTest::keyClick(form.LogPane(), Qt::Key_Tab);
    EXPECT_EQ(form.LogPane()->document().LineCount(), 1);
    // The y stands in front because the caret is expected at the start of the text after
    // setPlainText().
    EXPECT_EQ(form.LogPane()->document().Line(0), QStringLiteral("y") + longLine);
    EXPECT_GT(form.LogPane()->horizontalScrollBar()->maximum(), 0);
    EXPECT_NE(QApplication::focusWidget(), form.LogPane());
    // This chain also holds widgets that take no focus, so the two buttons and the log must follow
    // one another directly in it.
    EXPECT_EQ(form.ScanButton()->nextInFocusChain(), form.RemoveButton());
    EXPECT_EQ(form.RemoveButton()->nextInFocusChain(), form.LogPane());
}

TEST_F(Layout, EnterKeypadEnterAndSpacePressTheFocusedButton) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TempFolder folder;
    const struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    } keys[] = {
        {Qt::Key_Return, Qt::NoModifier, "Enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"},
        {Qt::Key_Space, Qt::NoModifier, "Space"},
    };
    // Counts rounds, not key clicks: each round clicks once on each button and must add one picker
    // and one box.
    int presses = 0;
    for (const Key& k : keys) {
        // The scan button opens the picker; the remove button ends in a box (nothing to remove
        // in an empty folder). The key goes where the keyboard sends it: to the focus.
        harness.Dialogs.FolderAnswers.push_back(folder.Path());
        form.ScanButton()->setFocus();
        QTest::keyClick(static_cast<QWidget*>(nullptr), k.key, k.modifiers);
        // The scan has to be over before the remove button is pressed, or the second key would
        // arrive in the middle of a pass.
        WaitForPassEnd(form);
        form.RemoveButton()->setFocus();
        QTest::keyClick(static_cast<QWidget*>(nullptr), k.key, k.modifiers);
        WaitForPassEnd(form);
        ++presses;
        // After the third key both counts must be 3. A picker opened by the remove button, or a
        // key that pressed twice, would put them ahead of presses.
        EXPECT_EQ(harness.Dialogs.PickerShown, presses) << k.name;
        EXPECT_EQ(harness.Dialogs.Information.size(), presses) << k.name;
    }
    EXPECT_TRUE(harness.Dialogs.Errors.isEmpty());
}

TEST_F(Layout, AfterAPassTheFocusIsBackOnTheButtonThatStartedIt) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TempFolder folder;
    // Two files of the same content give the final removal something to delete, so that it ends in
    // the "Terminé !" box.
    folder.Write("A", "same");
    folder.Write("B", "same");
    // Enter twice on the scan button scans twice; then Enter on the remove button.
    form.ScanButton()->setFocus();
    for (QPushButton* button : {form.ScanButton(), form.ScanButton(), form.RemoveButton()}) {
        // Also queued in the remove round, where it is not needed: three rounds must show only 2
        // pickers.
        harness.Dialogs.FolderAnswers.push_back(folder.Path());
        // The focus is set by hand only before the first round and for the remove button. The
        // second Enter therefore scans only if the first pass gave the focus back.
        if (button == form.RemoveButton())
            button->setFocus();
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        WaitForPassEnd(form);
        EXPECT_EQ(QApplication::focusWidget(), button) << button->text().toStdString();
    }
    EXPECT_EQ(harness.Dialogs.PickerShown, 2);
    EXPECT_EQ(harness.Dialogs.Information, QStringList{QStringLiteral("Terminé !")});
}

TEST_F(Layout, EnterInTheLogBreaksTheLineAndPressesNoButton) {
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.LogPane()->setPlainText(QStringLiteral("ab"));
    form.LogPane()->setSelection({0, 1}, {0, 1});
    form.LogPane()->setFocus();
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Enter, Qt::KeypadModifier);
    // The first Enter splits "ab" into "a" and "b"; the keypad Enter, now at the start of "b",
    // adds the empty line between them.
    EXPECT_EQ(harness.Lines(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(QApplication::focusWidget(), form.LogPane());
    EXPECT_EQ(harness.Dialogs.PickerShown, 0);
    EXPECT_TRUE(harness.Dialogs.Information.isEmpty());
}

TEST_F(Layout, ScreenReadersMeetAFrameNamedByItsTitleTheButtonsAndTheLog) {
    const auto accessible = [](QWidget* Widget) {
        // Qt keeps ownership of the interface it returns, so the caller must not delete it.
        return QAccessible::queryAccessibleInterface(Widget);
    };
    ASSERT_NE(accessible(&form), nullptr);
    EXPECT_EQ(accessible(&form)->role(), QAccessible::Window);
    EXPECT_EQ(accessible(&form)->text(QAccessible::Name), QStringLiteral("Vostrane"));
    for (QPushButton* button : {form.ScanButton(), form.RemoveButton()}) {
        EXPECT_EQ(accessible(button)->role(), QAccessible::Button);
        // The spoken name must equal the visible caption, so a new caption needs no second text.
        EXPECT_EQ(accessible(button)->text(QAccessible::Name), button->text());
    }
    QAccessibleInterface* log = accessible(form.LogPane());
    EXPECT_EQ(log->role(), QAccessible::EditableText);
    EXPECT_EQ(log->text(QAccessible::Name), QStringLiteral("Journal"));
    EXPECT_EQ(log->text(QAccessible::Description),
              QStringLiteral("Les fichiers lus, les fichiers de même contenu regroupés sous leur "
                             "empreinte MD5, puis les copies supprimées"));
}

TEST_F(Layout, StateRightAfterStartUp) {
    EXPECT_TRUE(form.ChosenFolder().empty());
    EXPECT_EQ(form.LastScan(), nullptr);
    EXPECT_TRUE(form.ScanButton()->isEnabled());
    EXPECT_TRUE(form.RemoveButton()->isEnabled());
    // An empty document counts as one empty line, not as none.
    EXPECT_EQ(form.LogPane()->document().LineCount(), 1);
    EXPECT_EQ(form.LogPane()->document().Line(0), QString());
}

TEST_F(Layout, ASelectionTooLargeToCopyFromTheLogIsRefusedInABox) {
    form.LogPane()->setPlainText(QStringLiteral("une ligne de plus de dix caractères"));
    // The lowered limit lets a text of 35 characters be too large. The box still speaks of 256
    // Mio, as its wording does not follow this setting.
    form.LogPane()->setCopyLimit(10);
    form.LogPane()->selectAll();
    form.LogPane()->copy();
    EXPECT_EQ(harness.Dialogs.Information,
              QStringList{QStringLiteral("La sélection est trop grande pour être copiée (plus de "
                                         "256 Mio de texte). Rien n'a été copié.")});
}

TEST_F(Layout, PanelKeepsItsHeightWhenTheWindowGrows) {
    form.resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(Control("Panel1").height(), 129);
    // The log takes all the extra height: 900 - 129 = 771.
    EXPECT_EQ(form.LogPane()->geometry(), QRect(0, 129, 1200, 771));
}

TEST_F(Layout, ShrunkAsFarAsItGoesTheWindowKeepsBothButtonsAndAFewLinesOfTheLog) {
    // As a user drags the corner inwards: the window stops at its minimum size.
    for (const QSize asked : {QSize(600, 400), QSize(300, 150), QSize(1, 1)}) {
        form.resize(asked);
        QCoreApplication::processEvents();
        // The window may be no larger than the size asked for or its minimum, whichever is
        // greater; one that ignored the request would fail here.
        EXPECT_LE(form.width(), std::max(asked.width(), form.minimumWidth()));
        EXPECT_LE(form.height(), std::max(asked.height(), form.minimumHeight()));
        for (QPushButton* button : {form.ScanButton(), form.RemoveButton()}) {
            // A button's own geometry is relative to its parent, so its corner is mapped to the
            // window before the comparison.
            const QRect inWindow(button->mapTo(&form, QPoint(0, 0)), button->size());
            EXPECT_TRUE(form.rect().contains(inWindow)) << button->text().toStdString() << " at "
                                                        << asked.width() << " x " << asked.height();
        }
        EXPECT_GE(form.LogPane()->linesPerPage(), 4) << asked.width() << " x " << asked.height();
    }
    // It shrinks all the same: the panel and a few lines are much less than the usual height.
    EXPECT_LT(form.height(), 658 / 2);
}

// Narrower than the form, the description and the buttons each stay whole, their texts wrapped
// within them, and apart; at the form's width and wider, the form's places.
TEST_F(Layout, NarrowerEveryControlStaysWholeAndApartAndWiderTheFormsPlacesStay) {
    QWidget& panel = Control("Panel1");
    auto& description = static_cast<QLabel&>(Control("Label1"));
    // 987 is the form's width and 986 the first narrower one. 480 comes last because it is the
    // window's minimum width, below which a request would not be met.
    for (const int width : {1400, 987, 986, 900, 800, 640, 480}) {
        form.resize(width, 600);
        QCoreApplication::processEvents();
        // A width that was not granted would make all the checks below measure another case, so
        // the test stops here.
        ASSERT_EQ(form.width(), width);
        const std::string at = std::to_string(width) + " wide";
        EXPECT_EQ(panel.width(), width) << at;
        for (QWidget* control :
             {static_cast<QWidget*>(&description), static_cast<QWidget*>(form.ScanButton()),
              static_cast<QWidget*>(form.RemoveButton())})
            EXPECT_TRUE(panel.rect().contains(control->geometry()))
                << control->objectName().toStdString() << " at " << at;
        EXPECT_FALSE(description.geometry().intersects(form.ScanButton()->geometry())) << at;
        EXPECT_FALSE(description.geometry().intersects(form.RemoveButton()->geometry())) << at;
        EXPECT_FALSE(form.ScanButton()->geometry().intersects(form.RemoveButton()->geometry()));
        // heightForWidth() tells the height the caption needs when wrapped at the present width; a
        // larger value than the real height would mean cut text.
        for (QPushButton* button : {form.ScanButton(), form.RemoveButton()})
            EXPECT_LE(button->heightForWidth(button->width()), button->height())
                << button->text().toStdString() << " at " << at;
        // Lays the text out at the label's width with ample height, to learn the room it needs.
        // The width is checked too, since a single word wider than the label cannot be wrapped.
        const QRect text = description.fontMetrics().boundingRect(
            QRect(0, 0, description.width(), 1000), Qt::TextWordWrap, description.text());
        EXPECT_LE(text.width(), description.width()) << at;
        EXPECT_LE(text.height(), description.height()) << at;
        EXPECT_EQ(form.LogPane()->geometry().top(), panel.height()) << at;
        if (width >= 987) {
            EXPECT_EQ(panel.height(), 129) << at;
            EXPECT_EQ(description.pos(), QPoint(48, 58)) << at;
            EXPECT_EQ(form.ScanButton()->geometry(), QRect(568, 15, 401, 38)) << at;
            EXPECT_EQ(form.RemoveButton()->geometry(), QRect(568, 72, 401, 33)) << at;
        } else {
            // QRect::right() is left + width - 1, hence the extra 1. The margin of 18 is the
            // form's own: 987 - (568 + 401) = 18; at 986 the right edge must be 967.
            EXPECT_EQ(form.ScanButton()->geometry().right(), width - 1 - 18) << at;
        }
    }
}

// Qt's offscreen screen is 800 pixels wide, 400 logical at scale 2; its windows have frames.
TEST_F(Layout, OnASmallScreenTheWindowFitsItsWorkAreaWithBothButtonsWhole) {
    const QRect workArea = form.screen()->availableGeometry();
    EXPECT_EQ(form.minimumWidth(), std::min(480, workArea.width()));
    EXPECT_LE(form.minimumHeight(), workArea.height());
    FitInWorkArea(form);
    QCoreApplication::processEvents();
    const QSize frame = form.frameGeometry().size();
    // frame - form.size() is what the frame adds. If it adds 2 x 33, the wish is 989 x 691, which
    // a work area of 800 x 600 cuts to 800 x 600; on a larger screen it stays whole.
    EXPECT_EQ(frame, (QSize(987, 658) + frame - form.size()).boundedTo(workArea.size()));
    for (QPushButton* button : {form.ScanButton(), form.RemoveButton()}) {
        const QRect inWindow(button->mapTo(&form, QPoint(0, 0)), button->size());
        EXPECT_TRUE(form.rect().contains(inWindow)) << button->text().toStdString();
        EXPECT_LE(button->heightForWidth(button->width()), button->height());
    }
}

TEST(WindowPlacement, ASizeIsBoundedSoThatWithItsFrameItFitsTheWorkArea) {
    struct Case {
        QRect workArea;
        // Left, top, right, bottom. In the second case they leave 800 - 1 - 1 = 798 by 450 - 32 -
        // 1 = 417 for the window itself.
        QMargins frame;
        QSize size;
        QSize expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {1, 20, 1, 1}, {987, 658}, {987, 658}},
        {{0, 0, 800, 450}, {1, 32, 1, 1}, {987, 658}, {798, 417}},
        {{0, 27, 960, 513}, {}, {987, 658}, {960, 513}},
        {{0, 0, 1280, 800}, {}, {1974, 1316}, {1280, 800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoundedByWorkArea(c.size, c.workArea, c.frame), c.expected)
            << c.workArea.width() << " x " << c.workArea.height();
}

TEST(WindowPlacement, CentresInTheWorkAreaAndNeverBeyondItsTopLeft) {
    struct Case {
        QRect workArea;
        QSize window;
        // Half the free space, rounded down, plus the work area's corner: (1920 - 987) / 2 gives
        // 466, and 1920 + (1280 - 987) / 2 gives 2066. Where the window is larger than the area
        // the free space is negative, and the corner itself is expected, so that the title bar
        // stays within reach.
        QPoint expected;
    } cases[] = {
        {{0, 0, 1920, 1040}, {987, 658}, {466, 191}},
        {{0, 0, 1921, 1041}, {987, 658}, {467, 191}},
        {{1920, 30, 1280, 994}, {987, 658}, {2066, 198}},
        {{0, 0, 800, 600}, {987, 658}, {0, 0}},
        {{100, 50, 800, 600}, {987, 658}, {100, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredTopLeft(c.workArea, c.window), c.expected) << c.workArea.width();
}

} // namespace
