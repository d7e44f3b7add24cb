/*
 * Builds the French texts of the window, some fixed, some made from file names and removal
 * outcomes. Names arrive as raw bytes and go through DisplayText before they are joined to
 * anything, so a control character in a name cannot break a line. An outcome enters at
 * RemovalOutcomeLine, gets its wording from the switch in OutcomeLineUnderOwnName by way of Kept
 * or Failed, and gains a suffix when StaysAs is set. The functions share no state.
 */
#include "UserTexts.h"

#include "DisplayText.h"
#include "ErrorReasons.h"
#include "NumberText.h"

namespace {

// fromStdString decodes UTF-8, so the reason must come in that encoding for its accents to show.
QString Reason(int ErrorCode) {
    return QString::fromStdString(ReasonInMessage(ErrorCode));
}

// Name is escaped here but Why goes in as it is: a caller that puts a file name into Why passes it
// through DisplayText first.
QString Kept(const std::string& Name, const QString& Why) {
    return QStringLiteral("Conservé : ") + DisplayText(Name) + QStringLiteral(" (") + Why +
           QLatin1Char(')');
}

// Serves the cases where the deletion itself is reported as failed, a read-only file or a refused
// unlink; the other reported results use Kept.
QString Failed(const std::string& Name, const QString& Why) {
    return QStringLiteral("Échec de la suppression de ") + DisplayText(Name) +
           QStringLiteral(" : ") + Why;
}

} // namespace

QString WindowCaption() {
    return QStringLiteral("Vostrane");
}

QString Label1Caption() {
    return QStringLiteral(
        "Ce logiciel permet de détecter et de supprimer les doublons dans un répertoire d'images");
}

QString Button1Caption() {
    return QStringLiteral("Ouvrir le répertoire d'images et en détecter les doublons");
}

QString Button2Caption() {
    return QStringLiteral("Supprimer les doublons du dossier");
}

QString ReadingLine(int32_t Counter, const std::string& Name) {
    return QString::fromLatin1(IntToStr(Counter)) + QLatin1String(" Lecture de ") +
           DisplayText(Name);
}

// DigestReport measures its lines from the size of this text and of DigestLineEnd: 6 + 32 + 2 = 40
// characters for a header line. Rewording either one therefore keeps the measured lengths right.
QString DigestLineStart() {
    return QStringLiteral("MD5 : ");
}

QString DigestLineEnd() {
    return QStringLiteral(" :");
}

QString FileLineStart() {
    return QStringLiteral("Fichier : ");
}

QString RemovalAttemptLineStart() {
    return QStringLiteral("Suppression de ");
}

QString NoFolderChosenText() {
    return QStringLiteral("Erreur ! Veuillez sélectionner un répertoire d'abord !");
}

QString SelectionTooLargeText() {
    return QStringLiteral(
        "La sélection est trop grande pour être copiée (plus de 256 Mio de texte). Rien n'a été "
        "copié.");
}

QString DoneText() {
    return QStringLiteral("Terminé !");
}

namespace {

QString OutcomeLineUnderOwnName(const RemovalOutcome& Outcome, const std::string& Name,
                                const std::string& KeptName) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a result added later. Until it has a case here, such a result gives the empty text at
    // the end.
    switch (Outcome.Result) {
    case RemovalResult::Removed:
    case RemovalResult::AlreadyGone:
        return QString();
    case RemovalResult::WriteProtected:
        return Failed(Name, QStringLiteral("fichier en lecture seule"));
    case RemovalResult::CopyUnreadable:
        return Kept(Name, Reason(Outcome.ErrorCode));
    case RemovalResult::KeptUnreadable:
        // The error code concerns the other copy here, so that copy's name precedes the reason:
        // "Conservé : b.jpg (a.jpg : REASON)".
        return Kept(Name,
                    DisplayText(KeptName) + QStringLiteral(" : ") + Reason(Outcome.ErrorCode));
    case RemovalResult::SameFile:
        return Kept(Name, QStringLiteral("même fichier que ") + DisplayText(KeptName));
    case RemovalResult::DifferentContent:
        return Kept(Name, QStringLiteral("contenu différent de ") + DisplayText(KeptName));
    case RemovalResult::ChangedDuringCheck:
        return Kept(Name, QStringLiteral("modifié pendant la vérification"));
    case RemovalResult::NoSafeMove:
        return Kept(Name, QStringLiteral("ce système de fichiers ne permet pas de le mettre de "
                                         "côté sans risque avant de le supprimer"));
    case RemovalResult::UnlinkFailed:
        return Failed(Name, Reason(Outcome.ErrorCode));
    }
    return QString();
}

} // namespace

QString RemovalOutcomeLine(const RemovalOutcome& Outcome, const std::string& Name,
                           const std::string& KeptName) {
    const QString line = OutcomeLineUnderOwnName(Outcome, Name, KeptName);
    // With StaysAs "c.jpg", a line "Conservé : b.jpg (...)" goes on with ", renommé c.jpg car son
    // nom a été repris entre-temps".
    if (Outcome.StaysAs.empty())
        return line;
    return line + QStringLiteral(", renommé ") + DisplayText(Outcome.StaysAs) +
           QStringLiteral(" car son nom a été repris entre-temps");
}
