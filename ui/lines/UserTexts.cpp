/*
 * Turns the error values, removal outcomes and names of the lower layers into the French texts the
 * window shows. Fixed labels come back as they are, while a message that gives a cause takes it
 * from FrenchErrorReason, which ends in one table of errno codes. Log lines are built as QString
 * with names passed through DisplayText; failure messages are built as std::string around quoted
 * full paths. Nothing here keeps state, so the functions can be called in any order.
 */
#include "ui/lines/UserTexts.h"

#include "core/removal/AsideFolderTakenError.h"
#include "core/removal/FolderChangedError.h"
#include "core/removal/StorageGoneError.h"
#include "platform/FileErrors.h"
#include "platform/FolderPath.h"
#include "ui/lines/DisplayText.h"

#include <QStringList>

#include <cerrno>

namespace {

// fromStdString reads its input as UTF-8, so the accented literals of the reasons below must be
// compiled as UTF-8 to show correctly in the log.
QString Reason(const FileProblem& Problem) {
    return QString::fromStdString(FrenchErrorReason(Problem));
}

std::string QuotedFullPath(const std::string& Path) {
    return "\"" + FullPath(Path) + "\"";
}

// Why sits inside the closing parenthesis, so it must come without a final full stop: "Conservé :
// a.jpg (modifié pendant la vérification)".
QString CopyStays(const std::string& Name, const QString& Why) {
    return QStringLiteral("Conservé : ") + DisplayText(Name) + QStringLiteral(" (") + Why +
           QLatin1Char(')');
}

// Nothing closes the line after Why, so that FateText can carry it on with a comma.
QString RemovalFailed(const std::string& Name, const QString& Why) {
    return QStringLiteral("Échec de la suppression de ") + DisplayText(Name) +
           QStringLiteral(" : ") + Why;
}

} // namespace

QString ApplicationNameText() {
    return QStringLiteral("Vostrane");
}

QString DescriptionText() {
    return QStringLiteral(
        "Ce logiciel permet de détecter et de supprimer les doublons dans un répertoire d'images");
}

QString ScanButtonText() {
    return QStringLiteral("Ouvrir le répertoire d'images et en détecter les doublons");
}

QString RemoveButtonText() {
    return QStringLiteral("Supprimer les doublons du dossier");
}

QString LogPaneAccessibleName() {
    return QStringLiteral("Journal");
}

QString LogPaneAccessibleDescription() {
    return QStringLiteral("Les fichiers lus, les fichiers de même contenu regroupés sous leur "
                          "empreinte MD5, puis les copies supprimées");
}

// With 3 and "a.jpg" this gives "3 Lecture de a.jpg"; QString::number puts no separators between
// thousands, whatever the locale.
QString ReadingLine(size_t Counter, std::string_view Name) {
    return QString::number(Counter) + ReadingLineMiddle() + DisplayText(Name);
}

// The spaces at both ends belong to the text: nothing else separates the counter from the name.
QString ReadingLineMiddle() {
    return QStringLiteral(" Lecture de ");
}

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

// The figure repeats TextPane::kCopyLimit, 256 << 20 = 268435456 characters, so the two have to
// change together.
QString SelectionTooLargeText() {
    return QStringLiteral(
        "La sélection est trop grande pour être copiée (plus de 256 Mio de texte). Rien n'a été "
        "copié.");
}

QString DoneText() {
    return QStringLiteral("Terminé !");
}

