#pragma once

#include <cstdint>

// A file's digest covers its bytes from the first, as if read in pieces of this size: it ends
// where the bytes read reach the size the file had when opened, or at the end of the data.
constexpr int32_t kDigestPiece = 4096;

// Of Got bytes read at offset Start of a file that had Size bytes when opened, how many its
// digest covers. A file that grew meanwhile is covered up to that size only when the size is a
// non-zero multiple of the piece (the pieces then reach it exactly); otherwise to the end of
// the data. Every read of the scan, of any size, is cut with this, so that the digest is the
// same whatever the size of the reads.
int64_t BytesToDigest(int64_t Size, int64_t Start, int64_t Got);
