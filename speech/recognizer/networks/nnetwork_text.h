#pragma once
// NNetwork: the network text file, a header of key=value fields, "I=" node lines and "J=" arc
// lines. Included by nnetwork.h only.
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
    NString line;
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        if (!m_pNodes[i].ok)
            continue;
        add(line.printf("I=%-3d  ", static_cast<int>(i)));
        add(nodeToLine(m_pNodes[i].content));
        text += '\n';
    }
    text += "#\n# Arcs\n#\n";
    for (unsigned int a = 0; a < m_nNumArcs; ++a) {
        Arc const& arc = m_arcs[a];
        if (!arc.ok)
            continue;
        add(line.printf("J=%-4d  S=%-3d  E=%-3d  ", static_cast<int>(a), static_cast<int>(arc.from),
                        static_cast<int>(arc.to)));
        add(arcToLine(arc.content));
        text += '\n';
    }
    NFile file(fileName, NString("w"));
    file.write(NString(text.data(), static_cast<unsigned int>(text.size())));
    file.close();
}

// Errors raised below the reader (a node check, a short line) get the file and line appended,
// so that every refusal says where the file is wrong.
template <class N, class A>
void NNetwork<N, A>::read(NString const& fileName) {
    reset();
    NFile file(fileName, NString("r"));
    int lineNumber = 0;
    while (file.good()) {
        const NString line = file.readLine(0);
        if (!file.good() && line.length() == 0)
            break;
        ++lineNumber;
        try {
            readLine(line, fileName, lineNumber);
        } catch (NString const& message) {
            if (message.startswith(NString("NNetwork::read")))
                throw;
            Error::chuck("%s (in %s, line %d)", message.pointer(), fileName.pointer(), lineNumber);
        }
    }
    file.close();
}

template <class N, class A>
void NNetwork<N, A>::readLine(NString const& line, NString const& fileName, int lineNumber) {
    NLinkedList<NString> fields = NetworkLineFields(line);
    if (fields.size() == 0)
        return;
    NString const& first = fields.head();
    if (first[0] == '#')
        return;
    const NString kind = first.head(2);
    if (kind == NString("I=")) {
        const unsigned int number = static_cast<unsigned int>(NetworkFieldNumber(first, 2));
        if (addNode(parseLineForNode(line)) != number)
            Error::chuck("NNetwork::read - node numbering problem in %s, line %d", fileName.pointer(),
                         lineNumber);
    } else if (kind == NString("J=")) {
        NString const& start = fields[1];
        if (start.head(2) != NString("S="))
            Error::chuck("NNetwork::read - problem in %s, line %d - start node must be second field",
                         fileName.pointer(), lineNumber);
        NString const& end = fields[2];
        if (end.head(2) != NString("E="))
            Error::chuck("NNetwork::read - problem in %s, line %d - end node must be third field",
                         fileName.pointer(), lineNumber);
        addArc(static_cast<unsigned int>(NetworkFieldNumber(start, 2)),
               static_cast<unsigned int>(NetworkFieldNumber(end, 2)), parseLineForArc(line));
    } else {
        for (auto* p = fields.firstElement(); p != nullptr; p = p->m_pNext) {
            NString const& field = p->m_tValue;
            const unsigned int equals = field.contains(NString("="));
            if (equals == kNone)
                Error::chuck("NNetwork::read: problem reading line %d", lineNumber);
            header()[field.head(equals)] = field.tail(equals + 1);
        }
    }
}
