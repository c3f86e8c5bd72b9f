#pragma once
// What the loaded voice lacks for a phone string: its diphone targets as the back end builds
// them, and those the unit lookup finds neither directly nor through a replacement pair.
#include <string>
#include <vector>

#include "phone_rules.h"

struct Coverage {
    int diphones = 0;  // targets other than pause to pause
    int missing = 0;
};

// Adds the string's counts to `total`; each missing diphone's two letters go to `missing`.
void CountMissingDiphones(const PhoneString& phones, Coverage* total, std::vector<std::string>* missing);
