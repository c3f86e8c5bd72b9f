/*
 * Wraps one binary file stream and turns misuse into thrown messages. A successful open sets the
 * mode and name that the later checks and error texts rely on. Reads check the mode, size their
 * buffer, and take the count that really arrived from gcount; the text and record writers all end
 * in write, which checks the mode once. End of file and stream failures stay in the stream's
 * flags, where eof and good report them.
 */
#include "base/nfile.h"

#include <cstdarg>
#include <string>

#include "base/nerror.h"

namespace {

// Chunk growth stops here: starting from 256, the size doubles eleven times to reach 524288.
constexpr unsigned int kLargestChunk = 524288;
// Reads up to this many bytes are served without asking how much of the file is left.
constexpr unsigned int kUncheckedRead = 65536;

// The bytes go through unsigned char because a plain char may be signed, and a byte such as 0xF0
// would then spread ones over the higher bits. Shifting makes the result independent of the host's
// byte order: 03 00 00 00 gives 3.
unsigned int LittleEndianWord(char const* pcBytes) {
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(pcBytes);
    return static_cast<unsigned int>(pb[0]) | static_cast<unsigned int>(pb[1]) << 8 |
           static_cast<unsigned int>(pb[2]) << 16 | static_cast<unsigned int>(pb[3]) << 24;
}

}  // namespace

NFile::NFile() : m_nReadBlockSize(256), m_nMode(kRead) {}

NFile::NFile(NString const& name, NString const& mode) : NFile() {
    open(name, mode);
}

NFile::~NFile() {
    close();
}

void NFile::open(NString const& name, NString const& mode) {
    m_stream.clear();
    int nMode;
    std::ios::openmode flags;
    if (mode == NString("r")) {
        nMode = kRead;
        flags = std::ios::in | std::ios::binary;
    } else if (mode == NString("w")) {
        nMode = kWrite;
        flags = std::ios::out | std::ios::trunc | std::ios::binary;
    } else if (mode == NString("a")) {
        nMode = kAppend;
        flags = std::ios::out | std::ios::app | std::ios::ate | std::ios::binary;
    } else {
        Error::chuck("NFile::open() - invalid mode %s", mode.pointer());
    }
    // The buffer's open returns null both when the file cannot be opened and when this object
    // already holds an open file. The two checks below tell these apart: in the first case isOpen
    // is false, in the second it is true but the stream is not good.
    if (m_stream.rdbuf()->open(name.pointer(), flags) == nullptr)
        m_stream.setstate(std::ios::failbit);
    else
        m_stream.clear();
    if (!isOpen())
        Error::chuck("NFile::open() - file %s failed to open (mode %s)", name.pointer(), mode.pointer());
    if (!m_stream.good())
        Error::chuck("NFile::open() - file %s opens with error (mode %s)", name.pointer(), mode.pointer());
    // A refused second open keeps the earlier file and its mode; only a real open takes the new one.
    m_nMode = nMode;
    m_sFileName = name;
}

void NFile::close() {
    // Closing twice is harmless, which lets the destructor run after an explicit close.
    if (!isOpen())
        return;
    // Closing writes out buffered data and can fail. That is not thrown, since the destructor also
    // comes through here; it shows as good() being false.
    if (m_stream.rdbuf()->close() == nullptr)
        m_stream.setstate(std::ios::failbit);
    m_sFileName = NString();
}

bool NFile::isOpen() const {
    // Asks the buffer and not the state flags, so a file read to its end still counts as open.
    return const_cast<std::fstream&>(m_stream).rdbuf()->is_open();
}

bool NFile::eof() const {
    return m_stream.eof();
}

bool NFile::good() const {
    return m_stream.good();
}

void NFile::checkReadable(char const* method) {
    // Openness is tested before the mode because m_nMode keeps its last value after a close. The
    // name is empty by then, so the message has two spaces where it would stand.
    if (!isOpen())
        Error::chuck("%s cannot read, file %s is not open", method, m_sFileName.pointer());
    if (m_nMode != kRead)
        Error::chuck("%s cannot read, file %s not opened in read mode", method, m_sFileName.pointer());
}

