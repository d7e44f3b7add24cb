/*
 * Checks the French wording shown to the user for failures, and how raw file names become display
 * text. Each test walks a table of inputs and expected strings, so one failing row does not hide
 * the next. Errors go in as exception pointers and come out as a finished sentence, in which a
 * path has already passed through the same kind of escaping that the last test pins byte by byte.
 */
#include "core/removal/FolderChangedError.h"
#include "core/scan/ThreadsRefusedError.h"
#include "platform/FileErrors.h"
#include "tests/support/QtPrinters.h"
#include "ui/lines/DisplayText.h"
#include "ui/lines/ErrorBoxText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace {

TEST(ErrorText, FullStopOnlyAfterCharactersAboveTheFullStop) {
    // The rule goes by the last character's code: '.' is 0x2E, so '/' (0x2F), digits, ':', '?' and
    // 'é' gain a full stop, while '!', '"', ')', ',', '-' and the space sort below it and stay as
    // they are. An empty message stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Erreur", "Erreur."},
        {"code 5", "code 5."},
        {"quoi ?", "quoi ?."},
        {"deux :", "deux :."},
        {"/tmp/a/", "/tmp/a/."},
        {"refusé", "refusé."},
        {"Fin.", "Fin."},
        {"Stop !", "Stop !"},
        {"(note)", "(note)"},
        {"a,", "a,"},
        {"a-", "a-"},
        {"\"nom\"", "\"nom\""},
        {"espace ", "espace "},
        {"", ""},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(FullStopAdded(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

TEST(ErrorText, TheProgramsFailuresInFrenchAnyOtherByItsMessage) {
    // Holding exception_ptr lets one table mix unrelated types, even a thrown int, which has no
    // message and gets the general sentence. A std::exception of no special kind shows its own
    // message, with the full stop added.
    const struct Case {
        std::exception_ptr error;
        QString shown;
    } cases[] = {
        {std::make_exception_ptr(FileOpenError("/photos/a\nb.jpg", SystemError{EACCES})),
         QStringLiteral("Impossible d'ouvrir le fichier \"/photos/a\\x0Ab.jpg\". Accès refusé.")},
        {std::make_exception_ptr(FolderListError("/mnt/partage", SystemError{ENOTCONN})),
         QStringLiteral("Erreur de lecture du dossier \"/mnt/partage\". Le serveur du fichier ne "
                        "répond pas.")},
        {std::make_exception_ptr(ThreadsRefusedError()),
         QStringLiteral("L'analyse n'a pas pu démarrer\u00a0: le système refuse de lancer les "
                        "tâches dont elle a besoin (trop de programmes en cours, ou la mémoire "
                        "manque). Fermez des programmes, puis relancez l'analyse.")},
        {std::make_exception_ptr(
             FolderChangedError(FolderChangedError::Why::Gone, "/photos", SystemError{ENOENT})),
         QStringLiteral("Le dossier \"/photos\" n'existe plus : il a été supprimé, renommé ou "
                        "déplacé depuis l'analyse. Aucun fichier n'a été supprimé.")},
        {std::make_exception_ptr(std::runtime_error("Le disque a été retiré")),
         QStringLiteral("Le disque a été retiré.")},
        {std::make_exception_ptr(42), QStringLiteral("Erreur inattendue.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.error), c.shown);
}

TEST(DisplayText, EveryNameIsOneLineAndDistinctNamesLookDistinct) {
    // Bytes that are not valid UTF-8, control characters, and invisible or direction-changing ones
    // appear as \xNN per byte. The backslash is escaped too, or a file really named a\x0Ab would
    // look like one holding a newline. U+202E would otherwise make "holiday…gpj.exe" read as
    // ending in "exe.jpg". The last row holds U+2010, just past the escaped U+200F, and must stay
    // readable.
    const std::pair<std::string, QString> cases[] = {
        {"photo.jpg", QStringLiteral("photo.jpg")},
        {"été à Nîmes.jpg", QStringLiteral("été à Nîmes.jpg")},
        {"caf\xE9.jpg", QStringLiteral("caf\\xE9.jpg")},
        {"a\nb", QStringLiteral("a\\x0Ab")},
        {"tab\there", QStringLiteral("tab\\x09here")},
        {"del\x7F", QStringLiteral("del\\x7F")},
        {"back\\slash", QStringLiteral("back\\x5Cslash")},
        {"sep\xE2\x80\xA8x", QStringLiteral("sep\\xE2\\x80\\xA8x")},
        {"c1\xC2\x85", QStringLiteral("c1\\xC2\\x85")},
        {"overlong\xC0\xAF", QStringLiteral("overlong\\xC0\\xAF")},
        {"surrogate\xED\xA0\x80", QStringLiteral("surrogate\\xED\\xA0\\x80")},
        {"cut\xE2\x82", QStringLiteral("cut\\xE2\\x82")},
        {"emoji\xF0\x9F\x93\xB7", QString::fromUtf8("emoji\xF0\x9F\x93\xB7")},
        {"holiday\xE2\x80\xAEgpj.exe", QStringLiteral("holiday\\xE2\\x80\\xAEgpj.exe")},
        {"lrm\xE2\x80\x8E rlm\xE2\x80\x8F",
         QStringLiteral("lrm\\xE2\\x80\\x8E rlm\\xE2\\x80\\x8F")},
        {"lre\xE2\x80\xAA pdf\xE2\x80\xAC",
         QStringLiteral("lre\\xE2\\x80\\xAA pdf\\xE2\\x80\\xAC")},
        {"lri\xE2\x81\xA6 pdi\xE2\x81\xA9",
         QStringLiteral("lri\\xE2\\x81\\xA6 pdi\\xE2\\x81\\xA9")},
        {"alm\xD8\x9C", QStringLiteral("alm\\xD8\\x9C")},
        {"zw\xE2\x80\x8Bsp\xE2\x80\x8Dj", QStringLiteral("zw\\xE2\\x80\\x8Bsp\\xE2\\x80\\x8Dj")},
        {"wj\xE2\x81\xA0 bom\xEF\xBB\xBF", QStringLiteral("wj\\xE2\\x81\\xA0 bom\\xEF\\xBB\\xBF")},
        {"dash\xE2\x80\x90\xE2\x80\xB0", QString::fromUtf8("dash\xE2\x80\x90\xE2\x80\xB0")},
    };
    for (const auto& [bytes, shown] : cases) {
        // The length counts UTF-16 units, as QString::size does: an escaped byte takes four, so
        // "a\nb" measures 6, and the camera emoji takes two, so its row measures 7.
        EXPECT_EQ(DisplayText(bytes), shown) << bytes;
        // The logs measure names without making them.
        EXPECT_EQ(DisplayLength(bytes), shown.size()) << bytes;
    }
}

} // namespace
