#pragma once

#include <stdexcept>
#include <string>

// Failures of file streams; what() is the French message shown to the user.
class EFileStreamError : public std::runtime_error {
public:
    EFileStreamError(const std::string& Message, int ErrorCode);
    // The errno value (or a cause of ErrorReasons.h) behind the failure.
    int ErrorCode() const { return m_errorCode; }
    // The French reason alone, as it stands at the end of the message.
    std::string Reason() const;

private:
    int m_errorCode;
};

class EFOpenError : public EFileStreamError {
public:
    EFOpenError(const std::string& FileName, int ErrorCode);
};

// A read that failed partway: never to be taken for the end of the data.
class EReadError : public EFileStreamError {
public:
    EReadError(const std::string& FileName, int ErrorCode);
};
