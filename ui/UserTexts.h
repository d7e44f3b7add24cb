#pragma once

#include "RemovalOutcome.h"

#include <QString>

#include <cstdint>
#include <string>

// Every text the window shows, in one place. Names are file-system bytes, shown through
// DisplayText.

QString WindowCaption();
QString Label1Caption();
QString Button1Caption();
QString Button2Caption();

QString ReadingLine(int32_t Counter, const std::string& Name); // "3 Lecture de NAME"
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
