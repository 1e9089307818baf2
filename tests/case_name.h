// Names for the rows of a parameterised table, so that each row is its own test.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace table {

// A row's test name from its description (row.param.name): letters and digits, words
// joined by '_'.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& row) {
    std::string name;
    bool gap = false;
    for (const char* p = row.param.name; *p; ++p) {
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += *p;
    }
    return name;
}

}  // namespace table
