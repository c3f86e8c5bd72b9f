#pragma once
// NBaseFile and NFile: the recogniser's file wrapper. One binary stream, opened in "r", "w" or "a";
// every read and write is checked against the mode, and misuse or a failed open is thrown through
// Error::chuck with a text naming the method and the file.
#include <fstream>

#include "base/nstring.h"

class NBaseFile {
public:
    virtual ~NBaseFile() {}
    virtual void open(NString const& name, NString const& mode) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool eof() const = 0;
    virtual bool good() const = 0;
    virtual NString read() = 0;
    virtual NString read(unsigned int const& n) = 0;
    virtual NString readLine(char const& commentChar) = 0;
    virtual NString readString() = 0;
    virtual void write(NString const& text) = 0;
    virtual void writeString(NString const& text) = 0;

    // The name given to the last successful open; empty while closed.
    NString const& fileName() const { return m_sFileName; }

protected:
    NString m_sFileName;
};

class NFile : public NBaseFile {
public:
    NFile();
    NFile(NString const& name, NString const& mode);
    ~NFile() override;
    NFile(NFile const&) = delete;
    NFile& operator=(NFile const&) = delete;

    void open(NString const& name, NString const& mode) override;
    void close() override;
    bool isOpen() const override;
    bool eof() const override;
    bool good() const override;
    // The whole rest of the file, zero bytes included.
    NString read() override;
    // The next n bytes, or fewer when the file ends first.
    NString read(unsigned int const& n) override;
    // The next line without its newline and one trailing carriage return; comments cut at
    // commentChar unless it is 0.
    NString readLine(char const& commentChar) override;
    // A 4-byte little-endian length, then that many bytes.
    NString readString() override;
    void write(NString const& text) override;
    void writeString(NString const& text) override;
    // Reads up to n bytes into `destination`; returns how many arrived.
    virtual unsigned int read(unsigned int const& n, NString& destination);
    virtual void writeLine(NString const& text);

    void print(NString const& text);
    void printf(char const* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();
    // The read position in read mode, else the write position; 4294967295 on a failed stream.
    unsigned int getPosition();
    bool setPosition(unsigned int const& position);

private:
    enum Mode { kRead = 0, kWrite = 1, kAppend = 2 };

    // `method` begins the message, as in "NFile::read() -".
    void checkReadable(char const* method);
    void checkWritable();
    // At most n, and no more than the bytes left when n is large, so that a damaged count in a
    // file never makes room for more than the file holds.
    unsigned int boundedByRest(unsigned int n);
    // The bytes between the read position and the end, or -1 when the stream cannot tell.
    long long bytesLeft();

    unsigned int m_nReadBlockSize;
    std::fstream m_stream;
    int m_nMode;
};
