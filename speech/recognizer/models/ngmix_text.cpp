// The "# GMIXa v1.00" text form of the floating-point model set, and the dispatch of a read by
// the file's cookie.
#include <vector>

#include "base/nerror.h"
#include "models/ngmix.h"
#include "models/nvecline.h"

namespace {

// Reads and writes a set of Gaussian mixtures in a line-oriented text form. read() looks at the
// first 13 characters, hands the open file to readBinary() or readText(), and finishes either way
// with refreshOffsets(). readText() takes header fields, Gaussian blocks, mixture blocks and a
// blank tail in that fixed order through one CGmixLines, whose line count feeds the error
// messages. In memory variances are held inverted and weights as logarithms, so VARTYPE and WTYPE
// choose the conversion on reading and write() applies the reverse one.
const NString kBlanks("\r\n\t ");

// The file's lines with their numbers, the cookie line being line 1.
class CGmixLines {
public:
    CGmixLines(NFile& file) : m_file(file), m_nLine(1) {}

    unsigned int number() const { return m_nLine; }
    char const* name() const { return m_file.fileName().pointer(); }

    // The next line with its comment dropped; false when the file has no more.
    bool next(NString& line) {
        if (!m_file.good())
            return false;
        line = m_file.readLine('#');
        // An empty line alone is not the end; it must coincide with end of file. A last line that
        // has text but no line break is therefore still returned.
        if (line.length() == 0 && m_file.eof())
            return false;
        ++m_nLine;
        return true;
    }

    // The value after "KEY=" on the next line that is not blank.
    NString key(char const* key) {
        NString line;
        while (next(line))
            if (line.strip(kBlanks).length() != 0) {
                // The unstripped line is compared, so a blank before the key makes the field count
                // as missing. The value keeps its own blanks, which is why callers that compare or
                // convert it strip it first, while IDENT is stored as it stands.
                const NString prefix = NString(key) + NString("=");
                if (!line.startswith(prefix))
                    Error::chuck("NGaussianMixtureModels::read() - no %s= field in file %s on line %d", key,
                                 name(), m_nLine);
                return line.tail(prefix.length());
            }
        // No return follows, so the function depends on chuck() not coming back.
        Error::chuck("NGaussianMixtureModels::read() - premature end of gmix file %s", name());
    }

    // A count after "KEY="; a value that is not one is reported as a missing field.
    unsigned int count(char const* key) {
        long long value = 0;
        // The upper bound is the largest 32-bit value, so the cast below loses nothing: 4294967295
        // is accepted and 4294967296 is refused.
        if (!DecimalInRange(this->key(key).strip(kBlanks), 0, 0xFFFFFFFFll, value))
            Error::chuck("NGaussianMixtureModels::read() - no %s= field in file %s on line %d", key, name(),
                         m_nLine);
        return static_cast<unsigned int>(value);
    }

    // A line inside a block: an empty one when the file has ended.
    NString block() {
        NString line;
        if (!next(line)) {
            // The count advances even at the end, so a message names the position after the last
            // line. Unlike key(), this function does not skip blank lines.
            ++m_nLine;
            return NString();
        }
        return line;
    }

private:
    NFile& m_file;
    unsigned int m_nLine;
};

// On false, out may already be resized and partly filled, so a caller must not use it then.
bool FloatVector(NString const& line, unsigned int n, NArray<float>& out) {
    NArray<NString> values;
    if (!SplitVectorLine(line, n, values))
        return false;
    out.resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        if (!values[i].checkFloat())
            return false;
        out[i] = values[i].tofloat();
    }
    return true;
}

// Compares text, not values: for G= and 3 the line must be G=3, with blanks allowed around it but
// not inside, so G=03 is refused. Blocks must therefore be numbered from 0 without gaps.
bool IsNumberLine(NString const& line, char const* key, unsigned int number) {
    NString expected(key);
    expected += NString(number);
    return line.strip(kBlanks) == expected;
}

}  // namespace

