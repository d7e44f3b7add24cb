#include "FolderIdentity.h"

#include "ErrorReasons.h"
#include "PathNames.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

std::string Quoted(const std::string& Path) {
    return "\"" + ExpandFileName(Path.empty() ? "/" : Path) + "\"";
}

} // namespace

FolderIdentity IdentifyFolder(const std::string& Path) {
    struct stat status {};
    if (stat(Path.empty() ? "/" : Path.c_str(), &status) != 0)
        return {errno};
    if (!S_ISDIR(status.st_mode))
        return {ENOTDIR};
    return {0, status.st_dev, status.st_ino};
}

EFolderChanged FolderGoneError(const std::string& Path, int ErrorCode) {
    if (ErrorCode == ENOENT || ErrorCode == ENOTDIR)
        return EFolderChanged("Le dossier " + Quoted(Path) +
                              " n'existe plus : il a été supprimé, renommé ou déplacé depuis "
                              "l'analyse. Aucun fichier n'a été supprimé");
    return EFolderChanged("Impossible d'ouvrir le dossier " + Quoted(Path) + ". " +
                          TrimReason(FrenchErrorReason(ErrorCode)) +
                          ". Aucun fichier n'a été supprimé");
}

EFolderChanged FolderReplacedError(const std::string& Path) {
    return EFolderChanged("Le dossier " + Quoted(Path) +
                          " n'est plus celui qui a été analysé : il a été remplacé depuis "
                          "l'analyse. Aucun fichier n'a été supprimé, relancez l'analyse");
}
