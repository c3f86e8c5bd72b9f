// The channel normalisation of the first pass as text, and the file that carries it across
// restarts. The file is replaced by a rename, so that a complete one is always there.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "api/inttalrec.h"
#include "base/nerror.h"
#include "base/nfile.h"

NString IntTalRec::getchannorm() {
    require(In(kIdle), "TalRec: getchannorm() can only be called after initialize() or done()");
    if (m_bRemote)
        Error::chuck("TalRec: getchannorm() not supported for remote client");
    const NString text(m_decoder.getChannelNormalisation());
    succeeded();
    return text;
}

int IntTalRec::setchannorm(char const* text) {
    require(In(kIdle), "TalRec: setchannorm() can only be called after initialize() or done()");
    m_decoder.setChannelNormalisation(NString(text != nullptr ? text : ""));
    if (m_bRemote)
        Error::chuck("TalRec: setchannorm() not supported for remote client");
    return completed();
}

void IntTalRec::StoreChannelNormalisationFactors() {
    const NString text = getchannorm();
    const NString temporary = m_sChannelFile + NString(".tmp");
    {
        NFile out(temporary, "w");
        out.write(text);
        out.close();
    }
    // On the disk before it replaces the old file, so that a power loss keeps one of the two.
    const int fd = ::open(temporary.pointer(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced || std::rename(temporary.pointer(), m_sChannelFile.pointer()) != 0) {
        const int failure = synced ? errno : error;
        std::remove(temporary.pointer());
        Error::chuck("TalRec: cannot store the channel normalisation in %s (%s)", m_sChannelFile.pointer(),
                     std::strerror(failure));
    }
}

void IntTalRec::RetrieveChannelNormalisationFactors() {
    NFile in(m_sChannelFile, "r");
    const NString text = in.read();
    in.close();
    setchannorm(text.pointer());
}
