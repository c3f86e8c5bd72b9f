#include "vrdata_detector.h"

namespace OSAC {

std::string DetectorOptions() {
    // Chosen on the training speech. Every command there is shorter than the default second of
    // speech the detector waits for before it starts an utterance: 0.3 s. In cleaning noise at
    // 10 dB speech lifts c0 only a few units above the noise: lower boundaries of the slicer's
    // levels and of the tracker's threshold find it there (96 % of the training utterances
    // within tolerance, against 74 % with the defaults) and keep every clean and room-noise one.
    return "# Speech detector options; the others keep their defaults.\n"
           "LABEL_MINSPEECH = 0.3\n"
           "TRACK_SWITCHOFFSET = 2\n"
           "SLICE_OFFSET1 = 3\n"
           "SLICE_OFFSET2 = 5\n";
}

std::string DetectorSections() {
    // c0 is coefficient 12 of the front end's frames (c1 ... c12, then c0).
    return "[acanal]\n"
           "acanal_file = $(NROOT)/cfg/fe.cfg\n"
           "sample_rate = 16000\n"
           "\n"
           "[detector]\n"
           "sdconf_file = $(NROOT)/cfg/sd.cfg\n"
           "sdparam = 12\n"
           "active = true\n"
           "oneshot = false\n"
           "confstring = false\n"
           "advancedvad = false\n";
}

}  // namespace OSAC
