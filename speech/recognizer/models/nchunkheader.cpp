// The fixed-point model header: cookies, field lines and binary fields, and its two writers.
#include "models/nchunkheader.h"

#include "base/nerror.h"
#include "models/nbytes.h"

namespace {

// The carriage return is in the set so that lines ending in CR LF compare like plain ones.
const NString kBlanks("\r\n\t ");

}  // namespace

// Zero widths make encodingString() give "0-0-0-0-0-0" until read() has run. The zero block size
// also outlasts a text read, which never sets it.
NChunkGaussianMixtureModelsHeader::NChunkGaussianMixtureModelsHeader()
    : m_nDim(0),
      m_nMeanBits(0),
      m_nVarBits(0),
      m_nGconstBits(0),
      m_nNcompBits(0),
      m_nCompBits(0),
      m_nWeightBits(0),
      m_nGaussians(0),
      m_nMixtures(0),
      m_nMixBlockSize(0),
      m_bBinary(false),
      m_bGmis(false) {}

NString NChunkGaussianMixtureModelsHeader::encodingString() const {
    NString text;
    // The widths are unsigned char and are promoted to int as variadic arguments, so %d prints
    // them as numbers rather than characters.
    text.printf("%d-%d-%d-%d-%d-%d", m_nMeanBits, m_nVarBits, m_nGconstBits, m_nNcompBits, m_nCompBits,
                m_nWeightBits);
    return text;
}

// Fields are positional: one line is taken and must carry this key, with no search further on. A
// field that is absent or out of order therefore throws at the first key that does not match.
NString NChunkGaussianMixtureModelsHeader::fieldText(NString const& fileName, NFile& file,
                                                     NString const& key) {
    NString line;
    // A line holding only a comment strips down to nothing and is skipped like a blank one.
    // Testing good() ends the loop at the end of the file, where the empty line then fails the
    // prefix check.
    do {
        line = file.readLine('#').strip(kBlanks);
    } while (line.length() == 0 && file.good());
    // With the "=" in the prefix, the key DIM does not accept a line such as "DIMENSION=2".
    const NString prefix = key + NString("=");
    if (!line.startswith(prefix))
        Error::chuck(
            "NChunkGaussianMixtureModelsHeader::readField() - Expecting \"%s\" in file %s, but not found in "
            "expected place.",
            key.pointer(), fileName.pointer());
    return line.tail(prefix.length());
}

void NChunkGaussianMixtureModelsHeader::readField(NString const& fileName, NFile& file, NString const& key,
                                                  NString& value) {
    // In binary form the key is unused, since the string is found by its position alone.
    value = m_bBinary ? file.readString() : fieldText(fileName, file, key);
}

// The type of the member fixes its binary size: an unsigned char takes one byte, an unsigned int
// four. Changing a member's type therefore changes the file layout. In text form the decimal
// number is cast to T, so 264 read into an unsigned char becomes 8.
template <class T>
void NChunkGaussianMixtureModelsHeader::readField(NString const& fileName, NFile& file, NString const& key,
                                                  T& value) {
    if (m_bBinary) {
        const NString bytes = file.read(sizeof(T));
        // This must come before LittleEndianAt(), which indexes sizeof(T) bytes without checking
        // the length.
        if (bytes.length() != sizeof(T))
            Error::chuck("NChunkGaussianMixtureModelsHeader::readBinary() - failed to read %s from file %s",
                         key.pointer(), fileName.pointer());
        value = static_cast<T>(LittleEndianAt(bytes, 0, sizeof(T)));
        return;
    }
    const NString text = fieldText(fileName, file, key);
    if (!text.checkInt(10))
        Error::chuck(
            "NChunkGaussianMixtureModelsHeader::readField() - Cannot extract %s from \"%s\" in file %s",
            key.pointer(), text.pointer(), fileName.pointer());
    value = static_cast<T>(text.toint(10));
}

// The template body lives in this source file, so other sources can link only against the types
// instantiated here.
template void NChunkGaussianMixtureModelsHeader::readField<unsigned char>(NString const&, NFile&,
                                                                          NString const&, unsigned char&);
template void NChunkGaussianMixtureModelsHeader::readField<unsigned int>(NString const&, NFile&,
                                                                         NString const&, unsigned int&);

