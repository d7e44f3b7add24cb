#include "Unit1.h"

#include "ErrorText.h"
#include "FolderListing.h"
#include "RemovalFolder.h"
#include "ScanState.h"
#include "UserDialogs.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

TFormServices TFormServices::Real() {
    static QtDialogs dialogs;
    static FolderListing listing;
    return {&dialogs, &listing,
            [](const std::string& Path) { return std::make_unique<RemovalFolder>(Path); }};
}

TForm1::TForm1(TFormServices Services) : m_services(std::move(Services)) {
    CreateControls();
    m_log = std::make_unique<LogWriter>(*Memo1);
    m_pump = std::make_unique<MessagePump>(*m_log);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    dir.clear();
}

void TForm1::RunCommand(const std::function<void()>& Body) {
    // Refused while a command runs: no pass may go on with lists another run refilled.
    m_commandRunning = true;
    Button1->setEnabled(false);
    m_pump->Restart();
    try {
        Body();
    } catch (...) {
        m_log->Flush();
        m_services.Dialogs->ShowError(this, ErrorBoxText(std::current_exception()));
    }
    m_log->Flush();
    Button1->setEnabled(true);
    m_commandRunning = false;
    if (m_closeRequested)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::closeEvent(QCloseEvent* Event) {
    // A running command finishes first, with the window still shown; the close is remembered.
    // Quitting at once would make every later event loop, the boxes' among them, return at once.
    if (m_commandRunning) {
        m_closeRequested = true;
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}
