#pragma once

#include "core/recovery/LeftoverRecovery.h"

#include <QString>

#include <vector>

// What a pass put back of what an interrupted removal had set aside, and what it left to another
// removal at work, for a box after the pass.
QString RecoveredFilesText(const std::vector<RecoveredFile>& Files);
