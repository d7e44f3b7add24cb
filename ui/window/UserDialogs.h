#pragma once

#include <QString>

#include <optional>
#include <string>

class QWidget;

// The modal dialogs the commands open; tests answer them through their own implementation.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    // The confirmed folder's path in file-system bytes, or nothing when cancelled. The picker
    // opens at the folder chosen last, as the desktop's own dialog remembers it.
    virtual std::optional<std::string> PickFolder(QWidget* Owner) = 0;
    // The next picker opens at Folder, as if it had been picked: a folder dropped on the window.
    virtual void RememberFolder(const std::string& Folder);
    // No icon, the application's name as title, one OK button; centred on the work area.
    virtual void ShowInformation(QWidget* Owner, const QString& Text) = 0;
    // The critical icon, the application's name as title, one OK button.
    virtual void ShowError(QWidget* Owner, const QString& Text) = 0;
    // Owner's task bar entry asks for the user, until its window is activated.
    virtual void AskForAttention(QWidget* Owner);
};

class QtDialogs final : public UserDialogs {
public:
    std::optional<std::string> PickFolder(QWidget* Owner) override;
    void ShowInformation(QWidget* Owner, const QString& Text) override;
    void ShowError(QWidget* Owner, const QString& Text) override;
};
