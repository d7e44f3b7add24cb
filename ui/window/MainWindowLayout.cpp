#include "ui/window/MainWindow.h"

#include "ui/lines/UserTexts.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/MainWindowAccessible.h"
#include "ui/window/UserDialogs.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kButtonsRightMargin = 18;
constexpr int kLogLinesAtLeast = 4;
} // namespace

// The window as laid out at 96 dpi; Qt scales these logical pixels to the screen. The object
// names are the controls' own, for accessibility tools and automation.
void MainWindow::CreateControls() {
    InstallMainWindowAccessibleFactory();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ApplicationNameText());
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    setFont(formFont);
    resize(987, 658);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel->setFixedHeight(129);

    m_description = new QLabel(DescriptionText(), m_panel);
    m_description->setObjectName(QStringLiteral("Label1"));
    m_description->move(48, 58);
    m_description->adjustSize(); // grows with its caption, whatever font stands in for Tahoma

    m_scanButton = new QPushButton(ScanButtonText(), m_panel);
    m_scanButton->setObjectName(QStringLiteral("Button1"));
    m_scanButton->setGeometry(568, 15, 401, 38);

    m_removeButton = new QPushButton(RemoveButtonText(), m_panel);
    m_removeButton->setObjectName(QStringLiteral("Button2"));
    m_removeButton->setGeometry(568, 72, 401, 33);
    // Enter presses the focused button, as Space does.
    m_scanButton->setAutoDefault(true);
    m_removeButton->setAutoDefault(true);

    // Never wraps; Tab moves the focus on.
    m_logPane = new TextPane(this);
    m_logPane->setObjectName(QStringLiteral("Memo1"));
    m_logPane->setAccessibleName(LogPaneAccessibleName());
    m_logPane->setAccessibleDescription(LogPaneAccessibleDescription());
    m_logPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_logPane, &TextPane::selectionTooLargeToCopy, this,
            [this] { m_services.Dialogs->ShowInformation(this, SelectionTooLargeText()); });

    // The window shrinks no further than the buttons, with the margin they keep at the usual
    // width, and a few lines of the log: the layout makes that its minimum size.
    m_panel->setMinimumWidth(m_removeButton->geometry().right() + 1 + kButtonsRightMargin);
    m_logPane->setMinimumHeight(m_logPane->heightForLines(kLogLinesAtLeast));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel);
    layout->addWidget(m_logPane, 1);

    setTabOrder(m_scanButton, m_removeButton);
    setTabOrder(m_removeButton, m_logPane);
}
