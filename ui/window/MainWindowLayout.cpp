#include "ui/window/MainWindow.h"

#include "ui/lines/UserTexts.h"
#include "ui/textpane/TextPane.h"
#include "ui/window/MainWindowAccessible.h"
#include "ui/window/PanelLayout.h"
#include "ui/window/UserDialogs.h"
#include "ui/window/WindowPlacement.h"
#include "ui/window/WrappingButton.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {
constexpr int kLogLinesAtLeast = 4;
// Narrower, the buttons' captions would wrap onto more lines than reads well.
constexpr int kNarrowestWidth = 480;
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
    resize(PanelLayout::kUsualWidth, 658);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    m_description = new QLabel(DescriptionText(), m_panel);
    m_description->setObjectName(QStringLiteral("Label1"));

    auto* scanButton = new WrappingButton(ScanButtonText(), m_panel);
    scanButton->setObjectName(QStringLiteral("Button1"));
    auto* removeButton = new WrappingButton(RemoveButtonText(), m_panel);
    removeButton->setObjectName(QStringLiteral("Button2"));
    // Enter presses the focused button, as Space does.
    scanButton->setAutoDefault(true);
    removeButton->setAutoDefault(true);
    m_scanButton = scanButton;
    m_removeButton = removeButton;
    // The form's places at the usual width and above; narrower, every control stays whole.
    m_panelLayout = new PanelLayout(*m_panel, *m_description, *scanButton, *removeButton);

    // Never wraps; Tab moves the focus on.
    m_logPane = new TextPane(this);
    m_logPane->setObjectName(QStringLiteral("Memo1"));
    m_logPane->setAccessibleName(LogPaneAccessibleName());
    m_logPane->setAccessibleDescription(LogPaneAccessibleDescription());
    m_logPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_logPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_logPane, &TextPane::selectionTooLargeToCopy, this,
            [this] { m_services.Dialogs->ShowInformation(this, SelectionTooLargeText()); });
    m_logPane->setMinimumHeight(m_logPane->heightForLines(kLogLinesAtLeast));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_panel);
    layout->addWidget(m_logPane, 1);

    setAcceptDrops(true);
    setTabOrder(m_scanButton, m_removeButton);
    setTabOrder(m_removeButton, m_logPane);
    FitMinimumToScreen();
}

void MainWindow::FitMinimumToScreen() {
    const QSize wanted(kNarrowestWidth,
                       m_panel->heightForWidth(kNarrowestWidth) + m_logPane->minimumHeight());
    setMinimumSize(MinimumWithinWorkArea(*this, wanted));
}

void MainWindow::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    FitMinimumToScreen();
    // The window may move to a screen of another size or scale.
    if (QWindow* window = windowHandle(); window && !m_followsScreens) {
        m_followsScreens = true;
        connect(window, &QWindow::screenChanged, this, &MainWindow::FitMinimumToScreen);
    }
}
