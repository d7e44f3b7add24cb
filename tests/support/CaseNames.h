#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// A parameterised case named after its "what", with every character that a test name may not
// hold turned into "_".
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& Info) const {
        std::string name = Info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};
