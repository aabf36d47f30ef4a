#pragma once
// printf-style formatting of texts whose format comes from a caller: the format must
// hold exactly the conversions the arguments fill (in order), else the format is shown
// as plain text and no argument is read.

#include <string>
#include <string_view>

namespace qv {

std::string formatInts(std::string_view format, int a, int b = 0, int c = 0, int count = 1);
std::string formatDoubles(std::string_view format, double a, double b = 0.0, int count = 1);
std::string formatTexts(
    std::string_view format, const char* a, const char* b = nullptr, int count = 1);

} // namespace qv
