#pragma once

#include <QString>

#include <string_view>

// File-system bytes as shown to the user: UTF-8 text as it is; control characters, line and
// paragraph separators, bidirectional and zero-width format characters, backslashes and bytes
// that are not valid UTF-8 as \xHH per byte, so that a name is always one line, reads in the
// order of its bytes, and two different names never look alike.
QString DisplayText(std::string_view Bytes);
// DisplayText(Bytes).size(), without making the text.
int DisplayLength(std::string_view Bytes);