namespace {

// Words the result alone, as if the copy still had its own name; RemovalOutcomeLine adds where it
// went when that is not so.
QString OutcomeLineUnderOwnName(const RemovalOutcome& Outcome, const std::string& Name,
                                const std::string& KeptName) {
    // There is no default, so that a compiler that checks enum switches can point out a result
    // added without its text.
    switch (Outcome.Result) {
    case RemovalResult::Removed:
    case RemovalResult::AlreadyGone:
        return QString();
    case RemovalResult::WriteProtected:
        return RemovalFailed(Name, QStringLiteral("fichier en lecture seule"));
    case RemovalResult::CopyUnreadable:
        return CopyStays(Name, Reason(Outcome.Problem));
    // Here the problem is that of the kept file, not of the copy, so the kept name goes before the
    // reason: "Conservé : b.jpg (a.jpg : Accès refusé)".
    case RemovalResult::KeptUnreadable:
        return CopyStays(Name,
                         DisplayText(KeptName) + QStringLiteral(" : ") + Reason(Outcome.Problem));
    case RemovalResult::SameFile:
        return CopyStays(Name, QStringLiteral("même fichier que ") + DisplayText(KeptName));
    case RemovalResult::KeptIsLink:
        return CopyStays(Name,
                         DisplayText(KeptName) +
                             QStringLiteral(" est un lien symbolique, qui ne garde pas le contenu "
                                            "dans le dossier"));
    case RemovalResult::DifferentContent:
        return CopyStays(Name, QStringLiteral("contenu différent de ") + DisplayText(KeptName));
    case RemovalResult::ChangedDuringCheck:
        return CopyStays(Name, QStringLiteral("modifié pendant la vérification"));
    // LinkName is read for this result alone; the link named is neither the copy nor the kept
    // file.
    case RemovalResult::TargetOfLink:
        return CopyStays(Name, QStringLiteral("le lien symbolique ") +
                                   DisplayText(Outcome.LinkName) + QStringLiteral(" mène à lui"));
    case RemovalResult::MoveFailed:
    case RemovalResult::UnlinkFailed:
        return RemovalFailed(Name, Reason(Outcome.Problem));
    case RemovalResult::AsideFolderTaken:
        return CopyStays(Name, QStringLiteral("une autre analyse a repris le sous-dossier où la "
                                              "suppression met les copies de côté"));
    // The reason has its own parentheses inside those of CopyStays, so this line ends with two
    // closing ones.
    case RemovalResult::StorageGone:
        return CopyStays(Name, QStringLiteral("le support du dossier ne répond plus (") +
                                   Reason(Outcome.Problem) + QLatin1Char(')'));
    }
    // Reached only by a value outside the enumerators; such a result adds no line of its own.
    return QString();
}

// Where a copy that could not go back stays, and why.
QString AsideText(const LeftAside& Aside) {
    const QString place = DisplayText(Aside.Place);
    // ENOENT means that the file is no longer in the place it was set aside to, so saying it
    // stayed there would be false. Any other error leaves it there, and the reason follows: ",
    // resté dans PLACE : Accès refusé".
    switch (Aside.Why.Errno) {
    case ENOENT:
        return QStringLiteral(", qui n'est plus dans ") + place +
               QStringLiteral(" où il avait été mis de côté (une autre analyse a pu le remettre "
                              "dans le dossier)");
    default:
        return QStringLiteral(", resté dans ") + place + QStringLiteral(" : ") + Reason(Aside.Why);
    }
}

// Where the copy is now, when it is not under its own name.
QString FateText(const CopyFate& Fate) {
    // get_if gives null when the fate holds another alternative, so at most one of the two
    // branches applies. Both fragments begin with a comma because they continue a line already
    // begun.
    if (const auto* other = std::get_if<UnderAnotherName>(&Fate))
        return QStringLiteral(", renommé ") + DisplayText(other->Name) +
               (other->OwnNameRefused ? QStringLiteral(" car le support refuse son nom")
                                      : QStringLiteral(" car son nom a été repris entre-temps"));
    if (const auto* aside = std::get_if<LeftAside>(&Fate))
        return AsideText(*aside);
    // Any other fate adds nothing, and the line stays as the result worded it.
    return QString();
}

} // namespace

// A copy changed during the check whose name was taken meanwhile gives "Conservé : a.jpg (modifié
// pendant la vérification), renommé b.jpg car son nom a été repris entre-temps". The result must
// come first, since the fate is only the end of a sentence.
QString RemovalOutcomeLine(const RemovalOutcome& Outcome, const std::string& Name,
                           const std::string& KeptName) {
    return OutcomeLineUnderOwnName(Outcome, Name, KeptName) + FateText(Outcome.Fate);
}

namespace {

// What the system's error codes mean, in French; any other is given by its number.
struct SystemReason {
    int code;
    // Starts with a capital and has no final full stop, since it is placed after a full stop,
    // after a colon or inside parentheses.
    const char* text;
};
// The search takes the first entry whose code matches, so a second entry for the same value would
// never be reached. That includes two names for one number, such as EAGAIN and EWOULDBLOCK on
// Linux.
constexpr SystemReason kSystemReasons[] = {
    // A lease refused, or a conflicting lease on a non-blocking open.
    {EAGAIN, "Le fichier est utilisé par un autre processus"},
    {ENOENT, "Le fichier spécifié est introuvable"},
    {EACCES, "Accès refusé"},
    {EPERM, "Opération non autorisée"},
    {EISDIR, "Le chemin désigne un dossier"},
    {ENOTDIR, "Un élément du chemin n'est pas un dossier"},
    {ELOOP, "Trop de niveaux de liens symboliques"},
    {ENAMETOOLONG, "Le nom du fichier est trop long"},
    {EIO, "Erreur d'entrée/sortie sur le périphérique"},
    {EMFILE, "Trop de fichiers ouverts par le programme"},
    {ENFILE, "Trop de fichiers ouverts sur le système"},
    {ENOMEM, "Mémoire insuffisante"},
    {EROFS, "Le système de fichiers est en lecture seule"},
    {ETXTBSY, "Le fichier exécutable est en cours d'utilisation"},
    {EBUSY, "Le périphérique ou la ressource est occupé"},
    {EOVERFLOW, "Le fichier est trop volumineux"},
    {EFBIG, "Le fichier est trop volumineux"},
    {ENXIO, "Le périphérique est introuvable"},
    {ENODEV, "Le périphérique est introuvable"},
    {EINVAL, "Paramètre incorrect"},
    {ESTALE, "Le fichier n'est plus accessible sur le serveur"},
    {ENOTCONN, "Le serveur du fichier ne répond pas"},
    {EHOSTDOWN, "Le serveur du fichier ne répond pas"},
    {ETIMEDOUT, "Le serveur du fichier ne répond pas"},
    {EINTR, "L'opération a été interrompue"},
    {ENOSPC, "Espace insuffisant sur le disque"},
    {EEXIST, "Un fichier de ce nom existe déjà"},
};

std::string FrenchSystemReason(int Code) {
    for (const SystemReason& reason : kSystemReasons)
        if (reason.code == Code)
            return reason.text;
    // A code without an entry still gives something to look up: 5000 becomes "Erreur système
    // 5000".
    return "Erreur système " + std::to_string(Code);
}

} // namespace

