#pragma once

#include "HelperThread.h"
#include "md5.h"

#include <string>

// MD5File that keeps the window live: a small file is digested at once, a large one on the
// helper thread while events go on being handled.
class FileDigester {
public:
    explicit FileDigester(HelperThread& Helper) : m_helper(Helper) {}
    TMD5Digest MD5File(const std::string& FileName);

private:
    HelperThread& m_helper;
};