void NGaussianMixtureModels::read(NString const& fileName) {
    NFile file(fileName, "r");
    clear();
    const NString cookie = file.read(13);
    if (cookie == NString("# GMIXb v1.00")) {
        readBinary(file);
    } else if (cookie == NString("# GMIXa v1.00") && file.readLine('#').strip(kBlanks).length() == 0) {
        readText(file);
    } else {
        Error::chuck("NGaussianMixtureModels::read() - Could not read gmix cookie from %s",
                     fileName.pointer());
    }
    refreshOffsets();
}

// Fills the object as it goes, so an error part way leaves the header fields, and perhaps the
// Gaussians, already set. Gaussians come before mixtures because each component index is checked
// against their number.
void NGaussianMixtureModels::readText(NFile& file) {
    CGmixLines lines(file);
    char const* name = lines.name();
    m_sIdent = lines.key("IDENT");
    m_nDim = lines.count("DIM");
    const NString varType = lines.key("VARTYPE").strip(kBlanks);
    if (varType != NString("INVAR") && varType != NString("SD") && varType != NString("VAR"))
        Error::chuck(
            "NGaussianMixtureModels::read() - invalid VARTYPE= field in file %s on line %d (INVAR, SD or "
            "VAR)",
            name, lines.number());
    const unsigned int nGaussians = lines.count("NGAUSSIANS");
    // Grown as the blocks arrive, so that a count the file cannot hold allocates nothing.
    std::vector<NGaussian> pool;
    for (unsigned int g = 0; g < nGaussians; ++g) {
        // The G= line, the means and the variances must be three consecutive lines; a blank line
        // between them is taken as the next item and not passed over.
        if (!IsNumberLine(lines.block(), "G=", g))
            Error::chuck("NGaussianMixtureModels::read() - no or incorrect G=%d field in file %s on line %d",
                         g, name, lines.number());
        NGaussian gaussian;
        if (!FloatVector(lines.block(), m_nDim, gaussian.mean()))
            Error::chuck("NGaussianMixtureModels::read() - mean vector parse failed in file %s on line %d",
                         name, lines.number());
        NArray<float> vars;
        if (!FloatVector(lines.block(), m_nDim, vars))
            Error::chuck(
                "NGaussianMixtureModels::read() - variance vector parse failed in file %s on line %d", name,
                lines.number());
        // Brings the three notations to inverse variances: a variance of 4 and a standard
        // deviation of 2 both mean 0.25. INVAR values are already in that form and are only
        // validated; the check on VARTYPE above leaves no fourth case.
        gaussian.invVar() = varType == NString("VAR")  ? invertVars(vars)
                            : varType == NString("SD") ? invertSquareVars(vars)
                                                       : validateVars(vars);
        pool.push_back(gaussian);
    }
    m_aGaussians.fromArray(pool.data(), static_cast<unsigned int>(pool.size()));
    const NString weightType = lines.key("WTYPE").strip(kBlanks);
    if (weightType != NString("LOG") && weightType != NString("PROB"))
        Error::chuck(
            "NGaussianMixtureModels::read() - invalid WTYPE= field in file %s on line %d (LOG or PROB)", name,
            lines.number());
    const unsigned int nMixtures = lines.count("NMIXTURES");
    std::vector<NGaussianMixture> mixtures;
    for (unsigned int m = 0; m < nMixtures; ++m) {
        // Kept because the NCOMPS= line is read before the M= line is judged, and number() has
        // then moved one further.
        const unsigned int mLine = lines.number() + 1;
        const bool bNumber = IsNumberLine(lines.block(), "M=", m);
        const NString compLine = lines.block().strip(kBlanks);
        long long k = 0;
        if (!bNumber)
            Error::chuck("NGaussianMixtureModels::read() - no or incorrect M=%d field in file %s on line %d",
                         m, name, mLine);
        if (!compLine.startswith("NCOMPS=") || !DecimalInRange(compLine.tail(7), 0, 0xFFFFFFFFll, k))
            Error::chuck("NGaussianMixtureModels::read() - no or incorrect M=%d field in file %s on line %d",
                         m, name, lines.number());
        const unsigned int n = static_cast<unsigned int>(k);
        NGaussianMixture mixture;
        NArray<NString> indexes;
        // With NCOMPS=0 the index line and the weight line are still consumed, so every mixture
        // takes four lines.
        if (!SplitVectorLine(lines.block(), n, indexes))
            Error::chuck(
                "NGaussianMixtureModels::read() - gaussian vector parse failed in file %s on line %d", name,
                lines.number());
        mixture.m_anGaussian.resize(n);
        for (unsigned int c = 0; c < n; ++c) {
            long long index = 0;
            if (!DecimalInRange(indexes[c], 0, 0xFFFFFFFFll, index))
                Error::chuck(
                    "NGaussianMixtureModels::read() - gaussian vector parse failed in file %s on line %d",
                    name, lines.number());
            // Valid indexes run from 0 to nGaussians - 1: with 3 Gaussians, 2 passes and 3 is
            // refused.
            if (index >= nGaussians)
                Error::chuck(
                    "NGaussianMixtureModels::read() - gaussian reference %d out of range %d in file %s on "
                    "line %d",
                    static_cast<unsigned int>(index), nGaussians, name, lines.number());
            mixture.m_anGaussian[c] = static_cast<unsigned int>(index);
        }
        NArray<float> weights;
        if (!FloatVector(lines.block(), n, weights))
            Error::chuck(
                "NGaussianMixtureModels::read() - mixture weight vector parse failed in file %s on line %d",
                name, lines.number());
        mixture.m_afWeight = weightType == NString("LOG") ? validateWeights(weights) : logWeights(weights);
        mixtures.push_back(mixture);
    }
    fromArray(mixtures.data(), static_cast<unsigned int>(mixtures.size()));
    // Blank and comment-only lines may follow the last mixture; anything else suggests that
    // NMIXTURES was too small, and is refused.
    NString line;
    while (lines.next(line))
        if (line.strip(kBlanks).length() != 0)
            Error::chuck("NGaussianMixtureModels::read() - extra junk at end of file %s on line %d", name,
                         lines.number());
}