// The kind is looked at before the error code: System.Errno is read only for a problem that came
// from a system call.
std::string FrenchErrorReason(const FileProblem& Problem) {
    switch (Problem.Kind) {
    case FileProblem::Cause::NotRegularFile:
        return "Ce n'est pas un fichier ordinaire";
    case FileProblem::Cause::InUse:
        // Borrows the text of EAGAIN, so that a file found in use reads the same whichever way it
        // was noticed.
        return FrenchSystemReason(EAGAIN);
    case FileProblem::Cause::System:
        break;
    }
    return FrenchSystemReason(Problem.System.Errno);
}

namespace {

// List leaves the switch for the last return, which speaks of a folder; the other two speak of a
// file. The literals returned live as long as the program, so the pointer stays valid.
const char* FileErrorLead(FileError::Action What) {
    switch (What) {
    case FileError::Action::Open:
        return "Impossible d'ouvrir le fichier";
    case FileError::Action::Read:
        return "Erreur de lecture du fichier";
    case FileError::Action::List:
        break;
    }
    return "Erreur de lecture du dossier";
}

} // namespace

// Opening "/photos/a.jpg" without permission gives: Impossible d'ouvrir le fichier
// "/photos/a.jpg". Accès refusé. The last full stop is left to the caller.
std::string FileErrorText(const FileError& Error) {
    return std::string(FileErrorLead(Error.What())) + " " + QuotedFullPath(Error.Path()) + ". " +
           FrenchErrorReason(Error.Problem());
}

// Each of the three texts states that no file was removed, so this error fits only a pass that
// stops before its first removal.
std::string FolderChangedText(const FolderChangedError& Error) {
    const std::string folder = QuotedFullPath(FolderOrRoot(Error.Folder()));
    switch (Error.Reason()) {
    case FolderChangedError::Why::Gone:
        return "Le dossier " + folder +
               " n'existe plus : il a été supprimé, renommé ou déplacé depuis l'analyse. Aucun "
               "fichier n'a été supprimé";
    // The reason stands mid-message here, so its full stop is added by hand, unlike at the end of
    // FileErrorText.
    case FolderChangedError::Why::Unreadable:
        return "Impossible d'ouvrir le dossier " + folder + ". " +
               FrenchErrorReason(Error.Error()) + ". Aucun fichier n'a été supprimé";
    case FolderChangedError::Why::Replaced:
        break;
    }
    return "Le dossier " + folder +
           " n'est plus celui qui a été analysé : il a été remplacé depuis l'analyse. Aucun "
           "fichier n'a été supprimé, relancez l'analyse";
}

std::string AsideFolderTakenText(const AsideFolderTakenError& Error) {
    return "La suppression s'est arrêtée\u00a0: une autre analyse du dossier " +
           QuotedFullPath(FolderOrRoot(Error.Folder())) + " a repris le sous-dossier " +
           Error.Subfolder() +
           ", où elle mettait les copies de côté le temps des dernières vérifications, en le "
           "croyant abandonné (cet ordinateur a pu être mis en veille). Les copies qui "
           "restaient à supprimer sont toutes restées dans le dossier. Relancez l'analyse avant "
           "de supprimer à nouveau";
}

// The last words promise that a new scan puts the set-aside copy back, so they must change if that
// recovery does. The system's reason goes in parentheses, as in the log line for the same result.
std::string StorageGoneText(const StorageGoneError& Error) {
    return "La suppression s'est arrêtée\u00a0: le dossier " +
           QuotedFullPath(FolderOrRoot(Error.Folder())) + " ne répond plus (" +
           FrenchErrorReason(Error.Error()) +
           ")\u00a0: le support a pu être retiré ou la connexion perdue. Les copies qui restaient "
           "à "
           "supprimer n'ont pas été touchées, et une copie mise de côté le temps des dernières "
           "vérifications reste sur le support, dans son sous-dossier caché. Rebranchez le support "
           "ou rétablissez la connexion, puis relancez l'analyse\u00a0: elle remettra cette copie "
           "dans le dossier";
}

// Takes no error value: the text itself names both likely causes, too many programs or too little
// memory, and says what to do.
std::string ThreadsRefusedText() {
    return "L'analyse n'a pas pu démarrer\u00a0: le système refuse de lancer les tâches dont elle "
           "a besoin (trop de programmes en cours, ou la mémoire manque). Fermez des programmes, "
           "puis relancez l'analyse";
}

std::string UnexpectedErrorText() {
    return "Erreur inattendue";
}
