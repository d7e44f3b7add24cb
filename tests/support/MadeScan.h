#pragma once

#include "core/ScanResult.h"
#include "digest/Md5Digest.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

Md5Digest DigestOfBytes(const std::string& Bytes);
// A scan's names, or a group's members, as plain values to compare.
std::vector<std::string> NamesOf(const NameList& Names);
std::vector<int> MembersOf(const GroupMembers& Group);

// A completed scan made up in memory, without files: each name with the digest of the content
// given for it, in this order.
std::shared_ptr<ScanResult>
MadeScan(const std::vector<std::pair<std::string, std::string>>& NamesAndContents);
