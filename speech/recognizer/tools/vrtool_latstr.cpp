// vrtool latstr: a lattice file turned into its compact lattice string and back. "encode" reads
// the lattice text at the fixed-point scale of the recogniser's models (or --scale S), so that
// the scores the file prints come back as the decoder held them; "decode" writes the lattice
// of a string at the scale the string carries.
#include <cstdlib>
#include <cstring>

#include "base/nfile.h"
#include "results/nlatticestring.h"
#include "tools/vrtool_commands.h"

namespace {

// The data set's models carry 10 fractional bits; any scale from 1000 up reads the file's two-
// and three-decimal scores back to the same text.
constexpr float kModelScale = 1024.0f;

void Encode(float scale, NString const& in, NString const& out) {
    NHTKNetwork lattice;
    lattice.setScale(scale);
    lattice.read(in);
    const NString bytes = LatticeToString(lattice);
    NFile file(out, NString("w"));
    file.write(bytes);
    file.close();
}

void Decode(NString const& in, NString const& out) {
    NFile file(in, NString("r"));
    const NString bytes = file.read();
    file.close();
    NHTKNetwork lattice;
    lattice.setScale(kModelScale);
    LatticeFromString(lattice, bytes);
    lattice.write(out);
}

}  // namespace

int VrtoolLatstr(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[0], "decode") == 0) {
        Decode(NString(argv[1]), NString(argv[2]));
        return 0;
    }
    if ((argc != 3 && argc != 5) || std::strcmp(argv[0], "encode") != 0)
        return VrtoolCommandUsage("latstr");
    float scale = kModelScale;
    if (argc == 5) {
        char* pEnd = nullptr;
        scale = std::strtof(argv[2], &pEnd);
        if (std::strcmp(argv[1], "--scale") != 0 || *pEnd != '\0' || !(scale > 0.0f))
            return VrtoolCommandUsage("latstr");
    }
    Encode(scale, NString(argv[argc - 2]), NString(argv[argc - 1]));
    return 0;
}
