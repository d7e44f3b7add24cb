#pragma once

#include <stdexcept>
#include <string>

// What a file met, for the window to put into words: which file and why (an errno value or a
// cause of ErrorCodes.h).
class FileError : public std::runtime_error {
public:
    enum class Action { Open, Read };
    FileError(Action What, const std::string& Path, int ErrorCode);

    Action What() const { return m_action; }
    // The file as a full path, expanded lexically.
    const std::string& Path() const { return m_path; }
    int ErrorCode() const { return m_errorCode; }

private:
    Action m_action;
    std::string m_path;
    int m_errorCode;
};

// The file could not be opened for reading.
class FileOpenError : public FileError {
public:
    FileOpenError(const std::string& Path, int ErrorCode)
        : FileError(Action::Open, Path, ErrorCode) {}
};

// A read failed partway: never to be taken for the end of the data.
class FileReadError : public FileError {
public:
    FileReadError(const std::string& Path, int ErrorCode)
        : FileError(Action::Read, Path, ErrorCode) {}
};
