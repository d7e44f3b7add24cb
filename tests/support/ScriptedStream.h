#pragma once

#include "platform/FileErrors.h"
#include "tests/support/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// An in-memory stream that delivers its bytes in chosen piece sizes, counts its reads, and can
// fail once a given number of bytes has been delivered.
class ScriptedStream : public ByteStream {
public:
    explicit ScriptedStream(std::string Content) : m_content(std::move(Content)) {}

    std::vector<int32_t> PieceSizes; // cycled; empty means "as much as asked"
    int64_t FailAfterBytes = -1;     // -1: never fails
    int Reads = 0;

    int64_t Size() override { return static_cast<int64_t>(m_content.size()); }
    int64_t Position() override { return m_position; }
    void Seek(int64_t Offset) override { m_position = Offset; }
    int32_t Read(void* Buffer, int32_t Count) override {
        ++Reads;
        if (FailAfterBytes >= 0 && m_position >= FailAfterBytes)
            throw FileReadError("scripted-stream", SystemError{EIO});
        int64_t size = Count;
        if (!PieceSizes.empty())
            size = std::min<int64_t>(size, PieceSizes[m_piece++ % PieceSizes.size()]);
        size = std::min<int64_t>(size, Size() - m_position);
        if (size <= 0)
            return 0;
        std::memcpy(Buffer, m_content.data() + m_position, size);
        m_position += size;
        return static_cast<int32_t>(size);
    }

private:
    std::string m_content;
    int64_t m_position = 0;
    size_t m_piece = 0;
};
