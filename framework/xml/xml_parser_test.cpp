/*
 * Exercises the XML reader by parsing literal texts and scratch files, then checking the returned
 * node tree together with the error code, line and column in XMLResults. Larger sets of inputs
 * stand in tables that a loop walks, with SCOPED_TRACE naming the text that failed. One port map
 * document serves the string, file and child-process tests. The parse options are global to the
 * process, so the tests that change them run on a fixture of their own, while the others count on
 * the default behaviour. The helper that ends the process on an error is run in a forked child,
 * with its output read back through a pipe.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "xml/xml_internal.h"
#include "xml/xml_test_util.h"

using xml_test::ScratchPath;
using xml_test::Str;

namespace {

// The spelling is uneven on purpose: nodeTable beside TOPICTABLE, and node beside NODE with NAME
// and ID, so lookups pass only if they ignore letter case. One parameterFile sits inside a service
// and another directly in serviceTable, which tells a direct child from a deeper one. Several
// tests count these elements, so adding or moving one changes their expected numbers.
const char kPortMap[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- robot port map -->\n"
    "<QVRP>\n"
    "  <nodeTable>\n"
    "    <node name=\"/robot\" id=\"1\">\n"
    "      <connect name=\"/pc\" param1=\"udp:127.0.0.1:5000\" param2=\"4096\" mode=\"sync\"/>\n"
    "    </node>\n"
    "    <NODE NAME=\"/pc\" ID=\"2\"/>\n"
    "  </nodeTable>\n"
    "  <serviceTable>\n"
    "    <service name=\"/App\" class=\"CAppService\" node=\"local\" priority=\"10\" id=\"11\"\n"
    "             mailbox_count=\"256\" stack_size=\"0\" mail_size=\"256\" mailbox_size=\"1025\">\n"
    "      <parameterFile file=\"App.xml\"/>\n"
    "    </service>\n"
    "    <Service Name=\"/Event\" Class=\"CEventService\" ID=\"12\"/>\n"
    "    <parameterFile name=\"general\" file=\"general.xml\"/>\n"
    "  </serviceTable>\n"
    "  <TOPICTABLE>\n"
    "    <topic name=\"Sensor\" id=\"771\" publisher=\"/DAS\" ack=\"true\"/>\n"
    "    <topic name=\"DasEvent\" id=\"774\" publisher=\"/DAS\" ack=\"false\"/>\n"
    "  </TOPICTABLE>\n"
    "  <parameterTable>\n"
    "    <parameter name=\"HARVEST_PERIOD\" value=\"100\"/>\n"
    "  </parameterTable>\n"
    "  <note>speed &lt; 30 &amp; turbo</note>\n"
    "</QVRP>\n";

// Looks names up in a different letter case from the document's at many points; getName still
// returns the spelling that was parsed.
TEST(XMLParser, ReadsPortMapWithNamesInAnyCase) {
    XMLResults oResults;
    XMLNode oRoot = XMLNode::parseString(kPortMap, "QVRP", &oResults);
    ASSERT_EQ(oResults.eError, eXMLErrorNone) << XMLNode::getError(oResults.eError);
    EXPECT_STREQ(oRoot.getName(), "QVRP");

    XMLNode oNodes = oRoot.getChildNode("NODETABLE");
    ASSERT_FALSE(oNodes.isEmpty());
    EXPECT_EQ(oNodes.nChildNode("node"), 2);
    // The index counts matches from 0 among children of that name, so 1 is the second node, the
    // one written as NODE.
    EXPECT_STREQ(oNodes.getChildNode("node", 1).getAttribute("name"), "/pc");
    EXPECT_EQ(xmltoi(oNodes.getChildNode("Node", 1).getAttribute("id")), 2);
    XMLNode oConnect = oNodes.getChildNode("node").getChildNode("connect");
    EXPECT_STREQ(oConnect.getAttribute("PARAM1"), "udp:127.0.0.1:5000");
    EXPECT_EQ(xmltoi(oConnect.getAttribute("param2")), 4096);
    // A missing attribute reads as null, and the conversion helpers turn that null into the
    // caller's default, as the next check shows with "none".
    EXPECT_EQ(oConnect.getAttribute("param3"), nullptr);
    EXPECT_STREQ(xmltoa(oConnect.getAttribute("param3"), "none"), "none");

    // Walking the services by name, as the port map reader does.
    XMLNode oServices = oRoot.getChildNode("serviceTable");
    std::string oNames;
    // The index is both input and output: each call searches from i and leaves it one past the
    // match. The two services are children 0 and 1, so i goes 0, 1, 2; the last search meets only
    // parameterFile, returns the empty node and leaves i at 2.
    int i = 0;
    for (XMLNode oService = oServices.getChildNode("service", &i); !oService.isEmpty();
         oService = oServices.getChildNode("service", &i)) {
        oNames += Str(oService.getAttribute("name")) + ";";
    }
    EXPECT_EQ(oNames, "/App;/Event;");
    EXPECT_EQ(i, 2);
    // The attribute's value is compared without regard to letter case too: "/EVENT" finds
    // "/Event".
    EXPECT_STREQ(oServices.getChildNodeWithAttribute("service", "name", "/EVENT").getAttribute("class"),
                 "CEventService");
    EXPECT_TRUE(oServices.getChildNodeWithAttribute("service", "name", "/Motion").isEmpty());
    EXPECT_STREQ(oRoot.getChildNodeByPath("serviceTable/service/parameterFile").getAttribute("FILE"),
                 "App.xml");
    // Only direct children are searched, so this finds general.xml and not the App.xml entry
    // nested in the first service, which the path lookup above reached.
    EXPECT_STREQ(oServices.getChildNode("parameterFile").getAttribute("file"), "general.xml");

    // With a name, index -1 picks the last match, here the second of two topics. Without a name,
    // -1 is out of range and gives the empty node.
    XMLNode oTopic = oRoot.getChildNode("topicTable").getChildNode("topic", -1);
    EXPECT_STREQ(oTopic.getAttribute("name"), "DasEvent");
    EXPECT_TRUE(oTopic.isAttributeSet("ACK"));
    EXPECT_FALSE(oTopic.isAttributeSet("acks"));
    // The 7 is a default for a missing or empty value; the attribute is present, so 100 comes
    // back.
    EXPECT_EQ(xmltoi(oRoot.getChildNodeByPath("parameterTable/parameter").getAttribute("value"), 7), 100);
    EXPECT_EQ(oRoot.getChildNode("note").nText(), 1);
    EXPECT_STREQ(oRoot.getChildNode("note").getText(), "speed < 30 & turbo");

    // The declaration holds the document; a tag in other letter case finds the same element.
    XMLNode oDeclaration = XMLNode::parseString(kPortMap, nullptr, &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorNone);
    EXPECT_STREQ(oDeclaration.getName(), "xml");
    EXPECT_TRUE(oDeclaration.isDeclaration());
    EXPECT_STREQ(oDeclaration.getAttribute("version"), "1.0");
    EXPECT_STREQ(oDeclaration.getAttribute("encoding"), "utf-8");
    // The comment stands before QVRP, so it belongs to the declaration node as a clear section,
    // with its inner spaces kept.
    EXPECT_EQ(oDeclaration.nClear(), 1);
    EXPECT_STREQ(oDeclaration.getClear().pcValue, " robot port map ");
    XMLNode oLower = XMLNode::parseString(kPortMap, "qvrp", &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorNone);
    EXPECT_STREQ(oLower.getName(), "QVRP");
    // The five children are the four tables and the note.
    EXPECT_EQ(oLower.nChildNode(), 5);
}

// A handle keeps its own element alive but not the elements above it. While oRoot exists the
// parent can be reached; once the inner block ends, the topic still has its attributes but its
// parent reads as the empty node.
TEST(XMLParser, ChildHandlesOutliveTheirDocument) {
    XMLNode oTopic;
    {
        XMLNode oRoot = XMLNode::parseString(kPortMap, "QVRP");
        oTopic = oRoot.getChildNode("topicTable").getChildNode("topic");
        EXPECT_STREQ(oTopic.getParentNode().getName(), "TOPICTABLE");
    }
    EXPECT_STREQ(oTopic.getAttribute("name"), "Sensor");
    EXPECT_TRUE(oTopic.getParentNode().isEmpty());
}

// One input with the outcome expected from it. bTreeKept separates problems that still return a
// tree from those that return the empty node. It is true for the missing end tag and for a text
// without any tag, where the node returned is not empty even though it holds no element.
struct ParseCase {
    const char* pcText;
    const char* pcTag;
    XMLError eError;
    int nLine;
    int nColumn;
    bool bTreeKept;
};

// Lines and columns start at 1 and point just past the place where the parser stopped; 0, 0 goes
// with success and with a first tag that was not found. Columns count characters, not bytes: in
// the row starting with C3 A9, those two bytes are one character, so eight characters are read and
// the column is 9. A bad entity in a text is reported after the token that ends the text:
// "<A>&bogus;" is 10 characters and "</" makes 12, giving column 13.
TEST(XMLParser, ReportsErrorsWithLineAndColumn) {
    const ParseCase aCases[] = {
        {"<A></A>", nullptr, eXMLErrorNone, 0, 0, true},
        {"<A><B></A>", nullptr, eXMLErrorMissingEndTag, 1, 11, true},
        {"<A>", nullptr, eXMLErrorMissingEndTag, 1, 4, true},
        {"</B><A/>", nullptr, eXMLErrorNoXMLTagFound, 1, 5, true},
        {"", nullptr, eXMLErrorNoXMLTagFound, 1, 1, true},
        {"", "A", eXMLErrorFirstTagNotFound, 0, 0, false},
        {"<A/>", "B", eXMLErrorFirstTagNotFound, 0, 0, false},
        {"<A></B>", nullptr, eXMLErrorUnmatchedEndTag, 1, 8, false},
        {"<A>\n\n</B>", nullptr, eXMLErrorUnmatchedEndTag, 3, 5, false},
        {"\xC3\xA9<A></B>", nullptr, eXMLErrorUnmatchedEndTag, 1, 9, false},
        {"<A><>", nullptr, eXMLErrorMissingTagName, 1, 6, false},
        {"<>", nullptr, eXMLErrorNoXMLTagFound, 1, 3, true},  // without any element, warning 2 wins
        {"<A></>", nullptr, eXMLErrorMissingEndTagName, 1, 7, false},
        {"<A></A", nullptr, eXMLErrorMissingEndTagName, 1, 7, false},
        {"<A><!-- open</A>", nullptr, eXMLErrorUnmatchedEndClearTag, 1, 8, false},
        {"<A><![CDATA[x</A>", nullptr, eXMLErrorUnmatchedEndClearTag, 1, 13, false},
        {"<A b=\"x<c/>", nullptr, eXMLErrorUnexpectedToken, 1, 9, false},
        {"<A =x>", nullptr, eXMLErrorUnexpectedToken, 1, 5, false},
        {"<A b", nullptr, eXMLErrorUnexpectedToken, 1, 5, false},
        {"<A>&bogus;</A>", nullptr, eXMLErrorUnknownCharacterEntity, 1, 13, false},
        {"<A>&#1a;</A>", nullptr, eXMLErrorUnknownCharacterEntity, 1, 11, false},
        {"<A>&#65</A>", nullptr, eXMLErrorUnknownCharacterEntity, 1, 10, false},
        {"<A>&</A>", nullptr, eXMLErrorUnknownCharacterEntity, 1, 7, false},
        {"<A b='&lt'/>", nullptr, eXMLErrorUnknownCharacterEntity, 1, 11, false},
        {"<A>&#256;</A>", nullptr, eXMLErrorCharacterCodeAbove255, 1, 12, false},
        {"<A>&#99999999999999999999;</A>", nullptr, eXMLErrorCharacterCodeAbove255, 1, 29, false},
        {"<A>&#x100;</A>", nullptr, eXMLErrorCharacterCodeAbove255, 1, 13, false},
    };
    for (const ParseCase& oCase : aCases) {
        SCOPED_TRACE(oCase.pcText);
        // Filled with values that no row expects, so a field the parser fails to write shows up as
        // a mismatch.
        XMLResults oResults{eXMLErrorEmpty, -1, -1};
        XMLNode oNode = XMLNode::parseString(oCase.pcText, oCase.pcTag, &oResults);
        EXPECT_EQ(oResults.eError, oCase.eError) << XMLNode::getError(oResults.eError);
        EXPECT_EQ(oResults.nLine, oCase.nLine);
        EXPECT_EQ(oResults.nColumn, oCase.nColumn);
        EXPECT_EQ(!oNode.isEmpty(), oCase.bTreeKept);
    }

    // A null text is a different case from an empty one: it gives eXMLErrorNoElements and the
    // empty node, while "" gives eXMLErrorNoXMLTagFound at 1, 1.
    XMLResults oResults{eXMLErrorNone, -1, -1};
    EXPECT_TRUE(XMLNode::parseString(nullptr, nullptr, &oResults).isEmpty());
    EXPECT_EQ(oResults.eError, eXMLErrorNoElements);
    EXPECT_EQ(oResults.nLine, 0);
    EXPECT_EQ(oResults.nColumn, 0);
    EXPECT_TRUE(XMLNode::parseString("<A></B>").isEmpty());  // results may be null
}

TEST(XMLParser, ErrorTexts) {
    EXPECT_STREQ(XMLNode::getError(eXMLErrorNone), "No error");
    // The missing and the unmatched end tag share their wording and differ only in the prefix,
    // which tells whether the tree was kept.
    EXPECT_STREQ(XMLNode::getError(eXMLErrorMissingEndTag), "Warning: Unmatched end tag");
    EXPECT_STREQ(XMLNode::getError(eXMLErrorUnmatchedEndTag), "Error: Unmatched end tag");
    EXPECT_STREQ(XMLNode::getError(eXMLErrorCharacterCodeAbove255),
                 "Error: Character code above 255 is forbidden in MultiByte char mode.");
    EXPECT_STREQ(XMLNode::getError(eXMLErrorBase64DecodeBufferTooSmall),
                 "Error: Base64 decode output buffer is too small");
    EXPECT_STREQ(XMLNode::getError(eXMLErrorNestingTooDeep), "Error: Elements nested too deeply");
    EXPECT_STREQ(XMLNode::getError(static_cast<XMLError>(99)), "Unknown");
    EXPECT_STREQ(XMLNode::getVersion(), "v2.42");
}

// Builds nDepth elements, each inside the one before, and closes them all: 2 gives
// "<e><e></e></e>".
std::string Nested(int nDepth) {
    std::string oText;
    for (int i = 0; i < nDepth; ++i) {
        oText += "<e>";
    }
    for (int i = 0; i < nDepth; ++i) {
        oText += "</e>";
    }
    return oText;
}

TEST(XMLParser, RefusesNestingDeeperThanTheLimit) {
    XMLResults oResults;
    XMLNode oNode = XMLNode::parseString(Nested(XML_MAX_NESTING_DEPTH).c_str(), nullptr, &oResults);
    ASSERT_EQ(oResults.eError, eXMLErrorNone);
    int nDepth = 0;
    // Steps down through first children until the empty node ends the loop. Each assignment lets
    // go of the parent, which works because a child handle keeps its own element alive.
    for (; !oNode.isEmpty(); oNode = oNode.getChildNode()) {
        ++nDepth;
    }
    EXPECT_EQ(nDepth, XML_MAX_NESTING_DEPTH);

    const std::string oTooDeep = Nested(XML_MAX_NESTING_DEPTH + 1);
    EXPECT_TRUE(XMLNode::parseString(oTooDeep.c_str(), nullptr, &oResults).isEmpty());
    EXPECT_EQ(oResults.eError, eXMLErrorNestingTooDeep);
    EXPECT_EQ(oResults.nLine, 1);
    // Each "<e>" takes three columns. With N as the limit, element N + 1 starts at column 3N + 1
    // and its name fills 3N + 2, so the position after the name is 3N + 3.
    EXPECT_EQ(oResults.nColumn, 3 * (XML_MAX_NESTING_DEPTH + 1));  // just after the offending name

    // A hostile document far beyond the stack's reach fails the same way.
    std::string oHostile;
    for (int i = 0; i < 1000000; ++i) {
        oHostile += "<a>";
    }
    EXPECT_TRUE(XMLNode::parseString(oHostile.c_str(), nullptr, &oResults).isEmpty());
    // None of these elements is closed, so reading to the end would have given the missing end tag
    // warning; this code shows that the parser stopped at the limit instead.
    EXPECT_EQ(oResults.eError, eXMLErrorNestingTooDeep);
}

TEST(XMLParser, EdgeCasesOfTheTolerantReader) {
    XMLResults oResults;
    XMLNode oNode = XMLNode::parseString("<QVRP><a x=\"1\"/></QVRP>", "QVRP", &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorNone);
    EXPECT_STREQ(oNode.getChildNode("a").getAttribute("x"), "1");

    // The declaration holds QVRP; asked for by tag, QVRP outlives it as a detached node.
    oNode = XMLNode::parseString("<?xml version=\"1.0\"?><QVRP/>", nullptr, &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorNone);
    EXPECT_STREQ(oNode.getName(), "xml");
    EXPECT_STREQ(oNode.getAttribute("version"), "1.0");
    EXPECT_EQ(oNode.nAttribute(), 1);
    EXPECT_STREQ(oNode.getChildNode().getName(), "QVRP");
    oNode = XMLNode::parseString("<?xml version=\"1.0\"?><QVRP/>", "QVRP", &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorNone);
    EXPECT_STREQ(oNode.getName(), "QVRP");
    // Asking for a tag returns that element alone. The declaration above it is no longer held by
    // anyone, so there is no parent to reach.
    EXPECT_TRUE(oNode.getParentNode().isEmpty());

    oNode = XMLNode::parseString("<A><B></A>", nullptr, &oResults);
    EXPECT_STREQ(oNode.getName(), "A");
    EXPECT_STREQ(oNode.getChildNode().getName(), "B");

    // The end tag stops the parse at the top: A is never read.
    oNode = XMLNode::parseString("</B><A/>", nullptr, &oResults);
    // The node is not the empty one, as the error table shows for the same text, but it has
    // neither a name nor children.
    EXPECT_EQ(oNode.getName(), nullptr);
    EXPECT_EQ(oNode.nChildNode(), 0);

    // An end tag closes every open element up to the nearest of its name, letter case ignored.
    oNode = XMLNode::parseString("<a><b><c></A><d/>", nullptr, &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorMissingEndTag);
    // The position is that of the end tag which closed b and c early: "<a><b><c></A>" is 13
    // characters, hence 14. Reading on to the end of the text, which would be column 18, does not
    // move it.
    EXPECT_EQ(oResults.nColumn, 14);
    // Since </A> closed a as well, d is its sibling, and the node returned is a holder above the
    // two.
    EXPECT_EQ(oNode.nChildNode(), 2);
    EXPECT_STREQ(oNode.getChildNode(1).getName(), "d");
    EXPECT_EQ(XMLNode::parseString("<Node></NODE>", nullptr, &oResults).nChildNode(), 0);
    EXPECT_EQ(oResults.eError, eXMLErrorNone);
}

// Expected texts and clear sections of element A. A null pcFirstText means that A has no text at
// all, as when it holds only blanks or only a CDATA section.
struct TextCase {
    const char* pcText;
    int nTexts;
    const char* pcFirstText;
    int nClears;
};

// With the default options a text is trimmed at both ends, and text made only of blanks is
// dropped. A comment in the middle of a text vanishes and the halves join, so "one<!-- c -->two"
// gives "onetwo" and no clear section; a comment ahead of the text is kept as one. A CDATA section
// stays separate and splits the text in two.
TEST(XMLParser, TextsEntitiesAndRawSections) {
    const TextCase aCases[] = {
        {"<A>x &amp; y</A>", 1, "x & y", 0},
        {"<A>x &AMP; y &Lt;&gT;&QUOT;&apos;</A>", 1, "x & y <>\"'", 0},
        {"<A>&#65;&#x41;&#X6a;</A>", 1, "AAj", 0},
        {"<A>  text  </A>", 1, "text", 0},
        {"<A>   </A>", 0, nullptr, 0},
        {"<A>one<!-- c -->two</A>", 1, "onetwo", 0},
        {"<A><!-- c -->two</A>", 1, "two", 1},
        {"<A>one<![CDATA[c]]>two</A>", 2, "one", 1},
        {"<A><![CDATA[a<b]]></A>", 0, nullptr, 1},
        {"<A>a \"quoted > text\" b</A>", 1, "a \"quoted > text\" b", 0},
        {"<A>x/y a/ =</A>", 1, "x/y a/ =", 0},
        {"<A>\xC3\xA9t\xC3\xA9</A>", 1, "\xC3\xA9t\xC3\xA9", 0},
    };
    for (const TextCase& oCase : aCases) {
        SCOPED_TRACE(oCase.pcText);
        XMLResults oResults;
        XMLNode oNode = XMLNode::parseString(oCase.pcText, "A", &oResults);
        ASSERT_EQ(oResults.eError, eXMLErrorNone) << XMLNode::getError(oResults.eError);
        EXPECT_EQ(oNode.nText(), oCase.nTexts);
        EXPECT_EQ(Str(oNode.getText()), Str(oCase.pcFirstText));
        EXPECT_EQ(oNode.nClear(), oCase.nClears);
    }

    // Clear-section openers are matched with exact letter case: this is an element, closed by </A>.
    XMLResults oResults;
    XMLNode oNode = XMLNode::parseString("<A><![cdata[a]]></A>", nullptr, &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorMissingEndTag);
    EXPECT_EQ(oNode.nClear(), 0);
    // The name runs up to the ">", brackets included. The following </A> closes this element along
    // with A, which is why the result is a warning and not an error.
    EXPECT_STREQ(oNode.getChildNode().getName(), "![cdata[a]]");

    oNode = XMLNode::parseString("<A><![CDATA[a<b]]></A>");
    EXPECT_STREQ(oNode.getClear().pcValue, "a<b");
    EXPECT_STREQ(oNode.getClear().pcOpenTag, "<![CDATA[");
    EXPECT_STREQ(oNode.getClear().pcCloseTag, "]]>");

    // PRE counts as a clear section, not an element: its content is kept raw, so the bare "<"
    // inside does not start a tag.
    oNode = XMLNode::parseString("<A><PRE>x < y</PRE></A>");
    EXPECT_STREQ(oNode.getClear().pcValue, "x < y");
    EXPECT_STREQ(oNode.getClear().pcCloseTag, "</PRE>");

    // A DOCTYPE with a bracketed part ends at "]>", so the ">" that closes the inner ENTITY stays
    // in the value. Without brackets the first ">" ends it, as in the html case below.
    oNode = XMLNode::parseString("<!DOCTYPE x [<!ENTITY y \"z\">]><x/>");
    ASSERT_EQ(oNode.nClear(), 1);
    EXPECT_STREQ(oNode.getClear().pcValue, " x [<!ENTITY y \"z\">");
    EXPECT_STREQ(oNode.getClear().pcCloseTag, "]>");
    EXPECT_STREQ(oNode.getChildNode().getName(), "x");
    oNode = XMLNode::parseString("<!DOCTYPE html><x/>");
    EXPECT_STREQ(oNode.getClear().pcValue, " html");
    EXPECT_STREQ(oNode.getClear().pcCloseTag, ">");
}

TEST(XMLParser, AttributesAndDeclarations) {
    // Four forms in one tag: an unquoted value, a name without a value, blanks around the "=", and
    // entities in a quoted value.
    XMLNode oNode = XMLNode::parseString("<A b=c d e = 'f g' h=\"&lt;&#x26;\"></A>");
    ASSERT_EQ(oNode.nAttribute(), 4);
    EXPECT_STREQ(oNode.getAttribute("b"), "c");
    EXPECT_TRUE(oNode.isAttributeSet("d"));
    // A name without a value reads as null, the same as a missing attribute; only isAttributeSet
    // tells the two apart.
    EXPECT_EQ(oNode.getAttribute("d"), nullptr);
    EXPECT_STREQ(oNode.getAttributeName(1), "d");
    EXPECT_STREQ(oNode.getAttribute("E"), "f g");
    EXPECT_STREQ(oNode.getAttribute("h"), "<&");

    // Repeated names: by occurrence, or from an index on.
    oNode = XMLNode::parseString("<A x='1' y='2' X='3'/>");
    // A plain number counts occurrences of the name: 0 is "1" and 1 is "3", from the X at the end.
    EXPECT_STREQ(oNode.getAttribute("x", 1), "3");
    EXPECT_EQ(oNode.getAttribute("x", 2), nullptr);
    // Passed by address, the number is a position among all attributes instead. The search starts
    // at y (1), matches X (2) and leaves i at 3; a search that finds nothing leaves it unchanged.
    int i = 1;
    EXPECT_STREQ(oNode.getAttribute("x", &i), "3");
    EXPECT_EQ(i, 3);
    EXPECT_EQ(oNode.getAttribute("x", &i), nullptr);
    EXPECT_EQ(i, 3);

    // A declaration below the first level closes with its ">"; "?" is cut from names and values.
    oNode = XMLNode::parseString("<A><?pi x=1? y?><B/></A>");
    ASSERT_EQ(oNode.nChildNode(), 2);
    XMLNode oPi = oNode.getChildNode("pi");
    EXPECT_TRUE(oPi.isDeclaration());
    EXPECT_STREQ(oPi.getAttribute("x"), "1");
    EXPECT_TRUE(oPi.isAttributeSet("y"));
    // B is a sibling of pi. Only at the first level does a declaration take the elements after it
    // as children.
    EXPECT_EQ(oPi.nChildNode(), 0);
}

TEST(XMLParser, ReadingIsSafeOnTheEmptyNodeAndOutOfRange) {
    XMLNode oEmpty;
    EXPECT_TRUE(oEmpty.isEmpty());
    EXPECT_EQ(oEmpty.getName(), nullptr);
    EXPECT_EQ(oEmpty.nChildNode(), 0);
    EXPECT_TRUE(oEmpty.getChildNode("x").isEmpty());
    EXPECT_TRUE(oEmpty.getChildNodeByPath("a/b").isEmpty());
    EXPECT_EQ(oEmpty.getAttribute("x"), nullptr);
    EXPECT_EQ(oEmpty.getText(), nullptr);
    EXPECT_EQ(oEmpty.getClear().pcValue, nullptr);
    EXPECT_EQ(oEmpty.enumContents(0).eType, eNodeNULL);
    EXPECT_EQ(oEmpty.positionOfText(), -1);
    EXPECT_EQ(oEmpty.createXMLString(), nullptr);

    XMLNode oNode = XMLNode::parseString("<A x='1'>t<B/></A>");
    // Children are numbered from 0 and A has one, so -1 and 1 both miss and give the empty node,
    // not the last child.
    EXPECT_TRUE(oNode.getChildNode(-1).isEmpty());
    EXPECT_TRUE(oNode.getChildNode(1).isEmpty());
    EXPECT_EQ(oNode.getAttribute(1).pcName, nullptr);
    EXPECT_EQ(oNode.getAttributeValue(-1), nullptr);
    EXPECT_EQ(oNode.getText(1), nullptr);
    EXPECT_EQ(oNode.enumContents(3).eType, eNodeNULL);
    // Contents are numbered across all kinds: the attribute is 0, the text 1 and the child B 2,
    // which also makes nElement 3.
    EXPECT_EQ(oNode.enumContents(0).eType, eNodeAttribute);
    EXPECT_EQ(oNode.enumContents(1).eType, eNodeText);
    EXPECT_EQ(oNode.enumContents(2).eType, eNodeChild);
    EXPECT_EQ(oNode.nElement(), 3);
}

TEST(XMLParser, ConvertsTexts) {
    EXPECT_EQ(xmltoi("42"), 42);
    EXPECT_EQ(xmltoi("", 7), 7);
    EXPECT_EQ(xmltoi(nullptr, 7), 7);
    // This value does not fit in 32 bits, so the check needs a long of 64 bits.
    EXPECT_EQ(xmltol("-5000000000", 1), -5000000000L);
    EXPECT_DOUBLE_EQ(xmltof("2.5"), 2.5);
    EXPECT_EQ(xmltob("1"), 1);
    EXPECT_EQ(xmltob(nullptr, 3), 3);
    // For text, an empty string is a value and is returned as it is; only null gives the default.
    // The number and character conversions use the default for an empty string too.
    EXPECT_STREQ(xmltoa("", "d"), "");
    EXPECT_STREQ(xmltoa(nullptr, "d"), "d");
    EXPECT_EQ(xmltoc("xyz"), 'x');
    EXPECT_EQ(xmltoc("", 'q'), 'q');

    // The length is an upper limit: 3 cuts "abcdef" to "abc", while 10 still stops at the end of
    // "ab". The copy belongs to the caller, who releases it with free.
    char* pcCopy = stringDup("abcdef", 3);
    EXPECT_STREQ(pcCopy, "abc");
    free(pcCopy);
    pcCopy = stringDup("ab", 10);
    EXPECT_STREQ(pcCopy, "ab");
    free(pcCopy);
    EXPECT_EQ(stringDup(nullptr), nullptr);
    EXPECT_EQ(myIsTextWideChar("abc", 3), 0);
    EXPECT_EQ(myWideCharToMultiByte("abc"), nullptr);
}

// cUseAttribute set to 1 lets the encoding named in the declaration count; 0 leaves only the bytes
// to judge by. The two ISO-8859-1 rows show it: the same ASCII text is Legacy with 1 and UTF-8
// with 0.
struct EncodingCase {
    std::string oBytes;
    char cUseAttribute;
    XMLNode::XMLCharEncoding eExpected;
};

// The blanks around "=" and the single quotes make the guesser cope with more than the plain
// encoding="..." form.
std::string Declared(const char* pcEncoding) {
    return std::string("<?xml version=\"1.0\" encoding = '") + pcEncoding + "'?><QVRP/>";
}

// A UTF-8 byte order mark decides even when the bytes after it are not valid UTF-8. A declared
// utf8 does not: followed by three E9 bytes, the answer is Unknown.
TEST(XMLParser, GuessesTheEncoding) {
    const EncodingCase aCases[] = {
        {"<A/>", 1, XMLNode::eCharEncodingUnknown},
        {"\xEF\xBB\xBF<QVRP>\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9</QVRP>", 1,
         XMLNode::eCharEncodingUTF8},
        {"<QVRP>plain ascii text here</QVRP>", 1, XMLNode::eCharEncodingUTF8},
        {"<QVRP>caf\xC3\xA9 au lait, s'il vous pla\xC3\xAEt</QVRP>", 0, XMLNode::eCharEncodingUTF8},
        {"<QVRP>caf\xE9 au lait, s'il vous pla\xEEt</QVRP>", 0, XMLNode::eCharEncodingLegacy},
        {Declared("UTF-8"), 1, XMLNode::eCharEncodingUTF8},
        {Declared("utf8") + "\xE9\xE9\xE9", 1, XMLNode::eCharEncodingUnknown},
        {Declared("Shift-JIS"), 1, XMLNode::eCharEncodingShiftJIS},
        {Declared("SJIS"), 1, XMLNode::eCharEncodingShiftJIS},
        {Declared("gb2312"), 1, XMLNode::eCharEncodingGB2312},
        {Declared("big5"), 1, XMLNode::eCharEncodingBig5},
        {Declared("GBK"), 1, XMLNode::eCharEncodingGBK},
        {Declared("ISO-8859-1"), 1, XMLNode::eCharEncodingLegacy},
        {Declared("ISO-8859-1"), 0, XMLNode::eCharEncodingUTF8},
        {"<?xml version=\"1.0\" encoding utf-8?><QVRP/>", 1, XMLNode::eCharEncodingUTF8},
    };
    for (const EncodingCase& oCase : aCases) {
        SCOPED_TRACE(oCase.oBytes);
        EXPECT_EQ(XMLNode::guessCharEncoding(oCase.oBytes.data(), static_cast<int>(oCase.oBytes.size()),
                                             oCase.cUseAttribute),
                  oCase.eExpected);
    }
}

using XMLParserOptions = xml_test::XMLOptionsTest;

TEST_F(XMLParserOptions, OnlyLeadBytesAreTestedForMarkup) {
    // In UTF-8 the lead byte E0 starts a three-byte character that hides the "<A" behind it.
    const char* pcText = "x\xE0<A/>";
    XMLResults oResults;
    EXPECT_EQ(XMLNode::parseString(pcText, nullptr, &oResults).nChildNode(), 0);
    EXPECT_EQ(oResults.eError, eXMLErrorNoXMLTagFound);
    EXPECT_EQ(XMLNode::setGlobalOptions(XMLNode::eCharEncodingLegacy), 0);
    XMLNode oTop = XMLNode::parseString(pcText, nullptr, &oResults);
    EXPECT_EQ(oResults.eError, eXMLErrorNone);
    EXPECT_STREQ(oTop.getChildNode().getName(), "A");
    // A value outside the known encodings is refused with 1, and the encoding set before stays in
    // force.
    EXPECT_EQ(XMLNode::setGlobalOptions(static_cast<XMLNode::XMLCharEncoding>(9)), 1);
    EXPECT_EQ(xml_detail::g_eCharEncoding, XMLNode::eCharEncodingLegacy);
}

TEST_F(XMLParserOptions, WhitespaceAndCommentOptions) {
    // The last two zeros switch off the trimming of blanks and the dropping of comments inside a
    // text. The comment is then kept as a clear section and splits the text in two, each part with
    // its blanks.
    XMLNode::setGlobalOptions(XMLNode::eCharEncodingUTF8, 1, 0, 0);
    XMLNode oNode = XMLNode::parseString("<A> one <!--c--> two </A>");
    ASSERT_EQ(oNode.nText(), 2);
    EXPECT_STREQ(oNode.getText(0), " one ");
    EXPECT_STREQ(oNode.getText(1), " two ");
    EXPECT_EQ(oNode.nClear(), 1);
}

TEST(XMLParser, MultiByteCharacterCutByTheEndStaysInsideTheText) {
    // Exactly sized buffers: the reader must not step over the NUL after a truncated lead byte.
    const char* const apcTexts[] = {"<A>\xF0", "<A b='\xF0", "<A>\xE0", "<A><!--\xF0", "\xF4"};
    for (const char* pcSource : apcTexts) {
        // The allocation ends right at the NUL, so a read beyond it leaves the block, where a
        // memory checker can notice. "<A>" plus F0 fills indexes 0 to 3 with the NUL at 4;
        // stepping the four bytes that F0 announces would go from 3 to 7.
        const size_t nSize = strlen(pcSource) + 1;
        char* pcText = static_cast<char*>(malloc(nSize));
        memcpy(pcText, pcSource, nSize);
        XMLResults oResults;
        XMLNode::parseString(pcText, nullptr, &oResults);
        EXPECT_NE(oResults.eError, eXMLErrorNone) << pcSource;
        free(pcText);
    }
}

TEST(XMLParser, ReadsFiles) {
    const std::string oPath = ScratchPath("portmap.xml");
    // The byte order mark in front of the declaration must be skipped, or QVRP would not be read
    // without an error.
    xml_test::WriteFile(oPath, std::string("\xEF\xBB\xBF") + kPortMap);
    XMLResults oResults;
    XMLNode oRoot = XMLNode::parseFile(oPath.c_str(), "QVRP", &oResults);
    ASSERT_EQ(oResults.eError, eXMLErrorNone);
    EXPECT_EQ(oRoot.getChildNode("nodeTable").nChildNode(), 2);

    xml_test::WriteFile(oPath, "\xEF\xBB\xBF<A>\n</B>");
    EXPECT_TRUE(XMLNode::parseFile(oPath.c_str(), nullptr, &oResults).isEmpty());
    EXPECT_EQ(oResults.eError, eXMLErrorUnmatchedEndTag);
    EXPECT_EQ(oResults.nLine, 2);
    EXPECT_EQ(oResults.nColumn, 5);

    xml_test::WriteFile(oPath, "");
    EXPECT_TRUE(XMLNode::parseFile(oPath.c_str(), nullptr, &oResults).isEmpty());
    // An empty file has an error code of its own, unlike parseString on "", which reports that no
    // tag was found.
    EXPECT_EQ(oResults.eError, eXMLErrorEmpty);
    EXPECT_TRUE(XMLNode::parseFile(ScratchPath("missing.xml").c_str(), nullptr, &oResults).isEmpty());
    EXPECT_EQ(oResults.eError, eXMLErrorFileNotFound);
    EXPECT_EQ(oResults.nLine, 0);
    EXPECT_EQ(oResults.nColumn, 0);
}

// Runs openFileHelper in a child process; returns its exit status and what it printed.
std::pair<int, std::string> RunOpenFileHelper(const std::string& oPath, const char* pcTag) {
    int anPipe[2];
    if (pipe(anPipe) != 0) {
        return {-1, ""};
    }
    // openFileHelper ends the process when parsing fails, so it has to run in a child to let the
    // test go on.
    const pid_t nPid = fork();
    if (nPid == 0) {
        // Standard output becomes the pipe, so whatever the helper prints reaches the parent.
        dup2(anPipe[1], STDOUT_FILENO);
        close(anPipe[0]);
        XMLNode oNode = XMLNode::openFileHelper(oPath.c_str(), pcTag);
        // Reached only if the helper returns; status 1 would mean it came back with an empty node.
        // _exit skips the exit handlers and stdio buffers inherited from the test process, which
        // would otherwise run or be written a second time.
        _exit(oNode.isEmpty() ? 1 : 0);
    }
    // The parent has to close its copy of the write end, or read would never see the end of the
    // output and the loop would hang.
    close(anPipe[1]);
    std::string oOutput;
    char acBuffer[256];
    ssize_t nRead;
    // The output is drained before waitpid: a child blocked on a full pipe could not exit, and
    // waiting for it first would never finish.
    while ((nRead = read(anPipe[0], acBuffer, sizeof(acBuffer))) > 0) {
        oOutput.append(acBuffer, static_cast<size_t>(nRead));
    }
    close(anPipe[0]);
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    // A child ended by a signal gives -1, which no exit status can equal since those run from 0 to
    // 255.
    return {WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, oOutput};
}

TEST(XMLParser, OpenFileHelperEndsTheProcessOnError) {
    const std::string oPath = ScratchPath("helper.xml");
    xml_test::WriteFile(oPath, kPortMap);
    auto oResult = RunOpenFileHelper(oPath, "QVRP");
    EXPECT_EQ(oResult.first, 0);
    EXPECT_EQ(oResult.second, "");

    oResult = RunOpenFileHelper(oPath, "Missing");
    // 255 comes from the helper ending the process itself; had it returned an empty node, the
    // status would be 1.
    EXPECT_EQ(oResult.first, 255);
    EXPECT_EQ(oResult.second, "XML Parsing error inside file '" + oPath +
                                  "'.\nError: First Tag not found\nAt line 0, column 0.\n"
                                  "First Tag should be 'Missing'.\n");

    xml_test::WriteFile(oPath, "<A>\n<B></A>");
    oResult = RunOpenFileHelper(oPath, nullptr);
    EXPECT_EQ(oResult.first, 255);
    EXPECT_EQ(oResult.second, "XML Parsing error inside file '" + oPath +
                                  "'.\nWarning: Unmatched end tag\nAt line 2, column 8.\n");
}

}  // namespace
