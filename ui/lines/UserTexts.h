#pragma once

#include "core/removal/RemovalOutcome.h"
#include "platform/FileProblem.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class AsideFolderTakenError;
class FileError;
class FolderChangedError;
class StorageGoneError;

// Every French text the window shows: the lower layers carry failures as values (SystemError,
// FileProblem, the outcomes) and names, these functions make the words. Names are file-system
// bytes, shown through DisplayText. (The names the removal gives files it sets aside are part of
// its protocol on disk: AsideNames.h.)

// The program's one name: the application's display name, the window's title and every box's.
QString ApplicationNameText();
QString DescriptionText();
QString ScanButtonText();
QString RemoveButtonText();
// What screen readers say of the log pane.
QString LogPaneAccessibleName();
QString LogPaneAccessibleDescription();

QString ReadingLine(size_t Counter, std::string_view Name); // "3 Lecture de NAME"
QString ReadingLineMiddle(); // " Lecture de " between the counter and the name
// The report's lines and the removal attempts are computed by the log sources, which put these
// around digest texts and names already shown through DisplayText.
QString DigestLineStart();         // "MD5 : " before the digest
QString DigestLineEnd();           // " :" after it
QString FileLineStart();           // "Fichier : " before the name
QString RemovalAttemptLineStart(); // "Suppression de " before the name

QString NoFolderChosenText();
QString SelectionTooLargeText(); // the log's selection is beyond what a copy takes
QString DoneText();
// The line that tells what an attempt did beyond a plain removal; empty when there is nothing
// to say (removed, or already gone).
QString RemovalOutcomeLine(const RemovalOutcome& Outcome, const std::string& Name,
                           const std::string& KeptName);

// What a system call's failure or a file's problem means, in French, as it goes into a message:
// without a final full stop.
std::string FrenchErrorReason(const FileProblem& Problem);
// What a file met, as the error box says it (before its final full stop).
std::string FileErrorText(const FileError& Error);
// Why a removal pass removed nothing, as the error box says it.
std::string FolderChangedText(const FolderChangedError& Error);
// Why a removal pass stopped before its end, as the error box says it.
std::string AsideFolderTakenText(const AsideFolderTakenError& Error);
// The error box of a removal whose storage went away while it was at work.
std::string StorageGoneText(const StorageGoneError& Error);
// Why a scan could not start its threads, as the error box says it.
std::string ThreadsRefusedText();
// For a failure that says nothing of itself.
std::string UnexpectedErrorText();
