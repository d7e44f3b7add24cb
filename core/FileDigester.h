#pragma once

#include "LongJobRunner.h"
#include "md5.h"

#include <string>

// MD5File that keeps the window live: a small file is digested at once, a large one as a long
// job.
class FileDigester {
public:
    explicit FileDigester(LongJobRunner& LongJobs) : m_longJobs(LongJobs) {}
    TMD5Digest MD5File(const std::string& FileName);

private:
    LongJobRunner& m_longJobs;
};
