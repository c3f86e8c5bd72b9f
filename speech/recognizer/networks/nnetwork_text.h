#pragma once
// NNetwork: the network text file, a header of key=value fields, "I=" node lines and "J=" arc
// lines. Included by nnetwork.h only.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/nfile.h"
#include "networks/nnetwork_fields.h"

// The whole text is made before the file is opened, so that a refused header entry or a
// converter that fails leaves no file half written.
template <class N, class A>
void NNetwork<N, A>::write(NString const& fileName) {
    normaliseHeader();
    NLinkedList<NString> keys = m_header.keys();
    for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext) {
        NString const& value = m_header[p->m_tValue];
        if (NetworkTextHasSeparator(p->m_tValue) || p->m_tValue.contains(NString("=")) != kNone ||
            NetworkTextHasSeparator(value))
            Error::chuck(
                "NNetwork::write - header entry %s=%s holds a blank, tab or line end and could "
                "not be read back",
                p->m_tValue.pointer(), value.pointer());
    }
    std::string text("#\n# Header\n#\nVERSION=1.0\n");
    auto add = [&text](NString const& part) { text.append(part.pointer(), part.length()); };
    const NString utterance("UTTERANCE");
    if (m_header.contains(utterance)) {
        text += "UTTERANCE=";
        add(m_header[utterance]);
        text += '\n';
    }
    for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext) {
        NString const& key = p->m_tValue;
        if (key == NString("VERSION") || key == NString("N") || key == NString("L") || key == utterance)
            continue;
        add(key);
        text += '=';
        add(m_header[key]);
        text += '\n';
    }
    text += "N=";
    add(m_header[NString("N")]);
    text += " L=";
    add(m_header[NString("L")]);
    text += "\n#\n# Nodes\n#\n";
    char fixed[64];
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        if (!m_pNodes[i].ok)
            continue;
        text.append(fixed,
                    static_cast<size_t>(std::snprintf(fixed, sizeof fixed, "I=%-3d  ", static_cast<int>(i))));
        add(nodeToLine(m_pNodes[i].content));
        text += '\n';
    }
    text += "#\n# Arcs\n#\n";
    for (unsigned int a = 0; a < m_nNumArcs; ++a) {
        Arc const& arc = m_arcs[a];
        if (!arc.ok)
            continue;
        text.append(fixed, static_cast<size_t>(std::snprintf(fixed, sizeof fixed, "J=%-4d  S=%-3d  E=%-3d  ",
                                                             static_cast<int>(a), static_cast<int>(arc.from),
                                                             static_cast<int>(arc.to))));
        add(arcToLine(arc.content));
        text += '\n';
    }
    NFile file(fileName, NString("w"));
    file.write(NString(text.data(), static_cast<unsigned int>(text.size())));
    file.close();
}

// The file is read whole and cut into lines here: one read instead of one per line. A line ends
// at a line feed; like a line read from the file layer it stops at a NUL byte and loses a
// trailing CR. Errors raised below the reader (a node check, a short line) get the file and
// line appended, so that every refusal says where the file is wrong.
template <class N, class A>
void NNetwork<N, A>::read(NString const& fileName) {
    reset();
    NFile file(fileName, NString("r"));
    const NString text = file.read();
    file.close();
    char const* const pText = text.pointer();
    const unsigned int length = text.length();
    int lineNumber = 0;
    for (unsigned int begin = 0; begin < length;) {
        char const* pEnd = static_cast<char const*>(std::memchr(pText + begin, '\n', length - begin));
        const unsigned int end = pEnd != nullptr ? static_cast<unsigned int>(pEnd - pText) : length;
        char const* pNul = static_cast<char const*>(std::memchr(pText + begin, '\0', end - begin));
        unsigned int stop = pNul != nullptr ? static_cast<unsigned int>(pNul - pText) : end;
        if (stop > begin && pText[stop - 1] == '\r')
            --stop;
        ++lineNumber;
        try {
            readLine(NString(pText + begin, stop - begin), fileName, lineNumber);
        } catch (NString const& message) {
            if (message.startswith(NString("NNetwork::read")))
                throw;
            Error::chuck("%s (in %s, line %d)", message.pointer(), fileName.pointer(), lineNumber);
        }
        begin = end + 1;
    }
}

// The fixed fields are looked at in place; a line too short for them is refused with the
// errors its field list would raise.
template <class N, class A>
void NNetwork<N, A>::readLine(NString const& line, NString const& fileName, int lineNumber) {
    NLineField fields[3];
    const unsigned int count = NetworkLineFieldViews(line, fields, 3);
    if (count == 0)
        return;
    NLineField const& first = fields[0];
    if (first.pText[0] == '#')
        return;
    if (first.startsWith2("I=")) {
        const unsigned int number = static_cast<unsigned int>(NetworkFieldNumber(first, 2));
        if (addNode(parseLineForNode(line)) != number)
            Error::chuck("NNetwork::read - node numbering problem in %s, line %d", fileName.pointer(),
                         lineNumber);
    } else if (first.startsWith2("J=")) {
        if (count < 3)
            NetworkLineFields(line)[count];
        if (!fields[1].startsWith2("S="))
            Error::chuck("NNetwork::read - problem in %s, line %d - start node must be second field",
                         fileName.pointer(), lineNumber);
        if (!fields[2].startsWith2("E="))
            Error::chuck("NNetwork::read - problem in %s, line %d - end node must be third field",
                         fileName.pointer(), lineNumber);
        addArc(static_cast<unsigned int>(NetworkFieldNumber(fields[1], 2)),
               static_cast<unsigned int>(NetworkFieldNumber(fields[2], 2)), parseLineForArc(line));
    } else {
        NLinkedList<NString> all = NetworkLineFields(line);
        for (auto* p = all.firstElement(); p != nullptr; p = p->m_pNext) {
            NString const& field = p->m_tValue;
            const unsigned int equals = field.contains(NString("="));
            if (equals == kNone)
                Error::chuck("NNetwork::read: problem reading line %d", lineNumber);
            header()[field.head(equals)] = field.tail(equals + 1);
        }
    }
}
