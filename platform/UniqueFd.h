#pragma once

#include <unistd.h>

#include <utility>

// A descriptor this object owns: closed when the object goes, or when it takes another.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int Fd) : m_fd(Fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& Other) noexcept : m_fd(std::exchange(Other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& Other) noexcept {
        Reset(std::exchange(Other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // The descriptor, or -1.
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Hands the descriptor over to a caller who closes it.
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int Fd = -1) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = Fd;
    }

private:
    int m_fd = -1;
};
