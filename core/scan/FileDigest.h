#pragma once

#include <cstdint>

// A stream digest reads in pieces of this size and ends when the bytes read reach the size the
// stream had at the start, or at the end of the data.
constexpr int32_t kStreamPiece = 4096;

// Of Got bytes read at offset Start of a file that had Size bytes when opened, how many belong
// to its stream digest. A file that grew meanwhile is digested up to that size only when the
// size is a non-zero multiple of the piece (the pieces then reach it exactly); otherwise to the
// end of the data. Readers of larger blocks cut their reads with this, to give the same digest.
int64_t BytesInStreamDigest(int64_t Size, int64_t Start, int64_t Got);
