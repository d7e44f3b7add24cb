/*
 * Switches Qt's texts and the default locale to French on construction and undoes both on
 * destruction.
 */
#include "ui/window/QtInFrench.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <cstring>

QtInFrench::QtInFrench() {
    if (m_qtCatalogue.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtCatalogue);
    // Qt asks the translator installed last first, so m_missing is tried before the catalogue.
    QCoreApplication::installTranslator(&m_missing);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

QtInFrench::~QtInFrench() {
    // m_previousLocale was default-constructed before the constructor's body ran, so it holds the
    // default locale from before the switch.
    QLocale::setDefault(m_previousLocale);
    QCoreApplication::removeTranslator(&m_missing);
    QCoreApplication::removeTranslator(&m_qtCatalogue);
}

QString QtInFrench::Missing::translate(const char* Context, const char* SourceText, const char*,
                                       int) const {
    if (std::strcmp(Context, "QAbstractFileIconProvider") != 0)
        return QString();
    const struct {
        const char* english;
        const char* french;
    } kinds[] = {
        {"Folder", "Dossier"},     {"Drive", "Lecteur"},   {"File", "Fichier"},
        {"Shortcut", "Raccourci"}, {"Unknown", "Inconnu"},
    };
    for (const auto& kind : kinds)
        if (std::strcmp(SourceText, kind.english) == 0)
            return QString::fromUtf8(kind.french);
    // A null string means no translation here, and Qt goes on to the next translator.
    return QString();
}
