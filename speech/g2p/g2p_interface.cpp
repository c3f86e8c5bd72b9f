/*
 * Passes the converter calls on to the module of one language through a table of functions chosen
 * at open. One process-wide state holds the parameters, table, status and collected error bits, so
 * calls must be made one at a time. A call moves the status only when the module reports success.
 * Open has to come before reset and run, and an error above the success limit blocks a later open.
 */
#include "g2p/g2p_interface.h"

#include "g2p/g2p_en.h"
#include "g2p/g2p_kr.h"
#include "g2p/g2p_sp.h"

namespace {

struct LanguageTable {
    unsigned (*open)(const _ZPH_G2P_Param*);
    unsigned (*reset)();
    unsigned (*close)();
    unsigned (*run)(const char*, _Word*, int*);
    const char* (*version)();
    unsigned (*status)();
    unsigned (*errorCode)();
};

struct InterfaceState {
    _ZPH_G2P_Param param = ZPH_G2P_DefaultParam();
    unsigned status = ZPH_G2P_STATUS_CLOSED;
    unsigned error = 0;
    LanguageTable language = {};
};
InterfaceState g_g2p;

// Any language number other than the Korean and Spanish ones selects the English module.
LanguageTable TableFor(unsigned language) {
    switch (language) {
        case ZPH_G2P_LANG_KR:
            return {ZPH_G2P_KR_Open,    ZPH_G2P_KR_Reset,  ZPH_G2P_KR_Close,    ZPH_G2P_KR_Run,
                    ZPH_G2P_GetVersion, ZPH_G2P_GetStatus, ZPH_G2P_GetErrorCode};
        case ZPH_G2P_LANG_SP:
            return {ZPH_G2P_SP_Open,    ZPH_G2P_SP_Reset,  ZPH_G2P_SP_Close,    ZPH_G2P_SP_Run,
                    ZPH_G2P_GetVersion, ZPH_G2P_GetStatus, ZPH_G2P_GetErrorCode};
        default:
            return {ZPH_G2P_EN_Open,    ZPH_G2P_EN_Reset,  ZPH_G2P_EN_Close,    ZPH_G2P_EN_Run,
                    ZPH_G2P_GetVersion, ZPH_G2P_GetStatus, ZPH_G2P_GetErrorCode};
    }
}

// ORs the module's code in; a success moves the status.
unsigned Record(unsigned code, unsigned status) {
    // Success codes are ORed in as well, so a nonzero error value alone does not mean failure;
    // compare it with ZPH_G2P_SUCCESS_LIMIT.
    g_g2p.error |= code;
    if (code <= ZPH_G2P_SUCCESS_LIMIT)
        g_g2p.status = status;
    return code;
}

}  // namespace

unsigned ZPH_G2P_Open(const _ZPH_G2P_Param* param) {
    if (g_g2p.error > ZPH_G2P_SUCCESS_LIMIT)
        return g_g2p.error;
    if (g_g2p.status != ZPH_G2P_STATUS_CLOSED) {
        g_g2p.error = ZPH_G2P_E_STATE;
        return ZPH_G2P_E_STATE;
    }
    g_g2p.error = 0;
    if (param == nullptr) {
        g_g2p.error = ZPH_G2P_E_ARGUMENT;
        return ZPH_G2P_E_ARGUMENT;
    }
    // The table is chosen from the copied parameters, so the copy has to come first.
    ZPH_G2P_CopyParam(&g_g2p.param, param);
    g_g2p.language = TableFor(g_g2p.param.language);
    return Record(g_g2p.language.open(param), ZPH_G2P_STATUS_OPEN);
}

unsigned ZPH_G2P_Reset() {
    // Before the first open the function pointers are null, so this check also prevents a call
    // through them.
    if (g_g2p.status < ZPH_G2P_STATUS_OPEN) {
        g_g2p.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    return Record(g_g2p.language.reset(), ZPH_G2P_STATUS_RESET);
}

unsigned ZPH_G2P_Close() {
    // Closing when nothing is open succeeds without reaching a module.
    if (g_g2p.status == ZPH_G2P_STATUS_CLOSED)
        return 0;
    // If the module reports a failure, the status stays as it was and close can be called again.
    return Record(g_g2p.language.close(), ZPH_G2P_STATUS_CLOSED);
}

unsigned ZPH_G2P_Run(const char* text, _Word* words, int* count) {
    if (g_g2p.status < ZPH_G2P_STATUS_OPEN) {
        g_g2p.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    if (text == nullptr) {
        g_g2p.error |= ZPH_G2P_E_ARGUMENT;
        return ZPH_G2P_E_ARGUMENT;
    }
    // `words` and `count` are handed on unchecked; only the text is tested here.
    return Record(g_g2p.language.run(text, words, count), ZPH_G2P_STATUS_RUN);
}

const char* ZPH_G2P_GetVersion() {
    return "1.2.0";
}
unsigned ZPH_G2P_GetStatus() {
    return g_g2p.status;
}
unsigned ZPH_G2P_GetErrorCode() {
    return g_g2p.error;
}
