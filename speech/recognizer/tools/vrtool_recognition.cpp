/*
 * Turns an input file into byte pieces and feeds them to a speech engine one utterance at a time.
 * The engine sets the pace: a loop advances it and hands over a piece when it asks for input, then
 * an end marker once the pieces run out. The engine handle is the state shared by the calls, so
 * open must succeed before recognise, and one open engine can serve several utterances. Failed
 * engine calls come back as text in the result, while unusable input files raise an exception.
 */
#include "tools/vrtool_recognition.h"

#include <cstring>

#include "api/inttalrec.h"
#include "base/nerror.h"
#include "base/nfile.h"
#include "base/nstring_std.h"
#include "frontend/nfrmbuff.h"
#include "tools/vrtool_audio.h"

namespace {

// 20 ms at 16 kHz, the voice service's piece of PCM.
constexpr size_t kPcmPieceSamples = 320;
// Advances in a row without a request for input, after which the run counts as stuck.
constexpr unsigned int kMaxIdleAdvances = 1000;

// These statuses end the advance loop. A time-out is final too, but recognise reads no results
// after it.
bool IsFinal(int status) {
    return status == QVR_STATUS_RECOGNITION_RESULT || status == QVR_STATUS_REJECTED ||
           status == QVR_STATUS_RECOGNITION_TIMEOUT;
}

}  // namespace

std::string VrtoolStatusText(std::vector<int> const& statuses) {
    std::string text;
    // A status is written only when it differs from the one before it, so 12, 12, 5, 12 becomes
    // "12,5,12".
    for (size_t i = 0; i < statuses.size(); ++i)
        if (i == 0 || statuses[i] != statuses[i - 1])
            text += (text.empty() ? "" : ",") + std::to_string(statuses[i]);
    return text;
}

std::string VrtoolFramePiece(NFrame const& frame) {
    std::string piece(frame.size() * sizeof(float), '\0');
    for (unsigned int i = 0; i < frame.size(); ++i)
        std::memcpy(&piece[i * sizeof(float)], &frame[i], sizeof(float));
    return piece;
}

std::vector<std::string> VrtoolInputPieces(std::string const& file) {
    std::vector<std::string> pieces;
    if (VrtoolEndsWith(file, ".raw")) {
        const std::vector<short> samples = VrtoolSamples(file.c_str());
        for (size_t at = 0; at < samples.size(); at += kPcmPieceSamples) {
            // The last piece may be shorter: 800 samples give pieces of 320, 320 and 160.
            const size_t n = std::min(kPcmPieceSamples, samples.size() - at);
            // The explicit byte count keeps zero bytes inside the samples from ending the string.
            pieces.emplace_back(reinterpret_cast<char const*>(samples.data() + at), n * sizeof(short));
        }
        return pieces;
    }
    if (!VrtoolEndsWith(file, ".htk"))
        Error::chuck("%s is neither a .raw audio file nor a .htk feature file", file.c_str());
    NFile probe(file.c_str(), "r");
    // An empty feature file is caught before loadHTK and yields no pieces, so a run over it sends
    // just the end of input.
    const bool empty = probe.read(1).length() == 0;
    probe.close();
    if (empty)
        return pieces;
    NFrameBuffer frames;
    frames.loadHTK(file.c_str());
    for (unsigned int f = 0; f < frames.size(); ++f)
        pieces.push_back(VrtoolFramePiece(frames[f]));
    return pieces;
}

CVrtoolRecogniser::~CVrtoolRecogniser() {
    close();
}

std::string CVrtoolRecogniser::engineError() const {
    void* engine = QVR_GetKey(m_handle);
    return engine == nullptr ? std::string() : ToStdString(static_cast<IntTalRec*>(engine)->error());
}

// The engine's message is appended only when there is one, so without an engine the text stops
// after the code's name.
std::string CVrtoolRecogniser::failure(char const* call, int code) const {
    const std::string message = engineError();
    return std::string(call) + ": " + QVR_GetErrorString(code) + (message.empty() ? "" : ": " + message);
}

bool CVrtoolRecogniser::open(std::string const& modelDir, std::string const& config, bool features, int nbest,
                             std::string* error) {
    close();
    // The init record below holds pointers into these members, so they must be set first and stay
    // unchanged while the handle lives.
    m_sModelDir = modelDir;
    m_sConfig = config;
    m_bFeatures = features;
    _QVR_InitParam init = {
        16000, features ? 0 : 2, 1, 0, "KOR", 0, nbest, 0, "MARLO", m_sModelDir.c_str(), m_sConfig.c_str()};
    const int created = QVR_Create("0.5", &init, &m_handle);
    if (created < 0) {
        *error = failure("QVR_Create", created);
        // failure() looks up the message through the handle, so the handle is cleared after it;
        // the same order holds for close() below.
        m_handle = nullptr;
        return false;
    }
    const int initialised = QVR_Initialize(m_handle);
    if (initialised < 0) {
        *error = failure("QVR_Initialize", initialised);
        close();
        return false;
    }
    return true;
}

