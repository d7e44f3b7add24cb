#include "FormHarness.h"
#include "LogView.h"
#include "ScanState.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Geometry in device pixels, as the screen shows it.
QRect DeviceRect(const QWidget& Widget) {
    const qreal ratio = Widget.devicePixelRatioF();
    const QRect logical = Widget.geometry();
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio),
            qRound(logical.width() * ratio), qRound(logical.height() * ratio)};
}

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        harness.Form.show();
        QCoreApplication::processEvents();
    }
    FormHarness harness;
    TForm1& form = harness.Form;
    // 1 at 96 dpi; 2 when the suite runs with QT_SCALE_FACTOR=2.
    const int scale =
        std::getenv("QT_SCALE_FACTOR") ? std::atoi(std::getenv("QT_SCALE_FACTOR")) : 1;
};

TEST_F(Layout, ControlsStandWhereTheFormPutsThem) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Vostrane"));
    EXPECT_EQ(DeviceRect(form).size(), QSize(987, 658) * scale);
    EXPECT_EQ(DeviceRect(*form.Panel1), QRect(0, 0, 987 * scale, 129 * scale));
    EXPECT_EQ(DeviceRect(*form.Button1), QRect(568 * scale, 15 * scale, 401 * scale, 38 * scale));
    EXPECT_EQ(DeviceRect(*form.Button2), QRect(568 * scale, 72 * scale, 401 * scale, 33 * scale));
    EXPECT_EQ(DeviceRect(*form.Memo1), QRect(0, 129 * scale, 987 * scale, 529 * scale));
    EXPECT_EQ(form.Label1->pos(), QPoint(48, 58));
    EXPECT_GE(form.Label1->width(), form.Label1->sizeHint().width());
    EXPECT_EQ(qRound(form.font().pixelSize() * form.devicePixelRatioF()), 11 * scale);
    EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
}

TEST_F(Layout, CaptionsNamesAndSettings) {
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Ce logiciel permet de détecter et de supprimer "
                                                  "les doublons dans un répertoire d'images"));
    EXPECT_EQ(form.Button1->text(),
              QStringLiteral("Ouvrir le répertoire d'images et en détecter les doublons"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Supprimer les doublons du dossier"));
    for (const char* name : {"Panel1", "Label1", "Button1", "Button2", "Memo1"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;

    EXPECT_EQ(form.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Editable; a long line is not wrapped but scrolls; Tab moves the focus on, typing nothing.
    const QString longLine(500, QLatin1Char('x'));
    form.Memo1->setPlainText(longLine);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Memo1->setFocus();
    QTest::keyClick(form.Memo1, Qt::Key_Y);
    QTest::keyClick(form.Memo1, Qt::Key_Tab);
    EXPECT_EQ(form.Memo1->Document().LineCount(), 1);
    EXPECT_EQ(form.Memo1->Document().Line(0), QStringLiteral("y") + longLine);
    EXPECT_GT(form.Memo1->horizontalScrollBar()->maximum(), 0);
    EXPECT_NE(QApplication::focusWidget(), form.Memo1);
    EXPECT_EQ(form.Button1->nextInFocusChain(), form.Button2);
    EXPECT_EQ(form.Button2->nextInFocusChain(), form.Memo1);
}

TEST_F(Layout, StateRightAfterStartUp) {
    EXPECT_TRUE(dir.empty());
    EXPECT_EQ(DirList->Count(), 0);
    EXPECT_EQ(md5list->Count(), 0);
    EXPECT_TRUE(form.Button1->isEnabled());
    EXPECT_TRUE(form.Button2->isEnabled());
    EXPECT_EQ(form.Memo1->Document().LineCount(), 1);
    EXPECT_EQ(form.Memo1->Document().Line(0), QString());
}

TEST_F(Layout, PanelKeepsItsHeightWhenTheWindowGrows) {
    form.resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Panel1->height(), 129);
    EXPECT_EQ(form.Memo1->geometry(), QRect(0, 129, 1200, 771));
}

TEST(WindowPlacement, CentresInTheWorkAreaAndNeverBeyondItsTopLeft) {
    struct Case {
        QRect workArea;
        QSize window;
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
