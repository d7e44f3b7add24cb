/*
 * Makes digests from one-byte marks, so that equal letters stand for equal files, then checks how
 * entries are grouped and how weights add up over a group's first members.
 */
#include "core/DigestGroups.h"
#include "core/GroupWeights.h"
#include "tests/support/MadeScan.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Md5Digest DigestMarked(uint8_t Mark) {
    Md5Digest digest;
    digest.Bytes[15] = Mark;
    return digest;
}

TEST(DigestGroups, EachEntrySeesItsWholeGroupInListingOrder) {
    std::vector<Md5Digest> digests;
    for (uint8_t mark : {'X', 'Y', 'X', 'Z', 'X', 'Y'})
        digests.push_back(DigestMarked(mark));
    const DigestGroups groups(digests);
    EXPECT_EQ(groups.EntryCount(), 6);
    // Row i is the group of entry i: X stands at 0, 2 and 4, so these three rows hold the same
    // list.
    const std::vector<std::vector<int>> expected = {{0, 2, 4}, {1, 5},    {0, 2, 4},
                                                    {3},       {0, 2, 4}, {1, 5}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(MembersOf(groups.GroupOf(i)), expected[i]) << i;
}

TEST(GroupWeights, LeadingMembersOfAGroupAreSummedAtOnce) {
    std::vector<Md5Digest> digests;
    for (uint8_t mark : {'X', 'Y', 'X', 'X'})
        digests.push_back(DigestMarked(mark));
    const DigestGroups groups(digests);
    const GroupWeights weights(groups, {1, 10, 100, 1000});
    const GroupMembers xs = groups.GroupOf(0);
    EXPECT_EQ(weights.OfFirstMembers(xs, 0), 0);
    // The X entries are 0, 2 and 3, weighing 1, 100 and 1000: two give 101, three 1101.
    EXPECT_EQ(weights.OfFirstMembers(xs, 2), 101);
    EXPECT_EQ(weights.OfFirstMembers(xs, 3), 1101);
    EXPECT_EQ(weights.OfFirstMembers(groups.GroupOf(1), 1), 10);
    EXPECT_EQ(weights.Of(3), 1000);
}

} // namespace
