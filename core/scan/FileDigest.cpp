/*
 * Cuts reads of grown files: size 8192, start 4096, got 5000 gives 4096.
 */
#include "core/scan/FileDigest.h"

int64_t BytesToDigest(int64_t Size, int64_t Start, int64_t Got) {
    if (Start < Size && Start + Got > Size && Size % kDigestPiece == 0)
        return Size - Start;
    return Got;
}
