/*
 * Words the message that tells the user what became of files a removal had set aside. Sorted goes
 * once over the recovered files and puts the display text of each into one or more lists of a
 * Told, by whether it was left alone, failed or was put back. The sentence functions then read
 * these lists and append to one QStringList, in the order the user reads them. An empty list gives
 * no sentence, so no recovered files give an empty text. Names are escaped by DisplayText as they
 * enter a list; nothing later does it.
 */
#include "ui/lines/RecoveryBoxText.h"

#include "core/recovery/AsideNames.h"
#include "ui/lines/DisplayText.h"
#include "ui/lines/UserTexts.h"

#include <QStringList>

namespace {

QString Reason(const FileProblem& Problem) {
    return QString::fromStdString(FrenchErrorReason(Problem));
}

// The first few names, and how many more.
QString NameList(const QStringList& Names) {
    constexpr int kShown = 5;
    // mid stops at the end of a shorter list, so up to five names are all shown. Seven names give
    // the first five, then " et 2 autres".
    QString list = Names.mid(0, kShown).join(QStringLiteral(", "));
    if (Names.size() > kShown)
        list += QStringLiteral(" et %1 autres").arg(Names.size() - kShown);
    return list;
}

// The sentence for one name or for several, with the list in place of %1.
QString ByCount(const QStringList& Names, const QString& One, const QString& Several) {
    // Names must not be empty: it would take the plural with nothing in place of %1. A file name
    // that itself contains "%1" comes out unchanged, since arg does not search the text it has
    // just put in.
    return (Names.size() == 1 ? One : Several).arg(NameList(Names));
}

// What the files of a recovery became, sorted by what the box says of them.
struct Told {
    // back holds the names the files have now; stayed holds the names they were set aside under,
    // each with its reason in parentheses.
    QStringList back, stayed;
    // Subfolders left alone, with the files they hold; those whose storage's time could not be
    // read, apart.
    QStringList waiting, holding, empty, waitingUntold, holdingUntold;
    // Hidden files of the folder itself left alone: an earlier version's, a full card's, and
    // those of either whose storage's time could not be read.
    QStringList earlier, lone, hiddenUntold;
    // Subfolders that were not left alone but met an error, each with its reason in parentheses.
    QStringList unopened;
};

// Fills waiting and holding together, and likewise their two Untold counterparts: a subfolder
// enters the second list only when its files entered the first. StaysIn needs this, as it names
// both lists in one sentence. A subfolder S with files A and B adds A and B to waiting and S to
// holding.
void SortSubfolderLeftAlone(const RecoveredFile& File, Told& Into) {
    const QString was = DisplayText(File.Was);
    QStringList& files = File.TimeUnknown ? Into.waitingUntold : Into.waiting;
    for (const std::string& name : File.Inside)
        files << DisplayText(name);
    // With no file inside, an unknown time makes no difference: the subfolder goes to empty either
    // way.
    if (File.Inside.empty())
        Into.empty << was;
    else
        (File.TimeUnknown ? Into.holdingUntold : Into.holding) << was;
}

// The unknown time is tested first, so hiddenUntold takes both kinds of hidden name.
// IsEarlierAsideName and OwnNameOf get the raw bytes of Was, not the escaped text. An entry of
// lone is the file's own name followed by the hidden one in parentheses, joined into a single
// string so that the list's size still counts files.
void SortHiddenFileLeftAlone(const RecoveredFile& File, Told& Into) {
    const QString was = DisplayText(File.Was);
    if (File.TimeUnknown)
        Into.hiddenUntold << was;
    else if (IsEarlierAsideName(File.Was))
        Into.earlier << was;
    else
        Into.lone << DisplayText(OwnNameOf(File.Was)) + QStringLiteral(" (") + was +
                         QLatin1Char(')');
}

Told Sorted(const std::vector<RecoveredFile>& Files) {
    Told told;
    for (const RecoveredFile& file : Files) {
        // LeftAlone is tested before Error, so an entry left alone is never listed as a failure
        // and an error it carries is not shown. An entry that was neither left alone nor failed
        // goes to back under its new name.
        if (file.LeftAlone && file.Subfolder)
            SortSubfolderLeftAlone(file, told);
        else if (file.LeftAlone)
            SortHiddenFileLeftAlone(file, told);
        else if (!file.Error.Failed())
            told.back << DisplayText(file.Now);
        else
            (file.Subfolder ? told.unopened : told.stayed)
                << DisplayText(file.Was) + QStringLiteral(" (") + Reason(file.Error) +
                       QLatin1Char(')');
    }
    return told;
}

void PutBackSentences(const Told& Files, QStringList& Sentences) {
    // Only files put back or that could not be put back are counted; those left alone and unopened
    // subfolders have sentences of their own. Two in back and one in stayed give "3 fichiers",
    // then a plural sentence for the two and a singular one for the third. A sum of zero adds no
    // sentence here.
    const int setAside = Files.back.size() + Files.stayed.size();
    if (setAside == 1)
        Sentences << QStringLiteral("Une suppression interrompue avait mis un fichier de côté.");
    else if (setAside > 1)
        Sentences << QStringLiteral("Une suppression interrompue avait mis %1 fichiers de côté.")
                         .arg(setAside);
    if (!Files.back.isEmpty())
        Sentences << ByCount(Files.back,
                             QStringLiteral("Le fichier %1 a été remis dans le dossier."),
                             QStringLiteral("Les fichiers %1 ont été remis dans le dossier."));
    if (!Files.stayed.isEmpty())
        Sentences << ByCount(Files.stayed,
                             QStringLiteral("Le fichier %1 n'a pas pu être remis dans le "
                                            "dossier\u00a0: il reste à l'écart."),
                             QStringLiteral("Les fichiers %1 n'ont pas pu être remis dans le "
                                            "dossier\u00a0: ils restent à l'écart."));
}

// "Le fichier B reste à l'écart, dans le sous-dossier caché S" and its plural.
QString StaysIn(const QStringList& Files, const QStringList& Subfolders) {
    // Both lists must hold a name. Each half takes its own singular or plural, so two files in one
    // subfolder give "Les fichiers A, B restent à l'écart, dans le sous-dossier caché S". Both
    // halves go into one arg call, which replaces %1 and %2 together: with two calls in a row, a
    // "%2" within a file name would be replaced too.
    return QStringLiteral("%1 à l'écart, %2")
        .arg(ByCount(Files, QStringLiteral("Le fichier %1 reste"),
                     QStringLiteral("Les fichiers %1 restent")),
             ByCount(Subfolders, QStringLiteral("dans le sous-dossier caché %1"),
                     QStringLiteral("dans les sous-dossiers cachés %1")));
}

// Agrees with the files, not with the subfolders that hold them: two files in one subfolder take
// "les remettra".
QString Pronoun(const QStringList& Files) {
    return Files.size() == 1 ? QStringLiteral("le") : QStringLiteral("les");
}

void SubfolderSentences(const Told& Files, QStringList& Sentences) {
    // The lists go in pairs, waiting with holding and waitingUntold with holdingUntold, as
    // SortSubfolderLeftAlone filled them. Mixed pairs would name subfolders that do not hold these
    // files, or an empty list.
    if (!Files.waiting.isEmpty())
        Sentences << QStringLiteral("%1, car une autre suppression s'en occupe ou vient de "
                                    "s'arrêter\u00a0: une analyse lancée dans quelques minutes "
                                    "%2 remettra dans le dossier.")
                         .arg(StaysIn(Files.waiting, Files.holding), Pronoun(Files.waiting));
    // Can follow the sentence above, when the time was read for some subfolders and not for
    // others. The pronoun is %2 here as well, and one arg call fills both places.
    if (!Files.waitingUntold.isEmpty())
        Sentences << QStringLiteral("%1\u00a0: l'heure du support n'a pas pu être lue (il est "
                                    "peut-être plein), si bien que rien ne dit qu'une autre "
                                    "suppression ne s'en occupe plus. Libérez de la place sur le "
                                    "support, puis relancez l'analyse\u00a0: elle %2 remettra "
                                    "dans le dossier.")
                         .arg(StaysIn(Files.waitingUntold, Files.holdingUntold),
                              Pronoun(Files.waitingUntold));
    // There is no file to name, so the sentence names the subfolders themselves and promises
    // nothing about a later scan.
    if (!Files.empty.isEmpty())
        Sentences << ByCount(Files.empty,
                             QStringLiteral("Une autre suppression travaille dans le dossier ou "
                                            "vient de s'y arrêter\u00a0: son sous-dossier caché "
                                            "%1 ne contenait aucun fichier."),
                             QStringLiteral("D'autres suppressions travaillent dans le dossier ou "
                                            "viennent de s'y arrêter\u00a0: leurs sous-dossiers "
                                            "cachés %1 ne contenaient aucun fichier."));
}

void HiddenFileSentences(const Told& Files, QStringList& Sentences) {
    // These entries show the hidden name alone, and the sentence promises a visible name rather
    // than a return to the folder.
    if (!Files.earlier.isEmpty())
        Sentences << ByCount(Files.earlier,
                             QStringLiteral("Le fichier caché %1, qu'une version précédente de "
                                            "Vostrane a mis de côté, reste tel quel, car elle s'en "
                                            "occupe peut-être encore\u00a0: une analyse lancée "
                                            "dans quelques minutes lui redonnera un nom visible."),
                             QStringLiteral("Les fichiers cachés %1, qu'une version précédente "
                                            "de Vostrane a mis de côté, restent tels quels, car "
                                            "elle s'en occupe peut-être encore\u00a0: une analyse "
                                            "lancée dans quelques minutes leur redonnera un nom "
                                            "visible."));
    // "ce nom caché" refers to the name in parentheses that SortHiddenFileLeftAlone put after the
    // file's own name; the sentence would not make sense with an entry that lacks it.
    if (!Files.lone.isEmpty())
        Sentences << ByCount(Files.lone,
                             QStringLiteral("Le fichier %1, mis de côté sous ce nom caché par "
                                            "une suppression, reste tel quel, car elle s'en occupe "
                                            "peut-être encore\u00a0: une analyse lancée dans "
                                            "quelques minutes le remettra dans le dossier."),
                             QStringLiteral("Les fichiers %1, mis de côté sous ces noms cachés "
                                            "par une suppression, restent tels quels, car elle "
                                            "s'en occupe peut-être encore\u00a0: une analyse "
                                            "lancée dans quelques minutes les remettra dans le "
                                            "dossier."));
    // The list mixes both kinds of hidden file, so the sentence does not say what set them aside
    // and promises only a visible name, which fits either.
    if (!Files.hiddenUntold.isEmpty())
        Sentences << ByCount(Files.hiddenUntold,
                             QStringLiteral("Le fichier caché %1 reste tel quel\u00a0: l'heure du "
                                            "support n'a pas pu être lue (il est peut-être plein). "
                                            "Libérez de la place sur le support, puis relancez "
                                            "l'analyse\u00a0: elle lui redonnera un nom visible."),
                             QStringLiteral("Les fichiers cachés %1 restent tels quels\u00a0: "
                                            "l'heure du support n'a pas pu être lue (il est "
                                            "peut-être plein). Libérez de la place sur le "
                                            "support, puis relancez l'analyse\u00a0: elle leur "
                                            "redonnera un nom visible."));
}

} // namespace

// Each sentence names the files the user looks for; a no-break space keeps every colon on the
// line of the word before it, as French typography has it.
QString RecoveredFilesText(const std::vector<RecoveredFile>& Files) {
    const Told told = Sorted(Files);
    QStringList sentences;
    PutBackSentences(told, sentences);
    SubfolderSentences(told, sentences);
    HiddenFileSentences(told, sentences);
    // What these subfolders hold could not be listed, so only the subfolders are named, each with
    // the reason Sorted added.
    if (!told.unopened.isEmpty())
        sentences << ByCount(told.unopened,
                             QStringLiteral("Le sous-dossier caché %1 n'a pas pu être "
                                            "ouvert\u00a0: ce qu'il contient reste à l'écart."),
                             QStringLiteral("Les sous-dossiers cachés %1 n'ont pas pu être "
                                            "ouverts\u00a0: ce qu'ils contiennent reste à "
                                            "l'écart."));
    // Each sentence brings its own full stop, so a space is enough to make one paragraph of them.
    return sentences.join(QLatin1Char(' '));
}
