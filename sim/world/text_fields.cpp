/*
 * Splits text lines into tokens and turns them into numbers, lists or key and value pairs,
 * returning 0 for malformed input instead of a partly read number.
 */
#include "world/text_fields.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

std::vector<std::string> SIMTEXT_Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line.substr(0, line.find('#')));
    std::string token;
    while (in >> token) {
        tokens.push_back(token);
    }
    return tokens;
}

int SIMTEXT_Number(const std::string& text, double* value) {
    if (text.empty()) {
        return 0;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    double result;
    if (hex) {
        result = static_cast<double>(std::strtoull(begin, &end, 16));
    } else {
        result = std::strtod(begin, &end);
    }
    // The end check rejects trailing text such as "12mm", errno rejects overflow, and isfinite
    // rejects "inf" and "nan", which strtod accepts.
    if (errno != 0 || end != begin + text.size() || !std::isfinite(result)) {
        return 0;
    }
    *value = result;
    return 1;
}

int SIMTEXT_NumberList(const std::string& text, int count, double* values) {
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = (i == count - 1);
        // A comma must follow each part but the last: with count 2, both "1" and "1,2,3" fail.
        // Values parsed before a failure stay written.
        if (last != (comma == std::string::npos)) {
            return 0;
        }
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        if (!SIMTEXT_Number(part, &values[i])) {
            return 0;
        }
        start = comma + 1;
    }
    return 1;
}

int SIMTEXT_KeyValue(const std::string& token, std::string* key, std::string* value) {
    // Splitting at the first '=' lets the value be empty or hold more of them: "a=b=c" gives "a"
    // and "b=c".
    const size_t eq = token.find('=');
    if (eq == std::string::npos || eq == 0) {
        return 0;
    }
    *key = token.substr(0, eq);
    *value = token.substr(eq + 1);
    return 1;
}
