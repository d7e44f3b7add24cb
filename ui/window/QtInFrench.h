#pragma once

#include <QLocale>
#include <QTranslator>

// While it lives, Qt's own dialogs, menus and buttons speak French whatever the user's locale:
// Qt's French catalogue, the few texts it lacks, and French as the default locale, in which file
// types are named (and the picker's sizes and dates written, PickerDetails.h).
class QtInFrench {
public:
    QtInFrench();
    ~QtInFrench();
    QtInFrench(const QtInFrench&) = delete;
    QtInFrench& operator=(const QtInFrench&) = delete;

private:
    // The texts Qt's French catalogue lacks: the kinds of entries in the file dialog's type
    // column (Qt 6 moved them to a context the catalogue does not have).
    class Missing final : public QTranslator {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char* Context, const char* SourceText,
                          const char* Disambiguation = nullptr, int N = -1) const override;
    };

    QTranslator m_qtCatalogue;
    Missing m_missing;
    QLocale m_previousLocale;
};
