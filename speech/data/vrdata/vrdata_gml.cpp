/*
 * Loads the phone set and the dictionary, appends the word lattices to a grammar array over the
 * same phones and saves it; an NString thrown on the way becomes the error text and a false
 * result.
 */
#include "vrdata_gml.h"

#include "base/nstring_std.h"
#include "networks/nwordlattices.h"
#include "networks/tsdictionary.h"

namespace OSAC {

bool WriteWordLattices(const std::string& lex, std::string* error) {
    try {
        TSDictionary dictionary;
        dictionary.loadPhoneSet(NString((lex + "/phones.lst").c_str()));
        dictionary.loadDictionary(NString((lex + "/words.dict").c_str()));
        NGrammarArray array(*dictionary.phoneSetP());
        AppendWordLattices(*dictionary.dictP(), array);
        array.initReverseLookup();
        array.write(NString((lex + "/words.gml").c_str()));
        return true;
    } catch (NString const& message) {
        *error = ToStdString(message);
        return false;
    }
}

}  // namespace OSAC
