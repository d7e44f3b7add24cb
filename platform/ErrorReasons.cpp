/*
 * Turns an errno value or one of the program's own causes into a French sentence, and trims that
 * sentence so that it can stand inside a longer message. ReasonInMessage chains the two steps: the
 * table gives a full sentence, then TrimReason cuts its end.
 */
#include "ErrorReasons.h"

#include <cerrno>

std::string FrenchErrorReason(int ErrorCode) {
    // The program's own causes are negative and errno values positive, so one switch can hold both
    // without a clash.
    switch (ErrorCode) {
    case kErrorNotRegularFile:
        return "Ce n'est pas un fichier ordinaire.";
    case kErrorFileInUse:
    case EAGAIN: // a lease refused, or a conflicting lease on a non-blocking open
        return "Le fichier est utilisé par un autre processus.";
    case ENOENT:
        return "Le fichier spécifié est introuvable.";
    case EACCES:
        return "Accès refusé.";
    case EPERM:
        return "Opération non autorisée.";
    case EISDIR:
        return "Le chemin désigne un dossier.";
    case ENOTDIR:
        return "Un élément du chemin n'est pas un dossier.";
    case ELOOP:
        return "Trop de niveaux de liens symboliques.";
    case ENAMETOOLONG:
        return "Le nom du fichier est trop long.";
    case EIO:
        return "Erreur d'entrée/sortie sur le périphérique.";
    case EMFILE:
        return "Trop de fichiers ouverts par le programme.";
    case ENFILE:
        return "Trop de fichiers ouverts sur le système.";
    case ENOMEM:
        return "Mémoire insuffisante.";
    case EROFS:
        return "Le système de fichiers est en lecture seule.";
    case ETXTBSY:
        return "Le fichier exécutable est en cours d'utilisation.";
    case EBUSY:
        return "Le périphérique ou la ressource est occupé.";
    case EOVERFLOW:
    case EFBIG:
        return "Le fichier est trop volumineux.";
    case ENXIO:
    case ENODEV:
        return "Le périphérique est introuvable.";
    case EINVAL:
        return "Paramètre incorrect.";
    case ESTALE:
        return "Le fichier n'est plus accessible sur le serveur.";
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        return "Le serveur du fichier ne répond pas.";
    case EINTR:
        return "L'opération a été interrompue.";
    case ENOSPC:
        return "Espace insuffisant sur le disque.";
    default:
        // A code without a sentence still shows its number: 200 gives "Erreur système 200."
        return "Erreur système " + std::to_string(ErrorCode) + ".";
    }
}

std::string ReasonInMessage(int ErrorCode) {
    return TrimReason(FrenchErrorReason(ErrorCode));
}

std::string TrimReason(const std::string& Reason) {
    std::string::size_type end = Reason.size();
    while (end > 0) {
        // Compared as unsigned: a UTF-8 byte such as the last one of "é" (0xA9) would be negative
        // in a signed char, count as a control character and be cut off.
        const unsigned char last = static_cast<unsigned char>(Reason[end - 1]);
        if (last != '.' && last != ' ' && last >= 0x20 && last != 0x7F)
            break;
        --end;
    }
    // Text made only of trimmed characters comes back empty.
    return Reason.substr(0, end);
}
