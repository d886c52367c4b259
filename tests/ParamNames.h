#pragma once
// Readable, stable name parts for the cases of parameterised tests. GoogleTest allows only letters,
// digits and '_' in a name; without a name the case would be known by its index, and ctest would
// show the raw bytes of its struct.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace paramnames {

// The words of a text, each capitalised and joined: "file://assets/a.json" gives "FileAssetsAJson".
inline std::string fromText(std::string_view text) {
    std::string name;
    bool wordStart = true;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(u)) : c;
        wordStart = false;
    }
    return name;
}

// A number: 1.85 gives "1_85", -5 "Minus5", then "NaN", "Infinity" and "MinusInfinity".
inline std::string fromNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "MinusInfinity" : "Infinity";
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.10g", std::fabs(value));
    std::string name = value < 0 ? "Minus" : "";
    for (const char* p = digits; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace paramnames
