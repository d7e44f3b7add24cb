#pragma once

#include "core/scan/ScanWork.h"
#include "digest/Md5Digest.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>

// Where the thread that takes the results gets each entry's name, then its digest, in listing
// order: several at a turn of the lock, from the first not taken on as far as they are ready.
// That thread's own.
class ResultsInOrder {
public:
    explicit ResultsInOrder(ScanWork& Work);

    // False once the whole listing has been taken; raises the listing's failure instead, if
    // any.
    bool NextName(std::string& Name);
    // The digest of the entry NextName gave last; raises what its file met. Calls WhileWaiting
    // now and then while it is still to come.
    Md5Digest DigestOfCurrent(const std::function<void()>& WhileWaiting);

private:
    // Under the lock: waits for a run of results from the first not taken, or until its time is
    // up.
    void WaitForRun(std::unique_lock<std::mutex>& Lock, const std::function<void()>& WhileWaiting);
    // Under the lock: the ready results from the first not taken on come here, and the workers
    // get their room.
    void TakeReadyRun(ScanWork::Wakes& Wake);

    ScanWork& m_work;
    // Results taken from the shared ones, not given yet. The entry NextName gave last is the
    // first of them when m_currentTaken.
    std::deque<ScanWork::Result> m_taken;
    bool m_currentTaken = false;
};
