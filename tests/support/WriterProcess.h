#pragma once

#include <string>

// Another process that opens a file for writing and keeps it open until destroyed.
// With Blocking false the child's open is non-blocking and its result is reported instead.
class WriterProcess {
public:
    explicit WriterProcess(const std::string& Path, bool Blocking = true);
    ~WriterProcess();
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Waits until the child's open returned; the errno it met, or 0.
    int WaitForOpen();

private:
    int m_pid = -1;
    int m_report = -1;  // child -> parent: errno of the open
    int m_release = -1; // parent -> child: closed to let it go
};
