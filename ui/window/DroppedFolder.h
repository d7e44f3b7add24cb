#pragma once

#include <optional>
#include <string>

class QMimeData;

// The folder a drag carries, as the picker gives a folder (file-system bytes, a clean absolute
// path): one local folder and nothing else, or nothing.
std::optional<std::string> DroppedFolder(const QMimeData& Dragged);
