/*
 * Runs one iconv conversion over the whole text and closes the converter whatever the outcome.
 */
#include "hangul_charset.h"

#include <iconv.h>

#include <vector>

namespace OSAC {

bool ConvertText(const char* to, const char* from, const std::string& text, std::string* result) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Four output bytes per input byte cover ASCII widened to UTF-32, with four to spare.
    std::vector<char> out(text.size() * 4 + 4);
    char* inp = const_cast<char*>(text.data());
    char* outp = out.data();
    size_t inLeft = text.size(), outLeft = out.size();
    const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    result->assign(out.data(), outp);
    return ok;
}

}  // namespace OSAC
