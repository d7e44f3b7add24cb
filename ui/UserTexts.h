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
QString DigestLine(const std::string& DigestText);             // "MD5 : D :"
QString FileLine(const std::string& Name);                     // "Fichier : NAME"

QString NoFolderChosenText();
QString DoneText();
QString RemovalAttemptLine(const std::string& Name); // "Suppression de NAME"
// The line that tells what an attempt did beyond a plain removal; empty when there is nothing
// to say (removed, or already gone).
QString RemovalOutcomeLine(const RemovalOutcome& Outcome, const std::string& Name,
                           const std::string& KeptName);
