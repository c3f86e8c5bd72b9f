#include "vrdata_detector.h"

namespace OSAC {

std::string DetectorOptions() {
    // Chosen on the training speech. Every command there is shorter than the default second of
    // speech the detector waits for before it starts an utterance: 0.3 s. In cleaning noise at
    // 10 dB speech lifts c0 only a few units above the noise: lower boundaries of the slicer's
    // levels and of the tracker's threshold find it there (96 % of the training utterances
    // within tolerance, against 74 % with the defaults) and keep every clean and room-noise one.
    // The end of speech comes after 0.5 s of pause, not the default 1.5 s: the shortest that ends
    // none of the 432 training commands inside it, at the pause between the keyword and the
    // command (up to 0.29 s in the labels; 0.45 s ended 7 there, 0.4 s 11). The recordings keep
    // only 0.15 to 0.35 s of silence after the speech, so in them the end of the input mostly
    // comes first.
    return "# Speech detector options; the others keep their defaults.\n"
           "LABEL_MINSPEECH = 0.3\n"
           "LABEL_MAXPAUSE = 0.5\n"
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
