/*
 * Splits an address at its colons into a name and decimal numbers: "/Q:4:64" gives "/Q", 4 and 64.
 */
#include "port/port_address.h"

#include <cstring>

void PORT_ParseAddress(const char* address, char* name, int size, int* numbers, int count) {
    const char* field = std::strchr(address, ':');
    int nameLength =
        field != nullptr ? static_cast<int>(field - address) : static_cast<int>(std::strlen(address));
    if (nameLength > size - 1) {
        nameLength = size - 1;
    }
    std::memcpy(name, address, nameLength);
    name[nameLength] = '\0';

    for (int i = 0; i < count; ++i) {
        numbers[i] = 0;
        if (field == nullptr) {
            continue;
        }
        for (const char* digit = field + 1; *digit >= '0' && *digit <= '9'; ++digit) {
            numbers[i] = numbers[i] * 10 + (*digit - '0');
        }
        // The search skips whatever followed the digits, so ":12x:5" gives 12 and 5; without
        // another colon the remaining numbers are 0.
        field = std::strchr(field + 1, ':');
    }
}