void NGaussianMixtureModels::write(NString const& fileName, NVarType const& varType,
                                   NWeightType const& weightType) const {
    NString text("# GMIXa v1.00\nIDENT=");
    text += m_sIdent;
    text += NString("\nDIM=") + NString(m_nDim);
    text += NString(varType == VT_VAR  ? "\nVARTYPE=VAR"
                    : varType == VT_SD ? "\nVARTYPE=SD"
                                       : "\nVARTYPE=INVAR");
    text += NString("\nNGAUSSIANS=") + NString(m_aGaussians.size()) + NString("\n");
    for (unsigned int g = 0; g < m_aGaussians.size(); ++g) {
        NArray<float> const& invVar = m_aGaussians[g].invVar();
        text += NString("G=") + NString(g) + NString("\n");
        text << m_aGaussians[g].mean();
        text += NString("\n");
        // Undoes the conversion made on reading, so 0.25 in memory is written as 4 for VAR, 2 for
        // SD and 0.25 for INVAR. The choice must agree with the VARTYPE line written above.
        text << (varType == VT_VAR ? invertVars(invVar) : varType == VT_SD ? invertSqrtVars(invVar) : invVar);
        text += NString("\n");
    }
    text += NString(weightType == WT_PROB ? "WTYPE=PROB" : "WTYPE=LOG");
    text += NString("\nNMIXTURES=") + NString(size()) + NString("\n");
    for (unsigned int m = 0; m < size(); ++m) {
        NGaussianMixture const& mixture = (*this)[m];
        text += NString("M=") + NString(m) + NString("\nNCOMPS=") + NString(mixture.m_anGaussian.size()) +
                NString("\n");
        text << mixture.m_anGaussian;
        text += NString("\n");
        text << (weightType == WT_PROB ? expWeights(mixture.m_afWeight) : mixture.m_afWeight);
        text += NString("\n");
    }
    // Opened only once the whole text exists, so an error during the conversions leaves an
    // existing file untouched.
    NFile file(fileName, "w");
    file.write(text);
}