void NChunkGaussianMixtureModelsHeader::read(NString const& fileName, NFile& file, NString const& cookie,
                                             bool const& headerOnly) {
    // Each cookie is 13 characters without its newline. In text form the rest of that line reads
    // as blank and fieldText() skips it. A caller passing a cookie must have consumed it from the
    // file already.
    const NString c = cookie.length() == 0 ? file.read(13) : cookie;
    if (c == NString("# GMIRa v2.00") || c == NString("# GMIRb v1.00") || c == NString("# GMISa v2.00") ||
        c == NString("# GMISb v1.00")) {
        // Both flags must be set before the first readField(), which branches on m_bBinary. In "#
        // GMISb v1.00" index 5 is 'S' and index 6 is 'b'.
        m_bBinary = c[6] == 'b';
        m_bGmis = c[5] == 'S';
    } else {
        Error::chuck("NChunkGaussianMixtureModelsHeader::read() - invalid cookie");
    }
    readField(fileName, file, "IDENT", m_sIdent);
    readField(fileName, file, "DIM", m_nDim);
    readField(fileName, file, "MEANBITS", m_nMeanBits);
    readField(fileName, file, m_bGmis ? "INVSDBITS" : "INVARBITS", m_nVarBits);
    readField(fileName, file, "GCONSTBITS", m_nGconstBits);
    readField(fileName, file, "NCOMPBITS", m_nNcompBits);
    readField(fileName, file, "COMPBITS", m_nCompBits);
    readField(fileName, file, "WEIGHTBITS", m_nWeightBits);
    // The scales and sizes keep whatever values they had before the call.
    if (headerOnly)
        return;
    m_scales.read(file, m_nDim, m_bBinary);
    if (!m_bBinary) {
        NString varType;
        NString weightType;
        readField(fileName, file, "VARTYPE", varType);
        // The variance kind is stated twice in text form, by the cookie and by VARTYPE, and the
        // two must agree. The binary form has the cookie alone.
        if (!m_bGmis && varType != NString("INVAR"))
            Error::chuck(
                "NChunkGaussianMixtureModelsHeader::readAscii()  - only INVAR type supported for variances "
                "in "
                "GMIR (file %s)",
                fileName.pointer());
        if (m_bGmis && varType != NString("INVSD"))
            Error::chuck(
                "NChunkGaussianMixtureModelsHeader::readAscii()  - only INVSD type supported for variances "
                "in "
                "GMIS (file %s)",
                fileName.pointer());
        readField(fileName, file, "WTYPE", weightType);
        if (weightType != NString("LOG"))
            Error::chuck(
                "NChunkGaussianMixtureModelsHeader::readAscii()  - only LOG type supported for weights (file "
                "%s)",
                fileName.pointer());
    }
    readField(fileName, file, "NGAUSSIANS", m_nGaussians);
    readField(fileName, file, "NMIXTURES", m_nMixtures);
    if (m_bBinary)
        readField(fileName, file, "MIXBLOCKSIZE", m_nMixBlockSize);
}

// Writes the text form even if the header was read from binary. The block size has no text field
// and is dropped.
void NChunkGaussianMixtureModelsHeader::write(NFile& file) const {
    NString text(m_bGmis ? "# GMISa v2.00\nIDENT=" : "# GMIRa v2.00\nIDENT=");
    text += m_sIdent;
    NString fields;
    fields.printf("\nDIM=%u\nMEANBITS=%d\n%s=%d\nGCONSTBITS=%d\nNCOMPBITS=%d\nCOMPBITS=%d\nWEIGHTBITS=%d\n",
                  m_nDim, m_nMeanBits, m_bGmis ? "INVSDBITS" : "INVARBITS", m_nVarBits, m_nGconstBits,
                  m_nNcompBits, m_nCompBits, m_nWeightBits);
    file.write(text + fields);
    m_scales.write(file, false);
    NString tail;
    tail.printf("VARTYPE=%s\nWTYPE=LOG\nNGAUSSIANS=%u\nNMIXTURES=%u\n", m_bGmis ? "INVSD" : "INVAR",
                m_nGaussians, m_nMixtures);
    file.write(tail);
}

// The fields carry no keys or separators, so their order and sizes must match what read() expects.
void NChunkGaussianMixtureModelsHeader::writeBinary(NFile& file) const {
    file.write(m_bGmis ? "# GMISb v1.00" : "# GMIRb v1.00");
    file.writeString(m_sIdent);
    NString bytes;
    AppendLittleEndian(bytes, m_nDim);
    // One byte per width, in the order read() takes them.
    for (unsigned char width :
         {m_nMeanBits, m_nVarBits, m_nGconstBits, m_nNcompBits, m_nCompBits, m_nWeightBits})
        AppendLittleEndian(bytes, width, 1);
    file.write(bytes);
    m_scales.write(file, true);
    NString sizes;
    AppendLittleEndian(sizes, m_nGaussians);
    AppendLittleEndian(sizes, m_nMixtures);
    // Written as stored: a header filled from text needs its block size set before this call.
    AppendLittleEndian(sizes, m_nMixBlockSize);
    file.write(sizes);
}
