/*
 * Pins the French texts built from error codes, removal outcomes and recovery results, then the
 * lexical clean-up of folder paths. Reasons are tested first because the longer texts embed them:
 * a file error, a failed removal and an unrecovered file each end up quoting one. The expected
 * strings are whole sentences, so a change of wording, plural or order in the text builders shows
 * up here. No test touches the disk; the errors and outcomes are built by hand.
 */
#include "core/removal/AsideFolderTakenError.h"
#include "core/removal/FolderChangedError.h"
#include "platform/FileErrors.h"
#include "platform/FileProblem.h"
#include "platform/FolderPath.h"
#include "ui/lines/RecoveryBoxText.h"
#include "ui/lines/UserTexts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(ErrorReasons, EveryCodeHasAFrenchReasonWithANumberedFallback) {
    EXPECT_EQ(FrenchErrorReason(SystemError{ENOENT}), "Le fichier spécifié est introuvable");
    EXPECT_EQ(FrenchErrorReason(SystemError{EACCES}), "Accès refusé");
    // Compares two calls instead of a literal, so both must share one wording; the wording itself
    // is pinned by the busy.jpg case in the next test.
    EXPECT_EQ(FrenchErrorReason(FileProblem::Cause::InUse), FrenchErrorReason(SystemError{EAGAIN}));
    // An unknown code keeps its number in the text, sign included, so the user can still report
    // it.
    EXPECT_EQ(FrenchErrorReason(SystemError{4242}), "Erreur système 4242");
    // The program's own causes share no number with errno's values.
    EXPECT_EQ(FrenchErrorReason(SystemError{-1}), "Erreur système -1");
    EXPECT_EQ(FrenchErrorReason(SystemError{-2}), "Erreur système -2");
}

TEST(ErrorTexts, FileErrorsNameTheFullPathAndTheFrenchReason) {
    // These texts carry no final full stop. ErrorBoxText's expected strings have one, so adding it
    // here would change what the box receives.
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/absent.jpg", SystemError{ENOENT})),
              "Impossible d'ouvrir le fichier \"/photos/absent.jpg\". Le fichier spécifié est "
              "introuvable");
    // The error takes either a system code or one of the program's own causes, and both end in the
    // same place in the sentence.
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/busy.jpg", FileProblem::Cause::InUse)),
              "Impossible d'ouvrir le fichier \"/photos/busy.jpg\". Le fichier est utilisé par un "
              "autre processus");
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/pipe", FileProblem::Cause::NotRegularFile)),
              "Impossible d'ouvrir le fichier \"/photos/pipe\". Ce n'est pas un fichier ordinaire");
    EXPECT_EQ(FileErrorText(FileOpenError("/photos/dir", SystemError{EISDIR})),
              "Impossible d'ouvrir le fichier \"/photos/dir\". Le chemin désigne un dossier");
    // A read error changes only the opening words; the reason for the same cause is identical to
    // the one given for an open error.
    EXPECT_EQ(FileErrorText(FileReadError("/photos/big.raw", FileProblem::Cause::InUse)),
              "Erreur de lecture du fichier \"/photos/big.raw\". Le fichier est utilisé par un "
              "autre processus");
}

TEST(ErrorTexts, FolderChangesSayNothingWasRemoved) {
    using Why = FolderChangedError::Why;
    // ENOENT adds no reason of its own here, since the sentence already says the folder no longer
    // exists. The Unreadable case below does quote its reason, before the assurance that nothing
    // was removed.
    EXPECT_EQ(FolderChangedText(FolderChangedError(Why::Gone, "/photos", SystemError{ENOENT})),
              "Le dossier \"/photos\" n'existe plus : il a été supprimé, renommé ou déplacé "
              "depuis l'analyse. Aucun fichier n'a été supprimé");
    EXPECT_EQ(
        FolderChangedText(FolderChangedError(Why::Unreadable, "/photos", SystemError{EACCES})),
        "Impossible d'ouvrir le dossier \"/photos\". Accès refusé. Aucun fichier n'a été "
        "supprimé");
    // This case needs no system error, and its empty path must be shown as "/", in line with
    // FolderOrRoot further down; an empty pair of quotes would tell the user nothing.
    EXPECT_EQ(FolderChangedText(FolderChangedError(Why::Replaced, "")),
              "Le dossier \"/\" n'est plus celui qui a été analysé : il a été remplacé depuis "
              "l'analyse. Aucun fichier n'a été supprimé, relancez l'analyse");
}

TEST(ErrorTexts, APassWhoseSubfolderWasTakenSaysWhyItStopped) {
    EXPECT_EQ(AsideFolderTakenText(AsideFolderTakenError("/photos", ".vostrane-en-cours-0f")),
              "La suppression s'est arrêtée\u00a0: une autre analyse du dossier \"/photos\" a "
              "repris le sous-dossier .vostrane-en-cours-0f, où elle mettait les copies de côté "
              "le temps des dernières vérifications, en le croyant abandonné (cet ordinateur a "
              "pu être mis en veille). Les copies qui restaient à supprimer sont toutes restées "
              "dans le dossier. Relancez l'analyse avant de supprimer à nouveau");
}

