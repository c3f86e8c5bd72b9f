#include "dict_letters.h"

#include <vector>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"

namespace OSAC {

namespace {

bool ToJohab(const std::string& utf8, std::string* johab) {
    std::string cp949;
    if (!ConvertText("CP949", "UTF-8", utf8, &cp949))
        return false;
    std::vector<char> out(cp949.size() + 1);
    if (ks(cp949.c_str(), out.data(), 1) == 0)
        return false;
    *johab = out.data();
    return true;
}

}  // namespace

bool ToJamoLetters(const std::string& utf8, std::string* letters) {
    std::string johab;
    if (!ToJohab(utf8, &johab))
        return false;
    std::vector<char> out(5 * johab.size() + 1);
    if (jh2kimmo(johab.c_str(), out.data()) == 0)
        return false;
    *letters = out.data();
    return !letters->empty();
}

bool ToJamoBytes(const std::string& utf8, std::string* bytes) {
    std::string johab;
    if (!ToJohab(utf8, &johab))
        return false;
    std::vector<char> out(2 * johab.size() + 4);
    int n = jh2bytes(johab.c_str(), out.data());
    bytes->assign(out.data(), n);
    return n > 0;
}

bool ToTagCode(const std::string& name, char* code) {
    *code = TagIdx(name.c_str());
    return *code != TAG_NONE;
}

}  // namespace OSAC
