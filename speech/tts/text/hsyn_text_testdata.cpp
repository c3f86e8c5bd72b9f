/*
 * Lets tests hold readable UTF-8: a failed conversion into CP949 marks the running test as failed,
 * one back yields a string to compare.
 */
#include "hsyn_text_testdata.h"

#include <gtest/gtest.h>

#include "hangul_charset.h"

#include <vector>

std::string Cp949(const std::string& utf8) {
    std::string result;
    if (!OSAC::ConvertText("CP949", "UTF-8", utf8, &result)) {
        ADD_FAILURE() << "no CP949 form: " << utf8;
        return "";
    }
    return result;
}

std::string Utf8(const std::string& cp949) {
    std::string result;
    return OSAC::ConvertText("UTF-8", "CP949", cp949, &result) ? result : "<not CP949>";
}