TEST(RemovalTexts, WhereACopyStaysAndWhy) {
    // Being const, this outcome is left as it is by With, so each row that uses it starts from the
    // same state and adds only its own LeftAside.
    const RemovalOutcome changed{RemovalResult::ChangedDuringCheck};
    // B is the copy to remove and A the file that is kept. A plain removal gives an empty line.
    // The flag in UnderAnotherName picks the reason for the new name: true means the storage
    // refused the old one, otherwise it was taken. A LeftAside error is quoted as the reason the
    // copy stayed there, except ENOENT, which means the copy is no longer where it was put. The
    // last row has two errors, one for the outcome and one for LeftAside, and both are quoted.
    const struct {
        RemovalOutcome outcome;
        const char* line;
    } cases[] = {
        {{RemovalResult::Removed}, ""},
        {RemovalOutcome::LinkedFrom("lien.jpg"),
         "Conservé : B (le lien symbolique lien.jpg mène à lui)"},
        {{RemovalResult::ChangedDuringCheck, {}, UnderAnotherName{"B (conservé 3)"}},
         "Conservé : B (modifié pendant la vérification), renommé B (conservé 3) car son nom a "
         "été repris entre-temps"},
        {{RemovalResult::ChangedDuringCheck, {}, UnderAnotherName{"Ete.jpg", true}},
         "Conservé : B (modifié pendant la vérification), renommé Ete.jpg car le support refuse "
         "son nom"},
        {changed.With(LeftAside{".vostrane-en-cours-0f/B", SystemError{EPERM}}),
         "Conservé : B (modifié pendant la vérification), resté dans .vostrane-en-cours-0f/B : "
         "Opération non autorisée"},
        {changed.With(LeftAside{".vostrane-en-cours-0f/B", SystemError{ENOSPC}}),
         "Conservé : B (modifié pendant la vérification), resté dans .vostrane-en-cours-0f/B : "
         "Espace insuffisant sur le disque"},
        {changed.With(LeftAside{".vostrane-en-cours-0f/B", SystemError{ENOENT}}),
         "Conservé : B (modifié pendant la vérification), qui n'est plus dans "
         ".vostrane-en-cours-0f/B où il avait été mis de côté (une autre analyse a pu le "
         "remettre dans le dossier)"},
        {{RemovalResult::KeptIsLink},
         "Conservé : B (A est un lien symbolique, qui ne garde pas "
         "le contenu dans le dossier)"},
        {{RemovalResult::MoveFailed, SystemError{EACCES}},
         "Échec de la suppression de B : Accès refusé"},
        {{RemovalResult::AsideFolderTaken},
         "Conservé : B (une autre analyse a repris le sous-dossier où la suppression met les "
         "copies de côté)"},
        {RemovalOutcome{RemovalResult::StorageGone, SystemError{ENOTCONN}}.With(
             LeftAside{".vostrane-en-cours-0f/B", SystemError{ENOTCONN}}),
         "Conservé : B (le support du dossier ne répond plus (Le serveur du fichier ne répond "
         "pas)), resté dans .vostrane-en-cours-0f/B : Le serveur du fichier ne répond pas"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemovalOutcomeLine(c.outcome, "B", "A").toStdString(), c.line);
}

TEST(RemovalTexts, WhatARecoveryDidNamesTheFilesTheFirstFewAndHowManyMore) {
    // Seven files put back and one that was not make the 8 set aside in the expected text.
    std::vector<RecoveredFile> many;
    // The text names five files at most here: f1 to f5 are listed and f6 and f7 become "2 autres".
    // With fewer entries the shortening would go untested.
    for (int i = 1; i <= 7; ++i)
        many.push_back({".vostrane-en-cours-0f/f" + std::to_string(i), "f" + std::to_string(i), 0});
    // A nonzero error marks a file that could not be put back; it is named by its hidden path in a
    // sentence of its own and left out of the list of restored names.
    many.push_back({".vostrane-en-cours-0f/g", "", SystemError{EPERM}});
    using File = RecoveredFile;
    const File heldWithB = File::SubfolderLeftAlone(".vostrane-en-cours-0f", {"B"}, false);
    const File heldWithCD = File::SubfolderLeftAlone(".vostrane-en-cours-1e", {"C", "D"}, false);
    // A subfolder with no names cannot promise that files will come back, so it gets a different
    // sentence from the ones above.
    const File heldEmpty = File::SubfolderLeftAlone(".vostrane-en-cours-2d", {}, false);
    const File heldEmptyToo = File::SubfolderLeftAlone(".vostrane-en-cours-3c", {}, false);
    const File earlierAtWork =
        File::HiddenFileLeftAlone(".vostrane-doublon-vérifié-42-1-0F", false);
    // What this subfolder holds is unknown, so the text gives the reason it could not be opened
    // and counts no files.
    const File unopened = File::SubfolderOutOfReach(".vostrane-en-cours-4b", SystemError{EACCES});
    // Sentences follow the kind of entry, not the order of the input. In the mixed row an empty
    // subfolder comes first, yet the restored file B (conservé 1) is told first, then C and D, and
    // the two empty subfolders share the last sentence. Only restored or failed files count as set
    // aside, hence "un fichier" there. Verbs, articles and pronouns must agree with the number of
    // names.
    const struct Case {
        std::vector<RecoveredFile> files;
        const char* text;
    } cases[] = {
        {{{".vostrane-en-cours-0f/B", "B", 0}},
         "Une suppression interrompue avait mis un fichier de côté. Le fichier B a été remis dans "
         "le dossier."},
        {many,
         "Une suppression interrompue avait mis 8 fichiers de côté. Les fichiers f1, f2, f3, f4, "
         "f5 et 2 autres ont été remis dans le dossier. Le fichier .vostrane-en-cours-0f/g "
         "(Opération non autorisée) n'a pas pu être remis dans le dossier\u00a0: il reste à "
         "l'écart."},
        {{heldWithB},
         "Le fichier B reste à l'écart, dans le sous-dossier caché .vostrane-en-cours-0f, car une "
         "autre suppression s'en occupe ou vient de s'arrêter\u00a0: une analyse lancée dans "
         "quelques minutes le remettra dans le dossier."},
        {{heldWithB, heldWithCD},
         "Les fichiers B, C, D restent à l'écart, dans les sous-dossiers cachés "
         ".vostrane-en-cours-0f, .vostrane-en-cours-1e, car une autre suppression s'en occupe ou "
         "vient de s'arrêter\u00a0: une analyse lancée dans quelques minutes les remettra dans le "
         "dossier."},
        {{heldEmpty},
         "Une autre suppression travaille dans le dossier ou vient de s'y arrêter\u00a0: son "
         "sous-dossier caché .vostrane-en-cours-2d ne contenait aucun fichier."},
        {{heldEmpty, {".vostrane-en-cours-0f/B", "B (conservé 1)", 0}, heldWithCD, heldEmptyToo},
         "Une suppression interrompue avait mis un fichier de côté. Le fichier B (conservé 1) a "
         "été remis dans le dossier. Les fichiers C, D restent à l'écart, dans le sous-dossier "
         "caché .vostrane-en-cours-1e, car une autre suppression s'en occupe ou vient de "
         "s'arrêter\u00a0: une analyse lancée dans quelques minutes les remettra dans le "
         "dossier. D'autres suppressions travaillent dans le dossier ou viennent de s'y "
         "arrêter\u00a0: leurs sous-dossiers cachés .vostrane-en-cours-2d, .vostrane-en-cours-3c "
         "ne contenaient aucun fichier."},
        {{earlierAtWork, unopened},
         "Le fichier caché .vostrane-doublon-vérifié-42-1-0F, qu'une version précédente de "
         "Vostrane a mis de côté, reste tel quel, car elle s'en occupe peut-être "
         "encore\u00a0: une analyse lancée dans quelques minutes lui redonnera un nom visible. "
         "Le sous-dossier caché .vostrane-en-cours-4b (Accès refusé) n'a pas pu être "
         "ouvert\u00a0: ce qu'il contient reste à l'écart."},
        // A name is shown as it is, never read as a part of the sentence.
        {{File::SubfolderLeftAlone(".vostrane-en-cours-0f", {"%2 %1"}, false)},
         "Le fichier %2 %1 reste à l'écart, dans le sous-dossier caché .vostrane-en-cours-0f, car "
         "une autre suppression s'en occupe ou vient de s'arrêter\u00a0: une analyse lancée dans "
         "quelques minutes le remettra dans le dossier."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecoveredFilesText(c.files).toStdString(), c.text);
}

TEST(FolderPath, ExpansionIsLexical) {
    // Lexical means that ".." cancels the name before it without asking the file system, so these
    // paths need not exist and links are not followed. In "/a/b/../../.." the third ".." has
    // nothing left to cancel and stays at the root. Doubled and trailing slashes go.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c"}, {"/..", "/"}, {"/", "/"},
        {"//x", "/x"},         {"/a/b/../../..", "/"},
    };
    for (const auto& [name, full] : cases)
        EXPECT_EQ(FullPath(name), full) << name;
}

TEST(FolderPath, TheEmptyPathIsTheRoot) {
    // Only the empty path is replaced; another path comes back unchanged.
    EXPECT_EQ(FolderOrRoot(""), "/");
    EXPECT_EQ(FolderOrRoot("/photos"), "/photos");
}

} // namespace
