// printf-style formatting into a std::string, for messages and texts.
#pragma once

#include <cstdio>
#include <string>

namespace basetrim::assess {

// The text printf would print for fmt and args; cut at 511 characters.
template <typename... Args>
std::string text(const char* fmt, Args... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

}  // namespace basetrim::assess
