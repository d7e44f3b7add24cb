#pragma once

#include "digest/Md5Digest.h"

#include <string>

class ByteStream;

// The tests' reference for what a file's digest is: the stream of its bytes read in pieces of
// 4096 from the first, up to the size the file had when opened (or to the end of the data).

// The digest of the whole stream from its first byte; its position is left as it was.
// Raises what the stream raises.
Md5Digest DigestOfStream(ByteStream& Stream);

// The digest of the file at Path, opened as the scan opens files and read as a stream. Raises
// FileOpenError and FileReadError.
Md5Digest DigestOfFile(const std::string& Path);
