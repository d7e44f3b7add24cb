#include "FileErrors.h"

#include "ErrorReasons.h"
#include "PathNames.h"

namespace {

std::string FileMessage(const char* Lead, const std::string& FileName, int ErrorCode) {
    return std::string(Lead) + " \"" + ExpandFileName(FileName) + "\". " +
           ReasonInMessage(ErrorCode);
}

} // namespace

EFileStreamError::EFileStreamError(const std::string& Message, int ErrorCode)
    : std::runtime_error(Message), m_errorCode(ErrorCode) {}

std::string EFileStreamError::Reason() const {
    return ReasonInMessage(m_errorCode);
}

EFOpenError::EFOpenError(const std::string& FileName, int ErrorCode)
    : EFileStreamError(FileMessage("Impossible d'ouvrir le fichier", FileName, ErrorCode),
                       ErrorCode) {}

EReadError::EReadError(const std::string& FileName, int ErrorCode)
    : EFileStreamError(FileMessage("Erreur de lecture du fichier", FileName, ErrorCode),
                       ErrorCode) {}