void NFile::checkWritable() {
    if (!isOpen())
        Error::chuck("NFile::write() cannot write, file %s is not open", m_sFileName.pointer());
    if (m_nMode == kRead)
        Error::chuck("NFile::write() cannot write, file %s opened in read mode", m_sFileName.pointer());
}

long long NFile::bytesLeft() {
    if (!m_stream.good())
        return -1;
    // Seeking on the buffer leaves the stream's flags alone, and the read position is put back
    // before the results are judged. A failed seek yields -1, which the test below turns into
    // "unknown".
    std::streambuf* pBuffer = m_stream.rdbuf();
    const std::streamoff nHere = pBuffer->pubseekoff(0, std::ios::cur, std::ios::in);
    const std::streamoff nEnd = pBuffer->pubseekoff(0, std::ios::end, std::ios::in);
    pBuffer->pubseekpos(nHere, std::ios::in);
    if (nHere < 0 || nEnd < nHere)
        return -1;
    return static_cast<long long>(nEnd - nHere);
}

unsigned int NFile::boundedByRest(unsigned int n) {
    if (n <= kUncheckedRead)
        return n;
    // With 70000 bytes left, a request for 4294967280 becomes 70000. If the rest is unknown, the
    // request stands as it is.
    const long long nLeft = bytesLeft();
    if (nLeft < 0)
        return n;
    return nLeft < static_cast<long long>(n) ? static_cast<unsigned int>(nLeft) : n;
}

NString NFile::read() {
    checkReadable("NFile::read() -");
    // The rest of a file of known size lands in one buffer of its size, so a large model file
    // costs one allocation and one copy; whatever the size did not cover (a file that grew, or a
    // stream without a size) follows in chunks of 256, 512, ... up to 512 KiB.
    // One named result on every path, so that it is returned without a copy.
    NString result;
    const long long nRest = bytesLeft();
    // The upper bound keeps the size within an unsigned int. Empty, larger or unmeasurable rests
    // go to the chunk loop alone.
    if (nRest > 0 && nRest <= 0xFFFFFFFELL) {
        const unsigned int nKnown = static_cast<unsigned int>(nRest);
        m_stream.read(result.newAllocation(nKnown), nKnown);
        const unsigned int nGot = static_cast<unsigned int>(m_stream.gcount());
        // The file gave less than its measured size, so the result is cut to what arrived; the
        // short read has already set the end flag.
        if (nGot < nKnown) {
            result = result.head(nGot);
            return result;
        }
    }
    std::string tail;
    unsigned int nChunk = m_nReadBlockSize;
    // This also runs after a complete read of known size: asking for exactly the remaining bytes
    // does not set the end flag, and the further chunk that comes back empty does.
    for (;;) {
        const size_t nOld = tail.size();
        tail.resize(nOld + nChunk);
        m_stream.read(&tail[nOld], nChunk);
        const size_t nGot = static_cast<size_t>(m_stream.gcount());
        tail.resize(nOld + nGot);
        if (nGot < nChunk)
            break;
        if (nChunk < kLargestChunk)
            nChunk *= 2;
    }
    if (!tail.empty())
        result.appendTo(tail.data(), static_cast<unsigned int>(tail.size()));
    return result;
}

unsigned int NFile::read(unsigned int const& n, NString& destination) {
    checkReadable("NFile::read() -");
    const unsigned int nRoom = boundedByRest(n);
    char* pcBuffer = destination.newAllocation(nRoom);
    m_stream.read(pcBuffer, nRoom);
    const unsigned int nGot = static_cast<unsigned int>(m_stream.gcount());
    if (nGot < nRoom)
        destination = destination.head(nGot);
    // Fewer bytes than asked means the file has ended, whether or not the room was bounded.
    if (nRoom < n && m_stream.good()) {
        // Suppose n is 100000 and 70000 bytes are left: the bounded read is satisfied in full and
        // sees no end. Trying for one more byte sets the end flag, as an unbounded read would have
        // done.
        char c;
        m_stream.read(&c, 1);
    }
    return nGot;
}

