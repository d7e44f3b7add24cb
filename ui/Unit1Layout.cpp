/*
 * Builds the form's widgets once, while the form is being constructed: Memo1 must exist before the
 * log writer is made on it, and the buttons before their clicks are connected. The caption and
 * buttons sit at fixed positions in a panel of fixed height, and the log pane takes the rest. Each
 * widget has a parent, so Qt deletes them with the form.
 */
#include "Unit1.h"

#include "LogView.h"
#include "UserDialogs.h"
#include "UserTexts.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The window as laid out at 96 dpi; Qt scales these logical pixels to the screen.
void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(WindowCaption());
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    // Children inherit this font, so it is set before Label1 measures its caption in adjustSize.
    setFont(formFont);
    resize(987, 658);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(129);

    Label1 = new QLabel(Label1Caption(), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(48, 58);
    Label1->adjustSize(); // grows with its caption, whatever font stands in for Tahoma

    Button1 = new QPushButton(Button1Caption(), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(568, 15, 401, 38);

    Button2 = new QPushButton(Button2Caption(), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(568, 72, 401, 33);

    // Never wraps; Tab moves the focus on.
    Memo1 = new LogView(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->ShowTooLargeToCopy = [this](const QString& Text) {
        m_services.Dialogs->ShowInformation(this, Text);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    // Only Memo1 stretches: at the initial size it gets 658 - 129 = 529 pixels of height, and a
    // taller window gives it all the gain.
    layout->addWidget(Memo1, 1);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Memo1);
}
