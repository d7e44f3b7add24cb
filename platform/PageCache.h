#pragma once

#include <cstdint>
#include <optional>

// Whether the page cache holds every byte of the Length bytes at Offset of the file open as Fd,
// asked without reading anything or starting a read (cachestat, Linux 6.5 on). Nothing when the
// kernel cannot tell.
std::optional<bool> InPageCache(int Fd, int64_t Offset, int64_t Length);
