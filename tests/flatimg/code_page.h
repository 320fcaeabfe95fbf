// Texts typed in UTF-8 in the tests, in the code page 932 form that the Windows programs
// use, made by the system's converter rather than by the code under test.
#pragma once

#include <string>

// "(not convertible)" or "(no CP932 converter)" when the system cannot convert it.
std::string toCp932(const std::string& utf8);
