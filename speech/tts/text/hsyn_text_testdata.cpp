#include "hsyn_text_testdata.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <vector>

namespace {

bool Convert(const char* to, const char* from, const std::string& text, std::string* result) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::vector<char> out(text.size() * 4 + 4);
    char* inp = const_cast<char*>(text.data());
    char* outp = out.data();
    size_t inLeft = text.size(), outLeft = out.size();
    const bool ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    result->assign(out.data(), outp);
    return ok;
}

}  // namespace

std::string Cp949(const std::string& utf8) {
    std::string result;
    if (!Convert("CP949", "UTF-8", utf8, &result)) {
        ADD_FAILURE() << "no CP949 form: " << utf8;
        return "";
    }
    return result;
}

std::string Utf8(const std::string& cp949) {
    std::string result;
    return Convert("UTF-8", "CP949", cp949, &result) ? result : "<not CP949>";
}
