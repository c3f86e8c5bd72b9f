/*
 * Opens a grammar list in one of three forms and answers queries from whichever form is in use.
 * load(), open() and init() first refuse a loaded holder, then fill one form, point the proxy at
 * it and raise that form's flag together with m_bLoaded. Queries either go through the proxy,
 * which needs m_bLoaded, or test the form flags in turn, normal form first. set() raises only the
 * normal flag.
 */
#include "networks/tspattern.h"

#include "base/nerror.h"
#include "base/nfile.h"
#include "networks/ndiskgrammararray.h"
#include "networks/nfastgrammararray.h"

namespace {

// The fast form's magic 0x641377F8 as it lies in the file, little-endian.
const char kFastMagicBytes[4] = {'\xF8', '\x77', '\x13', '\x64'};

}  // namespace

TSPattern::TSPattern()
    : m_pDisk(new NDiskGrammarArray()),
      m_pFast(new NFastGrammarArray()),
      m_bNormalLoaded(false),
      m_bDiskOpened(false),
      m_bFastLoaded(false),
      m_bLoaded(false) {}

// The proxy never owns what it shows: clear it before the lists go.
TSPattern::~TSPattern() {
    m_proxy.clear();
}

void TSPattern::checkNotLoaded(char const* operation) const {
    if (m_bLoaded)
        Error::chuck("TSPattern::%s() - pattern already loaded", operation);
}

void TSPattern::checkDiskOpen(char const* operation) const {
    if (!m_pDisk->isOpen())
        Error::chuck("NDiskPatternArray<TYPE>::%s() - disk grammar not open", operation);
}

void TSPattern::setCacheSize(unsigned int const& size) {
    // The cache size must therefore be chosen before open(); once a list is in use the call
    // throws.
    checkNotLoaded("load");
    m_pDisk->setCacheSize(size);
}

void TSPattern::load(NString const& fileName) {
    checkNotLoaded("load");
    NString cookie;
    {
        // Only the first four bytes are read here. The file is closed again because the chosen
        // form's reader opens it by name.
        NFile file(fileName, "r");
        file.read(4, cookie);
        file.close();
    }
    // A file shorter than four bytes cannot be told apart and is refused before either reader sees
    // it.
    if (cookie.length() < 4)
        Error::chuck("TSPattern::load() - Cannot read magic cookie from %s", fileName.pointer());
    if (cookie == NString(kFastMagicBytes, 4)) {
        m_pFast->read(fileName);
        m_proxy.set(m_pFast.get(), false);
        m_bFastLoaded = true;
    } else {
        // Whatever does not start with the fast form's bytes is handed to the normal reader, which
        // has to judge it.
        m_pattern.load(fileName);
        m_proxy.set(m_pattern.get(), false);
        m_bNormalLoaded = true;
    }
    // Raised last, so a read that throws leaves the holder unloaded and another load can be tried.
    m_bLoaded = true;
}

void TSPattern::open(NString const& fileName) {
    checkNotLoaded("open");
    m_pDisk->open(fileName);
    m_proxy.set(m_pDisk.get(), false);
    m_bDiskOpened = true;
    m_bLoaded = true;
}

void TSPattern::init(NTokenMap const& symbols) {
    checkNotLoaded("load");
    m_pattern.init(symbols);
    m_proxy.set(m_pattern.get(), false);
    m_bNormalLoaded = true;
    m_bLoaded = true;
}

void TSPattern::set(NGrammarArray* pArray) {
    // Every normal-form query reads the array: an empty hand-over would leave them nothing.
    if (pArray == nullptr)
        Error::chuck("TSPattern::set() - no grammar array given");
    m_pattern.set(pArray);
    // With this flag alone, get(), getSQPattern(), size() and logProbScale() answer from the
    // array, while getProxy() and reversed() still throw.
    m_bNormalLoaded = true;
}

NGrammarArray* TSPattern::get() const {
    if (m_bNormalLoaded)
        return m_pattern.get();
    if (m_bDiskOpened)
        Error::chuck("TSPattern::get() - pattern opened, not loaded");
    // A holder with only a fast list ends here too, since that form has no NGrammarArray to give
    // out.
    Error::chuck("TSPattern::get() - pattern not loaded");
}

SQPattern const& TSPattern::getSQPattern() const {
    if (m_bNormalLoaded)
        return m_pattern;
    if (m_bDiskOpened)
        Error::chuck("TSPattern::getSQPattern() - pattern opened, not loaded");
    // Reached only with a fast list, the other two forms having been dealt with above.
    if (m_bLoaded)
        Error::chuck("TSPattern::getSQPattern() - normal pattern not loaded");
    Error::chuck("TSPattern::getSQPattern() - pattern not loaded");
}

NGrammarArrayProxy const& TSPattern::getProxy() const {
    if (!m_bLoaded)
        Error::chuck("TSPattern::get() - pattern not loaded");
    return m_proxy;
}

unsigned int TSPattern::size() const {
    // The normal flag is tested first, so an array given through set() answers here even when
    // another form was loaded before it.
    if (m_bNormalLoaded)
        return m_pattern.get()->size();
    if (m_bDiskOpened) {
        // The flag records that open() once succeeded; whether the disk list is still open is
        // asked anew on each call.
        checkDiskOpen("size");
        return m_pDisk->size();
    }
    if (m_bFastLoaded)
        return m_pFast->size();
    Error::chuck("TSPattern::size() - pattern not loaded");
}

bool TSPattern::reversed() const {
    if (!m_bLoaded)
        Error::chuck("TSPattern::reversed() - pattern not loaded");
    return m_proxy.reversed();
}

double TSPattern::logProbScale() const {
    if (m_bNormalLoaded)
        return m_pattern.logProbScale();
    if (m_bDiskOpened) {
        checkDiskOpen("logProbScale");
        return m_pDisk->logProbScaling();
    }
    if (m_bFastLoaded)
        return m_pFast->logProbScale();
    Error::chuck("TSPattern::logProbScale() - pattern not loaded");
}