SVrtoolRecognised CVrtoolRecogniser::recognise(std::vector<std::string> const& pieces,
                                               std::function<void(QVR_Handle)> const& atResult) {
    SVrtoolRecognised out;
    const int started = QVR_Start(m_handle);
    if (started < 0) {
        out.error = failure("QVR_Start", started);
        // The error text is taken before QVR_Stop, so it describes the failed start.
        QVR_Stop(m_handle);
        return out;
    }
    size_t next = 0;
    bool ended = false;
    unsigned int idle = 0;
    for (;;) {
        int status = QVR_STATUS_INVALID;
        const int advanced = QVR_Advance(m_handle, &status);
        if (advanced < 0) {
            out.error = failure("QVR_Advance", advanced);
            break;
        }
        out.statuses.push_back(status);
        if (IsFinal(status))
            break;
        if (status != QVR_STATUS_NEED_MORE_AUDIO) {
            // Counts consecutive advances that ask for nothing; the 1001st ends the run, and a
            // request for input sets the count back to zero.
            if (++idle > kMaxIdleAdvances) {
                out.error = "QVR_Advance: no request for input and no final status";
                break;
            }
            continue;
        }
        idle = 0;
        if (ended) {
            out.error = "QVR_Advance: more audio asked for after the end of input";
            break;
        }
        // With no pieces left, a null buffer and a last argument of 1 mark the end of input. An
        // empty piece list reaches this on the first request.
        if (next == pieces.size()) {
            _QVR_Buffer none = {nullptr, 0, 0};
            const int put = QVR_PutAudio(m_handle, &none, 1);
            ended = true;
            if (put < 0) {
                out.error = failure("QVR_PutAudio", put);
                break;
            }
            continue;
        }
        // The copy gives the calls writable bytes and leaves the caller's pieces untouched for
        // another run.
        std::string piece = pieces[next++];
        const int32_t length = static_cast<int32_t>(piece.size());
        _QVR_Buffer buffer = {&piece[0], length, length};
        if (m_bFeatures) {
            // In feature mode the same buffer goes in twice, first here and then through
            // QVR_PutAudio.
            const int cached = QVR_PutMFCCForCaching(m_handle, &buffer);
            if (cached < 0) {
                out.error = failure("QVR_PutMFCCForCaching", cached);
                break;
            }
        }
        const int put = QVR_PutAudio(m_handle, &buffer, 0);
        if (put < 0) {
            out.error = failure("QVR_PutAudio", put);
            break;
        }
    }
    const int last = out.statuses.empty() ? QVR_STATUS_INVALID : out.statuses.back();
    if (out.error.empty() && (last == QVR_STATUS_RECOGNITION_RESULT || last == QVR_STATUS_REJECTED)) {
        const int count = QVR_GetNumberOfResults(m_handle);
        for (int i = 0; i < count; ++i) {
            _QVR_Result result;
            std::memset(&result, 0, sizeof result);
            const int got = QVR_GetResult(m_handle, static_cast<unsigned int>(i), &result);
            if (got < 0) {
                out.error = failure("QVR_GetResult", got);
                break;
            }
            out.results.push_back(result);
        }
        char* phones = nullptr;
        // Asked for even if a result slot failed, in which case the earlier error text is kept.
        const int preresult = QVR_GetPreresult(m_handle, &phones);
        if (preresult < 0 && out.error.empty())
            out.error = failure("QVR_GetPreresult", preresult);
        else if (phones != nullptr)
            out.phones = phones;
        if (atResult)
            atResult(m_handle);
    }
    // Every way out of the loop comes through here, so a started utterance is stopped even after
    // an error, and the first error is the one reported.
    const int stopped = QVR_Stop(m_handle);
    if (stopped < 0 && out.error.empty())
        out.error = failure("QVR_Stop", stopped);
    return out;
}

// Clearing the handle makes a second call harmless, which open, its failure path and the
// destructor rely on.
void CVrtoolRecogniser::close() {
    if (m_handle != nullptr)
        QVR_Destroy(m_handle, 0);
    m_handle = nullptr;
}