NString NFile::read(unsigned int const& n) {
    NString result;
    read(n, result);
    return result;
}

NString NFile::readLine(char const& commentChar) {
    checkReadable("NFile::readLine() -");
    std::string buffer(m_nReadBlockSize, '\0');
    // The get-line stores at most 255 characters plus a terminator, so a count of 255 together
    // with the fail flag marks a line that goes on.
    const std::streamsize nLongest = static_cast<std::streamsize>(m_nReadBlockSize) - 1;
    m_stream.getline(&buffer[0], m_nReadBlockSize);
    // Conversion stops at the first zero byte, so the rest of that piece is consumed but does not
    // reach the result.
    NString line(buffer.c_str());
    // A line longer than the buffer stops the get-line with the fail flag: fetch the rest.
    while (!m_stream.eof() && (m_stream.fail() || m_stream.bad()) && m_stream.gcount() == nLongest) {
        // With the fail flag still set, the next get-line would extract nothing.
        m_stream.clear();
        m_stream.getline(&buffer[0], m_nReadBlockSize);
        line += NString(buffer.c_str());
    }
    // Done after the pieces are joined, so a carriage return that begins a new piece is found too.
    // One is removed: "abc\r\r" becomes "abc\r".
    if (line.length() != 0 && line[line.length() - 1] == '\r')
        line = line.head(line.length() - 1);
    if (commentChar != 0)
        line.stripComments(commentChar);
    return line;
}

NString NFile::readString() {
    checkReadable("NFile::readString()");
    NString lengthBytes;
    // A zero length is valid and gives an empty string, because a read of 0 bytes returns 0.
    if (read(4, lengthBytes) != 4)
        Error::chuck("NFile::readString() - failed to read length for embedded binary string");
    const unsigned int nLength = LittleEndianWord(lengthBytes.pointer());
    NString text;
    if (read(nLength, text) != nLength)
        Error::chuck("NFile::readString() - failed to read embedded binary string");
    return text;
}

void NFile::write(NString const& text) {
    checkWritable();
    // A failed write is not thrown; it remains in the flags that good() reports.
    m_stream.write(text.pointer(), text.length());
}

void NFile::writeString(NString const& text) {
    const unsigned int n = text.length();
    // Lowest byte first, to match LittleEndianWord: a length of 300000 is stored as E0 93 04 00.
    const char acLength[4] = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                              static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
    NString record(acLength, 4);
    record += text;
    write(record);
}

void NFile::writeLine(NString const& text) {
    write(text + NString("\n"));
}

void NFile::print(NString const& text) {
    write(text);
}

void NFile::printf(char const* format, ...) {
    va_list args;
    va_start(args, format);
    NString text;
    // The catch exists so that va_end also runs when formatting throws. Text is written after
    // formatting has succeeded, so a failure leaves no partial output.
    try {
        text.vprintf(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    write(text);
}

void NFile::flush() {
    m_stream.flush();
}

unsigned int NFile::getPosition() {
    if (!isOpen())
        Error::chuck("NFile::getPosition() - cannot get position, file %s is not open",
                     m_sFileName.pointer());
    const std::streamoff nPosition =
        m_nMode == kRead ? std::streamoff(m_stream.tellg()) : std::streamoff(m_stream.tellp());
    // A failed tell returns -1, which this conversion turns into 4294967295.
    return static_cast<unsigned int>(nPosition);
}

bool NFile::setPosition(unsigned int const& position) {
    if (!isOpen())
        Error::chuck("NFile::setPosition() - cannot set position, file %s is not open",
                     m_sFileName.pointer());
    const std::streampos target(static_cast<std::streamoff>(static_cast<unsigned long long>(position)));
    if (m_nMode == kRead)
        m_stream.seekg(target);
    else
        m_stream.seekp(target);
    // Seeking does not clear an earlier fail flag, so a file that has had a short read is refused
    // here even for a valid position. Failure is thrown, which leaves true as the sole return
    // value.
    if (!m_stream.good())
        Error::chuck("NFile::setPosition() - problem with stream, file %s", m_sFileName.pointer());
    return true;
}
