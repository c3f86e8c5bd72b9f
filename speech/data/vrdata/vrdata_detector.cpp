#include "vrdata_detector.h"

namespace OSAC {

std::string DetectorOptions() {
    // Chosen on the training speech: every command there is shorter than the default second of
    // speech the detector waits for before it starts an utterance. 0.3 s keeps every clean and
    // room-noise training utterance within a few frames of its alignment.
    return "# Speech detector options; the others keep their defaults.\n"
           "LABEL_MINSPEECH = 0.3\n";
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
