#pragma once
// NFieldLines: a text file of the model set read line by line ("#" comments), each line split
// at runs of blanks, tabs and line ends. Line numbers count every line, blank and comment lines
// included, so that messages name the line as an editor shows it.
#include "base/narray.h"
#include "base/nfile.h"
#include "base/nstring.h"

class NFieldLines {
public:
    explicit NFieldLines(NString const& fileName) : m_file(fileName, "r"), m_nLine(0) {}

    // The fields of the next line that has any; false at the end of the file.
    bool next(NArray<NString>& fields);
    int line() const { return m_nLine; }

private:
    NFile m_file;
    int m_nLine;
};
