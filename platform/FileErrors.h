#pragma once

#include "platform/FileProblem.h"

#include <stdexcept>
#include <string>

// What a file met, for the window to put into words: which file and why. Raised, since it ends
// a scan; a removal turns it into the outcome of the copy at hand.
class FileError : public std::runtime_error {
public:
    enum class Action { Open, Read, List };
    FileError(Action What, const std::string& Path, const FileProblem& Problem);

    Action What() const { return m_action; }
    // The file as a full path, expanded lexically.
    const std::string& Path() const { return m_path; }
    const FileProblem& Problem() const { return m_problem; }

private:
    Action m_action;
    std::string m_path;
    FileProblem m_problem;
};

// The file could not be opened for reading.
class FileOpenError : public FileError {
public:
    FileOpenError(const std::string& Path, const FileProblem& Problem)
        : FileError(Action::Open, Path, Problem) {}
};

// A read failed partway: never to be taken for the end of the data.
class FileReadError : public FileError {
public:
    FileReadError(const std::string& Path, const FileProblem& Problem)
        : FileError(Action::Read, Path, Problem) {}
};

// A read of a folder's entries failed after it was opened: what was listed is only part of it.
class FolderListError : public FileError {
public:
    FolderListError(const std::string& Path, const FileProblem& Problem)
        : FileError(Action::List, Path, Problem) {}
};

// The problem as a program's message, not a user's: "2" for an errno, or the cause's name.
std::string ProblemCode(const FileProblem& Problem);
