#pragma once

#include "StringList.h"

#include <string>

// The scan state shared by the two commands. It exists before the main window and is released
// after it. Entry k of DirList and of md5list describe the same file.
extern std::string dir;      // the folder chosen last, as the picker gave it; empty until then
extern TStringList* DirList; // file names of the last scan, in listing order
extern TStringList* md5list; // their digest texts
