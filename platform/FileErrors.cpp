/*
 * Composes the text of file errors from the action, the full path and the cause, such as "open
 * /tmp/a: 2".
 */
#include "platform/FileErrors.h"

#include "platform/FolderPath.h"

namespace {

const char* ActionName(FileError::Action What) {
    switch (What) {
    case FileError::Action::Open:
        return "open ";
    case FileError::Action::Read:
        return "read ";
    case FileError::Action::List:
        break;
    }
    return "list ";
}

} // namespace

// The base class is initialised before m_path, so its message computes the full path itself
// instead of reading the member.
FileError::FileError(Action What, const std::string& Path, const FileProblem& Problem)
    : std::runtime_error(ActionName(What) + FullPath(Path) + ": " + ProblemCode(Problem)),
      m_action(What), m_path(FullPath(Path)), m_problem(Problem) {}

std::string ProblemCode(const FileProblem& Problem) {
    switch (Problem.Kind) {
    case FileProblem::Cause::NotRegularFile:
        return "not a regular file";
    case FileProblem::Cause::InUse:
        return "in use";
    case FileProblem::Cause::System:
        break;
    }
    return std::to_string(Problem.System.Errno);
}
