/*
 * Loads and releases the engine's data as one unit and keeps the reason of the last failure in a
 * static buffer. TtsLoadDataSet releases whatever is loaded, then loads the dictionary, the unit
 * tables and the text classes in turn; a failure at one step releases the earlier ones too.
 */
#include "hsyn_synthesis_entry_setup.h"

#include <cstdio>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_synthesis_db.h"
#include "hsyn_synthesis_engine.h"

const char* const kTtsDataFiles[TTS_DATA_FILES] = {
    "cep.tbl",           "pit.tbl",  "ch_tbl.dat",    "cls_tbl.dat",  "dip_tbl.dat", "pudata3.dat",
    "textclass_red.dat", "DICT.dat", "DICTCONTP.dat", "DICTIDXP.dat", "dbs.am",      "dbs.amdic"};

namespace {

char g_setUpError[512];

}  // namespace

void TtsSetSetUpError(const char* reason, const char* file) {
    // Copies the text, cut to the buffer's size, so the reason outlives the release that follows a
    // failure; a null file leaves out the ": " part.
    std::snprintf(g_setUpError, sizeof g_setUpError, "%s%s%s", reason, file != nullptr ? ": " : "",
                  file != nullptr ? file : "");
}

const char* TtsSetUpError() {
    return g_setUpError;
}

const char* TtsMissingDataFile() {
    for (const char* name : kTtsDataFiles) {
        FILE* f = FileSys_Open(reinterpret_cast<unsigned char*>(const_cast<char*>(name)));
        // The returned name points into the constant table, so the caller doesn't free it.
        if (f == nullptr)
            return name;
        FileSys_Close(f);
    }
    return nullptr;
}

int TtsLoadDataSet() {
    TtsUnloadDataSet();  // a set-up after a stop of the step-wise driver finds them loaded
    if (loadTTS() != 1) {
        TtsSetSetUpError("the dictionary does not load", DictError());
        TtsUnloadDataSet();
        return -1;
    }
    char reason[400];
    if (Load_tts_table(reason, sizeof reason) != 0) {
        TtsSetSetUpError("the unit tables do not load", reason);
        TtsUnloadDataSet();
        return -1;
    }
    if (LoadTextClassDB() != 0) {
        TtsSetSetUpError("the text classes do not load", TextClassError());
        TtsUnloadDataSet();
        return -1;
    }
    // Cleared only after all three loads, so an empty reason goes with a full data set.
    g_setUpError[0] = 0;
    return 0;
}

void TtsUnloadDataSet() {
    // Also runs before a first load and after a partial one, so each release must cope with
    // nothing being loaded.
    unloadTTS();
    CloseDict();
    Unload_tts_table();
    UnloadTextClassDB();
}
