#pragma once

// What the passes' threads tell the window, one event at a time.

#include "core/recovery/LeftoverRecovery.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class DigestReport;
class ReadingLines;
class RemovalLog;
struct ScanResult;

struct ScanEvent {
    enum class Kind { Reading, Progressed, Measured, Finished };
    Kind What;
    // Reading: the first entry comes; its numbered lines, which grow with the scan's names.
    std::shared_ptr<const ReadingLines> Lines{};
    // Progressed: the fraction of the pass done.
    double Fraction = 0;
    // Measured: names measured for the report, of how many.
    int Measured = 0;
    int ToMeasure = 0;
    // Finished: what the scan found, its report when there is one to show, and why it stopped
    // short if it did.
    std::shared_ptr<const ScanResult> Result{};
    std::shared_ptr<const DigestReport> Report{};
    std::exception_ptr Failure{};
};

struct RemovalEvent {
    enum class Kind { Started, Attempted, Finished };
    Kind What;
    // Started: the log the pass fills.
    std::shared_ptr<RemovalLog> Log{};
    // Attempted: attempts made so far, and the line that tells the outcome of the last one.
    int64_t AttemptsMade = 0;
    QString OutcomeLine{};
    // Finished: why the pass stopped, if it did not run to its end, and what it put back first.
    std::exception_ptr Failure{};
    std::vector<RecoveredFile> Recovered{};
};
