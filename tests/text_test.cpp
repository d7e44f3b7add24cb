#include "ErrorReasons.h"
#include "NumberText.h"
#include "PathNames.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ErrorReasons, TrimmingRemovesTrailingStopsSpacesAndControls) {
    const std::pair<const char*, const char*> cases[] = {
        {"Accès refusé.", "Accès refusé"},
        {"Fin. \r\n", "Fin"},
        {"Trois...", "Trois"},
        {"Rien à ôter", "Rien à ôter"},
        {"Garde le point. du milieu.", "Garde le point. du milieu"},
        {"", ""},
    };
    for (const auto& [reason, trimmed] : cases)
        EXPECT_EQ(TrimReason(reason), trimmed) << reason;
}

TEST(ErrorReasons, EveryCodeHasAFrenchReasonWithANumberedFallback) {
    EXPECT_EQ(FrenchErrorReason(ENOENT), "Le fichier spécifié est introuvable.");
    EXPECT_EQ(FrenchErrorReason(EACCES), "Accès refusé.");
    EXPECT_EQ(FrenchErrorReason(kErrorFileInUse), FrenchErrorReason(EAGAIN));
    EXPECT_EQ(FrenchErrorReason(4242), "Erreur système 4242.");
}

TEST(PathNames, ExpansionIsLexical) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c"}, {"/..", "/"}, {"/", "/"},
        {"//x", "/x"},         {"/a/b/../../..", "/"},
    };
    for (const auto& [name, full] : cases)
        EXPECT_EQ(ExpandFileName(name), full) << name;
}

TEST(NumberText, HexAndDecimal) {
    EXPECT_EQ(IntToHex(0x0A, 2), "0A");
    EXPECT_EQ(IntToHex(0xFF, 2), "FF");
    EXPECT_EQ(IntToHex(0, 2), "00");
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
    EXPECT_EQ(IntToStr(3), "3");
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(IntToStr(100000), "100000");
}

} // namespace
