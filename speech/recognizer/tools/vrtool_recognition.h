#pragma once
// One recogniser driven from outside through its function interface alone, in the order the
// voice service drives it: QVR_Create and QVR_Initialize once; per utterance QVR_Start, then
// QVR_Advance, handing over the next piece of input on every NEED_MORE_AUDIO and the end of
// input once the pieces are spent, until a result, a rejection or a time-out; the results, the
// first-pass phone string and QVR_Stop; QVR_Destroy at the end. vrtool recognise and the engine
// bench share it.
#include <functional>
#include <string>
#include <vector>

#include "api/qvrapi.h"
#include "base/nframe.h"

// What one utterance gave.
struct SVrtoolRecognised {
    std::vector<int> statuses;         // every status QVR_Advance reported, in order
    std::string phones;                // the first pass's phone string ("" without final results)
    std::vector<_QVR_Result> results;  // the filled slots, best first
    std::string error;                 // the failed call and the engine's message; "" when none failed
};

// The statuses with commas between them, repeats collapsed: "12,5,12,6,8".
std::string VrtoolStatusText(std::vector<int> const& statuses);

// One feature frame as the interface takes it: its 32-bit floats in the machine's order.
std::string VrtoolFramePiece(NFrame const& frame);

// The pieces of one input file as the interface takes them: a ".raw" file's 16-bit little-endian
// samples in 20 ms pieces at 16 kHz (640 bytes), or a ".htk" file's frames, one 32-bit float
// frame per piece. Throws (NString) for any other name or a file that cannot be read.
std::vector<std::string> VrtoolInputPieces(std::string const& file);

class CVrtoolRecogniser {
public:
    CVrtoolRecogniser() = default;
    ~CVrtoolRecogniser();
    CVrtoolRecogniser(CVrtoolRecogniser const&) = delete;
    CVrtoolRecogniser& operator=(CVrtoolRecogniser const&) = delete;

    // QVR_Create (version "0.5", 16 kHz, PCM or feature frames, `nbest` slots, engine "MARLO",
    // the folder and the configuration file as given) and QVR_Initialize. False with the failed
    // call, its code's name and, once an engine exists, the engine's last error; the handle is
    // destroyed then.
    bool open(std::string const& modelDir, std::string const& config, bool features, int nbest,
              std::string* error);
    // One utterance of the pieces. `atResult` runs once the engine holds its final results,
    // before QVR_Stop (the only moment QVR_GetAnalysis answers).
    SVrtoolRecognised recognise(std::vector<std::string> const& pieces,
                                std::function<void(QVR_Handle)> const& atResult = {});
    // QVR_Destroy; the engine prints its stage times on standard error.
    void close();

private:
    // The engine's last error, or "" without an engine.
    std::string engineError() const;
    // "CALL: CODE_NAME: engine message".
    std::string failure(char const* call, int code) const;

    QVR_Handle m_handle = nullptr;
    bool m_bFeatures = false;
    // The texts of the init record, kept while the handle lives.
    std::string m_sModelDir, m_sConfig;
};
