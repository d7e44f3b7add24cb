#pragma once

#include <cstdint>

// A byte source with a 64-bit size and position.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    virtual int64_t Size() = 0;
    virtual int64_t Position() = 0;
    // Moves to Offset bytes from the start of the stream.
    virtual void Seek(int64_t Offset) = 0;
    // Delivers up to Count bytes; 0 only at the end of the data. Failures raise.
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
};
