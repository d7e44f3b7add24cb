#pragma once

#include <sys/types.h>

// Files are read at a few hundred MB/s: from this size on, digesting or comparing one takes long
// enough to go to a long job.
constexpr off_t kLongJobFileSize = 4 << 20;
