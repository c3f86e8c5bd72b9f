/*
 * Checks the XML text produced from node trees, in memory and in files, together with the escaping
 * tool. Most tests parse a short document, write it and compare the result with an exact string.
 * The round-trip test parses the written text again and compares the two trees. Tests that change
 * the process-wide options use a fixture that restores them, since parsing and writing in later
 * tests depend on them.
 */
#include <cstdlib>
#include <string>

#include "xml/xml_test_util.h"

using xml_test::ExpectSameTree;
using xml_test::ScratchPath;
using xml_test::Written;

namespace {

struct WriteCase {
    const char* pcDocument;
    const char* pcIndented;
    const char* pcCompact;
};

TEST(XMLWriter, WritesIndentedAndCompactText) {
    // The first row has two content items, so each gets its own line, while the lone text of the
    // second stays between its tags. Single quotes around an attribute value come back as double
    // quotes.
    const WriteCase aCases[] = {
        {"<A><B/>t</A>", "<A>\n\t<B/>\n\tt\n</A>\n", "<A><B/>t</A>"},
        {"<A>t</A>", "<A>t</A>\n", "<A>t</A>"},
        {"<A/>", "<A/>\n", "<A/>"},
        {"<A><B><C>x</C></B></A>", "<A>\n\t<B>\n\t\t<C>x</C>\n\t</B>\n</A>\n", "<A><B><C>x</C></B></A>"},
        {"<A b=\"1\" c><!--n--></A>", "<A b=\"1\" c>\n\t<!--n-->\n</A>\n", "<A b=\"1\" c><!--n--></A>"},
        {"<A v='a&lt;&quot;&amp;&apos;&gt;'/>", "<A v=\"a&lt;&quot;&amp;&apos;&gt;\"/>\n",
         "<A v=\"a&lt;&quot;&amp;&apos;&gt;\"/>"},
        {"<?xml version=\"1.0\"?><QVRP><x/></QVRP>", "<?xml version=\"1.0\"?>\n<QVRP>\n\t<x/>\n</QVRP>\n",
         "<?xml version=\"1.0\"?><QVRP><x/></QVRP>"},
        {"<a/><b>\xC3\xA9&amp;</b>", "<a/>\n<b>\xC3\xA9&amp;</b>\n", "<a/><b>\xC3\xA9&amp;</b>"},
        {"<A><![CDATA[x < y]]>t</A>", "<A>\n\t<![CDATA[x < y]]>\n\tt\n</A>\n", "<A><![CDATA[x < y]]>t</A>"},
    };
    for (const WriteCase& oCase : aCases) {
        // Adds the document to each failure message in this pass, as all rows share the same
        // assertions.
        SCOPED_TRACE(oCase.pcDocument);
        XMLResults oResults;
        XMLNode oNode = XMLNode::parseString(oCase.pcDocument, nullptr, &oResults);
        ASSERT_EQ(oResults.eError, eXMLErrorNone);
        EXPECT_EQ(Written(oNode, 1), oCase.pcIndented);
        EXPECT_EQ(Written(oNode, 0), oCase.pcCompact);
    }
}

TEST(XMLWriter, EscapesAttributeValuesBuiltInCode) {
    // No parser is involved here, so the value reaches the writer with its raw characters and each
    // must be escaped exactly once.
    XMLNode oNode = XMLNode::createXMLTopNode("A");
    oNode.addAttribute("v", "a<\"&");
    EXPECT_EQ(Written(oNode, 0), "<A v=\"a&lt;&quot;&amp;\"/>");
}

// The documents mix entities, a tab in a value, comments, CDATA, a DOCTYPE with its own brackets,
// text before the first element, several top elements, and spaces inside PRE. Their layout isn't
// kept by the writer, so the test compares trees and not the source text.
const char* const kRoundTripDocuments[] = {
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<QVRP>\n"
    "  <nodeTable><node name=\"/robot\" id=\"1\"><connect name=\"/pc\" param2=\"4096\"/></node></nodeTable>\n"
    "  <serviceTable>\n"
    "    <service name=\"/App\" class=\"CAppService\" node=\"local\"><parameterFile "
    "file=\"App.xml\"/></service>\n"
    "  </serviceTable>\n"
    "  <topicTable><topic name=\"Sensor\" id=\"771\" publisher=\"/DAS\" ack=\"true\"/></topicTable>\n"
    "</QVRP>\n",
    "<A t=\"&lt;&amp;&quot;&apos;&gt;\" u='tab\there'>x &amp; y &lt; z &#65;</A>",
    "<A><!-- note --><B/>text<![CDATA[raw <stuff> & more]]>tail<C flag/></A>",
    "<!DOCTYPE x [<!ENTITY y \"z\">]><x a=\"1\">caf\xC3\xA9</x>",
    "lead text<A/><B>b</B>",
    "<A><PRE>  keep  this  </PRE><?pi x=\"1\"?><B><C><D>deep</D></C></B></A>",
    "<BlackBox><Stat name=\"run\" count=\"12\"/><Stat name=\"charge\" count=\"3\"/></BlackBox>",
};

TEST(XMLWriter, WrittenTextParsesToTheSameTree) {
    for (const char* pcDocument : kRoundTripDocuments) {
        SCOPED_TRACE(pcDocument);
        XMLResults oResults;
        XMLNode oOriginal = XMLNode::parseString(pcDocument, nullptr, &oResults);
        ASSERT_EQ(oResults.eError, eXMLErrorNone);
        // Both forms must give back the same tree, which shows that the added tabs and line breaks
        // don't turn into content.
        for (int nFormat : {1, 0}) {
            const std::string oText = Written(oOriginal, nFormat);
            XMLNode oAgain = XMLNode::parseString(oText.c_str(), nullptr, &oResults);
            ASSERT_EQ(oResults.eError, eXMLErrorNone) << oText;
            ExpectSameTree(oOriginal, oAgain);
            // Writing the second tree must give the same text again, so repeated load and save
            // cycles don't alter a document.
            EXPECT_EQ(Written(oAgain, nFormat), oText);
        }
    }
}

using XMLWriterOptions = xml_test::XMLOptionsTest;

// The document is parsed under the default options and only then is the third one set to 0, so the
// difference comes from the writer alone. Format 1 then gives compact text.
TEST_F(XMLWriterOptions, IndentsOnlyWhileWhitespaceIsDropped) {
    XMLNode oNode = XMLNode::parseString("<A><B/></A>");
    XMLNode::setGlobalOptions(XMLNode::eCharEncodingUTF8, 1, 0, 1);
    EXPECT_EQ(Written(oNode, 1), "<A><B/></A>");
}

TEST(XMLWriter, ToXMLStringTool) {
    // One tool serves all calls, so the buffer is reused. The first result needs 28 characters
    // plus the terminator, and the shorter ones after it fit in those 29 bytes.
    ToXMLStringTool oTool;
    EXPECT_STREQ(oTool.toXML("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_STREQ(oTool.toXML("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(oTool.toXML(nullptr), "");
    // One byte each for a and b and five for the entity make 7; the terminator isn't counted.
    EXPECT_EQ(ToXMLStringTool::lengthXMLString("a&b"), 7);
    EXPECT_EQ(ToXMLStringTool::lengthXMLString(nullptr), 0);
    // The caller supplies the room here: two entities of 4 characters and the terminator take 9 of
    // the 16 bytes.
    char acBuffer[16];
    EXPECT_STREQ(ToXMLStringTool::toXMLUnSafe(acBuffer, "<>"), "&lt;&gt;");
    // The next call must allocate a new buffer and not write to the freed one.
    oTool.freeBuffer();
    EXPECT_STREQ(oTool.toXML("x"), "x");
}

struct FileCase {
    const char* pcDocument;
    XMLNode::XMLCharEncoding eEncoding;
    const char* pcEncodingArgument;
    const char* pcExpected;
};

TEST_F(XMLWriterOptions, WritesFilesWithHeader) {
    // The expected strings are whole files, byte for byte. The mark EF BB BF appears only for
    // UTF-8. Each file ends in three line breaks, one from the indented text and two from
    // writeToFile. In the third row the comment has a tab, because raw sections under the unnamed
    // top node are indented one level deeper than elements.
    const FileCase aCases[] = {
        {"<QVRP><a/></QVRP>", XMLNode::eCharEncodingUTF8, nullptr,
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QVRP>\n\t<a/>\n</QVRP>\n\n\n"},
        {"<?xml version=\"1.0\"?><QVRP/>", XMLNode::eCharEncodingUTF8, nullptr,
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<QVRP/>\n\n\n"},
        {"<?xml version=\"1.0\"?><!--c--><QVRP/>", XMLNode::eCharEncodingUTF8, nullptr,
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n\t<!--c-->\n<QVRP/>\n\n\n"},
        {"<QVRP/>", XMLNode::eCharEncodingLegacy, nullptr,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<QVRP/>\n\n\n"},
        {"<QVRP/>", XMLNode::eCharEncodingLegacy, "windows-1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<QVRP/>\n\n\n"},
        {"<QVRP/>", XMLNode::eCharEncodingShiftJIS, "ignored",
         "<?xml version=\"1.0\" encoding=\"SHIFT-JIS\"?>\n<QVRP/>\n\n\n"},
    };
    const std::string oPath = ScratchPath("written.xml");
    for (const FileCase& oCase : aCases) {
        SCOPED_TRACE(oCase.pcDocument);
        XMLNode oNode = XMLNode::parseString(oCase.pcDocument);
        // Set after parsing, so that each document is read as UTF-8 and the row's encoding affects
        // only the writing.
        XMLNode::setGlobalOptions(oCase.eEncoding);
        ASSERT_EQ(oNode.writeToFile(oPath.c_str(), oCase.pcEncodingArgument), eXMLErrorNone);
        EXPECT_EQ(xml_test::ReadFile(oPath), oCase.pcExpected);
        // Has to happen within the loop: TearDown runs only after the last row, and both the parse
        // below and the next row expect UTF-8.
        XMLNode::setGlobalOptions(XMLNode::eCharEncodingUTF8);
        XMLResults oResults;
        XMLNode oAgain = XMLNode::parseFile(oPath.c_str(), "QVRP", &oResults);
        EXPECT_EQ(oResults.eError, eXMLErrorNone);
        EXPECT_STREQ(oAgain.getName(), "QVRP");
    }
    XMLNode oNode = XMLNode::parseString("<QVRP/>");
    // The folder doesn't exist and fopen doesn't create one, so opening fails. A null name gives
    // the same error without a call to fopen.
    EXPECT_EQ(oNode.writeToFile(ScratchPath("no/such/dir.xml").c_str()), eXMLErrorCannotOpenWriteFile);
    EXPECT_EQ(oNode.writeToFile(nullptr), eXMLErrorCannotOpenWriteFile);
}

}  // namespace
