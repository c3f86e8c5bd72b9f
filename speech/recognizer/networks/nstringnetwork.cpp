/*
 * Reads node names from the W= field of network lines and replaces every node of a given name by a
 * copy of another network. Each copy is joined in first, then wired to the neighbours of the
 * replaced node, which is deleted last.
 */
#include "networks/nstringnetwork.h"

#include <vector>

#include "networks/nnetwork_fields.h"

// The field found includes its two-character prefix, so "W=go" yields "go"; a line without the
// field yields an empty name.
NString NStringNetwork::parseLineForNode(NString const& line) const {
    NLineField field;
    if (!NetworkFindField(line, "W=", field))
        return NString();
    return NString(field.pText + 2, field.nLength - 2);
}

// A replacement that holds the name itself would bring in a node to replace with every copy,
// so it is refused at the first match, before anything changes.
void NStringNetwork::substitute(NString const& name, NStringNetwork const& replacement) {
    // Copied up front, since the reference could point at a node's own content, which changes
    // below.
    const NString wanted = name;
    bool listed = false;
    NLinkedList<unsigned int> starts;
    NLinkedList<unsigned int> ends;
    for (unsigned int i = 0; i < numNodes(); ++i) {
        if (!node(i).ok || !(node(i).content == wanted))
            continue;
        if (!listed) {
            for (unsigned int k = 0; k < replacement.numNodes(); ++k)
                if (replacement.node(k).ok && replacement.node(k).content == wanted)
                    Error::chuck(
                        "NStringNetwork::substitute() - the replacement for %s holds a node %s itself "
                        "and would be copied without end",
                        wanted.pointer(), wanted.pointer());
            starts = replacement.startNodes();
            ends = replacement.endNodes();
            listed = true;
        }
        // The copies are numbered from here: with 5 nodes before the join, replacement node 1
        // becomes 6.
        const unsigned int base = numNodes();
        // Both arc lists are copied before join and addArc alter the arcs.
        const std::vector<Arc> entering = arcsOf(inArcs(i));
        const std::vector<Arc> leaving = arcsOf(outArcs(i));
        join(replacement, false, 0);
        for (Arc const& arc : entering)
            for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
                addArc(arc.from, base + s->m_tValue, arc.content);
        for (Arc const& arc : leaving)
            for (auto* e = ends.firstElement(); e != nullptr; e = e->m_pNext)
                addArc(base + e->m_tValue, arc.to, arc.content);
        deleteNode(i);
    }
}
