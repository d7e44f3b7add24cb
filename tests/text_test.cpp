#include "ErrorCodes.h"
#include "FileErrors.h"
#include "FolderChangedError.h"
#include "FolderPath.h"
#include "UserTexts.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ErrorReasons, TrimmingRemovesTrailingStopsSpacesAndControls) {
    const std::pair<const char*, const char*> cases[] = {
        {"Accès refusé.", "Accès refusé"},
        {"Fin. \r\n", "Fin"},
        {"Trois...", "Trois"},
        {"Rien à ôter", "Rien à ôter"},
        {"Garde le point. du milieu.", "Garde le point. du milieu"},
        {"", ""},
    };
    for (const auto& [reason, trimmed] : cases)
        EXPECT_EQ(TrimReason(reason), trimmed) << reason;
}

TEST(ErrorReasons, EveryCodeHasAFrenchReasonWithANumberedFallback) {
    EXPECT_EQ(FrenchErrorReason(ENOENT), "Le fichier spécifié est introuvable.");
    EXPECT_EQ(FrenchErrorReason(EACCES), "Accès refusé.");
    EXPECT_EQ(FrenchErrorReason(kErrorFileInUse), FrenchErrorReason(EAGAIN));
    EXPECT_EQ(FrenchErrorReason(4242), "Erreur système 4242.");
}

TEST(ErrorTexts, FileErrorsNameTheFullPathAndTheFrenchReason) {
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/absent.jpg", ENOENT)),
              "Impossible d'ouvrir le fichier \"/photos/absent.jpg\". Le fichier spécifié est "
              "introuvable");
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/busy.jpg", kErrorFileInUse)),
              "Impossible d'ouvrir le fichier \"/photos/busy.jpg\". Le fichier est utilisé par un "
              "autre processus");
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/pipe", kErrorNotRegularFile)),
              "Impossible d'ouvrir le fichier \"/photos/pipe\". Ce n'est pas un fichier ordinaire");
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/dir", EISDIR)),
              "Impossible d'ouvrir le fichier \"/photos/dir\". Le chemin désigne un dossier");
    EXPECT_EQ(FileErrorText(FileReadError("/photos/big.raw", kErrorFileInUse)),
              "Erreur de lecture du fichier \"/photos/big.raw\". Le fichier est utilisé par un "
              "autre processus");
}

TEST(ErrorTexts, FolderChangesSayNothingWasRemoved) {
    using Why = FolderChangedError::Why;
    EXPECT_EQ(FolderChangedText(FolderChangedError(Why::Gone, "/photos", ENOENT)),
              "Le dossier \"/photos\" n'existe plus : il a été supprimé, renommé ou déplacé "
              "depuis l'analyse. Aucun fichier n'a été supprimé");
    EXPECT_EQ(FolderChangedText(FolderChangedError(Why::Unreadable, "/photos", EACCES)),
              "Impossible d'ouvrir le dossier \"/photos\". Accès refusé. Aucun fichier n'a été "
              "supprimé");
    EXPECT_EQ(FolderChangedText(FolderChangedError(Why::Replaced, "")),
              "Le dossier \"/\" n'est plus celui qui a été analysé : il a été remplacé depuis "
              "l'analyse. Aucun fichier n'a été supprimé, relancez l'analyse");
}

TEST(FolderPath, ExpansionIsLexical) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c"}, {"/..", "/"}, {"/", "/"},
        {"//x", "/x"},         {"/a/b/../../..", "/"},
    };
    for (const auto& [name, full] : cases)
        EXPECT_EQ(FullPath(name), full) << name;
}

TEST(FolderPath, TheEmptyPathIsTheRoot) {
    EXPECT_EQ(FolderOrRoot(""), "/");
    EXPECT_EQ(FolderOrRoot("/photos"), "/photos");
}

} // namespace
