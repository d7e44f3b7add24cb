#include "DigestGroups.h"
#include "StringList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DigestGroups, EachEntrySeesItsWholeGroupInListingOrder) {
    TStringList digests;
    for (const char* digest : {"X", "Y", "X", "Z", "X", "Y"})
        digests.Add(digest);
    int calls = 0;
    const DigestGroups groups = GroupDigests(digests, [&] { ++calls; });
    EXPECT_EQ(calls, 6);
    const std::vector<std::vector<int>> expected = {{0, 2, 4}, {1, 5},    {0, 2, 4},
                                                    {3},       {0, 2, 4}, {1, 5}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(groups.GroupOf(i), expected[i]) << i;
}

} // namespace
