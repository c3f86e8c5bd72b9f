/*
 * Checks the editing operations by changing small trees and comparing the result with expected
 * text, item order or return values. Each test makes its own trees, but the steps inside a test
 * build on one another, so moving or removing one changes the indexes and counts expected later.
 * Order shows the sequence of children, texts and clears, Written gives the markup, and
 * ExpectSameTree compares two whole trees. Several checks compare pointers on purpose, to tell
 * shared storage from copied storage.
 */
#include <cstdlib>
#include <string>

#include "xml/xml_test_util.h"

using xml_test::ExpectSameTree;
using xml_test::Str;
using xml_test::Written;

namespace {

TEST(XMLEdit, BuildsAStatisticsDocumentAndReadsItBack) {
    XMLNode oRoot = XMLNode::createXMLTopNode("BlackBox");
    const char* const apcNames[] = {"run", "charge", "bump"};
    for (const char* pcName : apcNames) {
        XMLNode oStat = oRoot.addChild("Stat", 0, -1);
        // Neither attribute exists yet, so the update falls through to an addition. With 0 as the
        // new name, the attribute is named after the one looked up.
        oStat.updateAttribute(pcName, 0, "name");
        oStat.updateAttribute("1", 0, "count");
    }
    // Updating by name in other letter case replaces instead of adding.
    oRoot.getChildNode("stat", 1).updateAttribute("7", 0, "COUNT");
    // An addition would have made this 3.
    EXPECT_EQ(oRoot.getChildNode("Stat", 1).nAttribute(), 2);

    int nSize = 0;
    char* pcText = oRoot.createXMLString(1, &nSize);
    ASSERT_NE(pcText, nullptr);
    EXPECT_STREQ(pcText,
                 "<BlackBox>\n"
                 "\t<Stat name=\"run\" count=\"1\"/>\n"
                 "\t<Stat name=\"charge\" count=\"7\"/>\n"
                 "\t<Stat name=\"bump\" count=\"1\"/>\n"
                 "</BlackBox>\n");
    XMLResults oResults;
    XMLNode oRead = XMLNode::parseString(pcText, "BlackBox", &oResults);
    // Freed before the comparison, so the parsed tree must not depend on the buffer it was read
    // from.
    freeXMLString(pcText);
    ASSERT_EQ(oResults.eError, eXMLErrorNone);
    ExpectSameTree(oRoot, oRead);
    freeXMLString(nullptr);
}

// Content order shown compactly: children by name, texts and clear values in brackets.
std::string Order(const XMLNode& oNode) {
    std::string oOrder;
    // The enumeration lists attributes first, so starting at nAttribute() leaves just the ordered
    // content.
    for (int i = oNode.nAttribute(); i < oNode.nElement(); ++i) {
        const XMLNodeContents oItem = oNode.enumContents(i);
        if (oItem.eType == eNodeChild) {
            oOrder += Str(oItem.oChild.getName());
        } else if (oItem.eType == eNodeText) {
            oOrder += std::string("[") + oItem.pcText + "]";
        } else {
            oOrder += std::string("{") + oItem.oClear.pcValue + "}";
        }
    }
    return oOrder;
}

TEST(XMLEdit, InsertsAndRemovesInContentOrder) {
    XMLNode oNode = XMLNode::parseString("<A><a/>t0<b/>t1</A>");
    ASSERT_EQ(Order(oNode), "a[t0]b[t1]");

    // An item takes the index of the first item of its kind at or after the position.
    EXPECT_STREQ(oNode.addText("n", 1), "n");
    // Position 1 is now n, which becomes text 0; t0 and t1 move up to text indexes 1 and 2.
    EXPECT_EQ(Order(oNode), "a[n][t0]b[t1]");
    EXPECT_STREQ(oNode.getText(0), "n");
    EXPECT_STREQ(oNode.getText(2), "t1");
    EXPECT_EQ(oNode.positionOfText(0), 1);
    EXPECT_EQ(oNode.positionOfText(1), 2);
    EXPECT_EQ(oNode.positionOfText(2), 4);
    EXPECT_EQ(oNode.positionOfText(9), 4);  // past the end counts as the last
    EXPECT_EQ(oNode.positionOfText(-1), -1);

    // No child follows position 4: the new child goes to the end of the child array.
    EXPECT_STREQ(oNode.addChild("c", 0, 4).getName(), "c");
    // The new child takes position 4 and pushes t1 to 5.
    EXPECT_EQ(Order(oNode), "a[n][t0]bc[t1]");
    EXPECT_STREQ(oNode.getChildNode(2).getName(), "c");
    EXPECT_EQ(oNode.positionOfChildNode("c"), 4);
    EXPECT_EQ(oNode.positionOfChildNode(oNode.getChildNode("b")), 3);

    oNode.addClear("k", nullptr, nullptr, 0);
    oNode.addClear("z", "<!--", "-->", -1);
    oNode.addText("end", 99);
    // Position 99 is out of range, so the text is appended, as is the comment added at -1.
    EXPECT_EQ(Order(oNode), "{k}a[n][t0]bc[t1]{z}[end]");
    EXPECT_STREQ(oNode.getClear(0).pcOpenTag, "<![CDATA[");
    EXPECT_EQ(oNode.positionOfClear("z"), -1);  // by pointer, not by text
    // Counting from {k} at 0, the items a, n, t0, b, c and t1 fill 1 to 6, which leaves 7 for z.
    EXPECT_EQ(oNode.positionOfClear(oNode.getClear(1).pcValue), 7);
    EXPECT_EQ(oNode.positionOfClear(static_cast<const char*>(nullptr)), 0);

    // The texts are n, t0, t1 and end, so index 1 removes t0.
    oNode.deleteText(1);
    oNode.deleteClear(0);
    EXPECT_EQ(Order(oNode), "a[n]bc[t1]{z}[end]");
    // Three texts remain, and text 2 is end, behind a, n, b, c, t1 and z.
    EXPECT_EQ(oNode.positionOfText(2), 6);
    oNode.deleteText(oNode.getText(0));
    oNode.deleteClear(oNode.getClear().pcValue);
    EXPECT_EQ(Order(oNode), "abc[t1][end]");
    // Two texts and no clears are left, so both calls are out of range and must change nothing.
    oNode.deleteText(7);
    oNode.deleteClear(0);
    EXPECT_EQ(Order(oNode), "abc[t1][end]");
    EXPECT_EQ(Written(oNode, 0), "<A><a/><b/><c/>t1end</A>");
}

TEST(XMLEdit, MovesExistingNodes) {
    XMLNode oNode = XMLNode::parseString("<A><a/><b/><c/><d/></A>");
    // The position counts the order as it was before the node left it.
    oNode.addChild(oNode.getChildNode("a"), 2);
    EXPECT_EQ(Order(oNode), "bacd");
    // Here the target lies before the old position 3, so it is used without adjustment.
    oNode.addChild(oNode.getChildNode("d"), 0);
    EXPECT_EQ(Order(oNode), "dbac");
    oNode.addChild(oNode.getChildNode("d"));
    EXPECT_EQ(Order(oNode), "bacd");

    // From another parent: it leaves that parent.
    XMLNode oOther = XMLNode::parseString("<B><x/><y/></B>");
    XMLNode oX = oOther.getChildNode("x");
    EXPECT_STREQ(oNode.addChild(oX, 1).getName(), "x");
    EXPECT_EQ(Order(oOther), "y");
    // x is inserted at 1, between b and a; the handle taken earlier still refers to the moved
    // node.
    EXPECT_EQ(Order(oNode), "bxacd");
    EXPECT_STREQ(oX.getParentNode().getName(), "A");

    // A node without parent gains one; the tree keeps it when the caller lets go.
    {
        XMLNode oLoose = XMLNode::createXMLTopNode("loose");
        oLoose.addText("kept");
        oNode.addChild(oLoose);
    }
    EXPECT_STREQ(oNode.getChildNode("loose").getText(), "kept");

    // An unnamed node hands over its children in order.
    XMLNode oUnnamed = XMLNode::parseString("<p/><q/>");
    // Two elements at the top level make the parser return an unnamed node, which the following
    // call needs.
    ASSERT_EQ(oUnnamed.getName(), nullptr);
    oNode.addChild(oUnnamed, 0);
    // p goes to 0 and q to 1, ahead of everything that was there.
    EXPECT_EQ(Order(oNode), "pqbxacdloose");
    EXPECT_EQ(oUnnamed.nChildNode(), 0);
    EXPECT_STREQ(oNode.getChildNode("q").getParentNode().getName(), "A");
}

TEST(XMLEdit, RefusesToAttachANodeBelowItself) {
    XMLNode oNode = XMLNode::parseString("<A><B><C/></B></A>");
    XMLNode oC = oNode.getChildNodeByPath("B/C");
    // Covers the node itself, an ancestor two levels up and the direct parent.
    EXPECT_TRUE(oNode.addChild(oNode).isEmpty());
    EXPECT_TRUE(oC.addChild(oNode).isEmpty());
    EXPECT_TRUE(oC.addChild(oC.getParentNode()).isEmpty());
    // The refusal comes before anything is detached, so the tree is unchanged.
    EXPECT_EQ(Written(oNode, 0), "<A><B><C/></B></A>");
    EXPECT_TRUE(oNode.addChild(XMLNode()).isEmpty());
}

TEST(XMLEdit, DeletingContentEmptiesEveryHandle) {
    XMLNode oRoot = XMLNode::parseString("<A><B x='1'><C>t</C></B><D/></A>");
    XMLNode oB = oRoot.getChildNode("B");
    XMLNode oC = oB.getChildNode("C");
    oB.deleteNodeContent();
    // B has also left its parent's order, not merely lost its content.
    EXPECT_EQ(Order(oRoot), "D");
    EXPECT_EQ(oB.getName(), nullptr);
    EXPECT_EQ(oB.nElement(), 0);
    EXPECT_TRUE(oB.getParentNode().isEmpty());
    // C is emptied although oC still refers to it, because the content is freed by force
    // throughout the subtree.
    EXPECT_EQ(oC.getName(), nullptr);
    EXPECT_EQ(oC.nElement(), 0);
    EXPECT_TRUE(oC.getParentNode().isEmpty());
    XMLNode().deleteNodeContent();
}

TEST(XMLEdit, DeepCopyIsIndependent) {
    // The source holds an attribute, a text, two clears and nested children, so each array of the
    // copy is filled.
    XMLNode oRoot = XMLNode::parseString("<A k='v'>t<!--c--><B><C/></B><?pi x?></A>");
    XMLNode oCopy = oRoot.deepCopy();
    ExpectSameTree(oRoot, oCopy);
    EXPECT_TRUE(oCopy.getParentNode().isEmpty());
    EXPECT_EQ(oCopy.getClear().pcOpenTag, oRoot.getClear().pcOpenTag);  // tags are shared
    // Different pointers show that the text was duplicated; equal content alone would not.
    EXPECT_NE(oCopy.getText(), oRoot.getText());
    oCopy.getChildNode("B").updateName("Z");
    oCopy.updateText("changed");
    EXPECT_STREQ(oRoot.getChildNode(0).getName(), "B");
    EXPECT_STREQ(oRoot.getText(), "t");
    // The parent link of C must lead to the renamed copy; a link into the source would give B.
    EXPECT_STREQ(oCopy.getChildNode("Z").getChildNode().getParentNode().getName(), "Z");
    EXPECT_TRUE(XMLNode().deepCopy().isEmpty());
}

TEST(XMLEdit, UpdatesAndDeletesItems) {
    XMLNode oNode = XMLNode::createXMLTopNode("A");
    EXPECT_STREQ(oNode.updateName("N"), "N");
    EXPECT_STREQ(oNode.updateText("one"), "one");  // none yet: added
    const char* pcOne = oNode.getText();
    EXPECT_STREQ(oNode.updateText("uno", pcOne), "uno");
    // Index 5 is past the single text, so this adds a second one.
    EXPECT_STREQ(oNode.updateText("two", 5), "two");
    EXPECT_EQ(oNode.nText(), 2);
    EXPECT_STREQ(oNode.updateText_WOSD(stringDup("dos"), 1), "dos");

    EXPECT_STREQ(oNode.updateClear("c1")->pcValue, "c1");
    EXPECT_STREQ(oNode.getClear().pcCloseTag, "]]>");
    XMLClear oOld = oNode.getClear();
    EXPECT_STREQ(oNode.updateClear("c2", oOld.pcValue)->pcValue, "c2");
    // Literals will do here because the plain forms copy the value and never free the caller's.
    XMLClear oNew = {const_cast<char*>("c3"), nullptr, nullptr};
    // The value oOld pointed to was freed by the update above, so it has to be fetched again
    // before it can serve as the old item.
    oOld = oNode.getClear();
    EXPECT_STREQ(oNode.updateClear(&oNew, &oOld)->pcValue, "c3");
    EXPECT_EQ(oNode.updateClear(&oNew, nullptr), &XMLNode::emptyXMLClear);
    EXPECT_EQ(oNode.nClear(), 1);

    XMLAttribute* poAttribute = oNode.addAttribute("x", "1");
    EXPECT_STREQ(poAttribute->pcValue, "1");
    EXPECT_STREQ(oNode.updateAttribute("2", "y", 0)->pcName, "y");
    EXPECT_STREQ(oNode.getAttribute("y"), "2");
    EXPECT_EQ(oNode.updateAttribute("3", nullptr, 4), &XMLNode::emptyXMLAttribute);
    EXPECT_STREQ(oNode.updateAttribute("3", "z", 4)->pcName, "z");
    XMLAttribute oAttribute = {const_cast<char*>("w"), const_cast<char*>("4")};
    XMLAttribute oOldAttribute = {const_cast<char*>("Z"), nullptr};
    // The old name Z finds z despite the letter case, and both its name and its value are
    // replaced.
    oNode.updateAttribute(&oAttribute, &oOldAttribute);
    EXPECT_STREQ(oNode.getAttribute("w"), "4");
    EXPECT_FALSE(oNode.isAttributeSet("z"));
    // Without an old attribute this adds and doesn't look for an equal name, so there are now two
    // called w.
    oNode.updateAttribute(&oAttribute, nullptr);
    EXPECT_EQ(oNode.nAttribute(), 3);
    EXPECT_STREQ(oNode.updateAttribute_WOSD(stringDup("5"), nullptr, "q")->pcName, "q");

    oNode.deleteAttribute("W");
    // Four attributes, y, w, w and q, less the first w.
    EXPECT_EQ(oNode.nAttribute(), 3);
    EXPECT_STREQ(oNode.getAttributeName(0), "y");
    EXPECT_STREQ(oNode.getAttributeName(1), "w");
    oNode.deleteAttribute(&oAttribute);
    oNode.deleteAttribute(0);
    EXPECT_STREQ(oNode.getAttributeName(0), "q");
    oNode.deleteAttribute(5);
    EXPECT_EQ(oNode.nAttribute(), 1);
    // The two texts are written without a separator, hence unodos.
    EXPECT_EQ(Written(oNode, 0), "<N q=\"5\">unodos<![CDATA[c3]]></N>");
}

TEST(XMLEdit, PathsCreateMissingSteps) {
    XMLNode oRoot = XMLNode::createXMLTopNode("QVRP");
    EXPECT_TRUE(oRoot.getChildNodeByPath("serviceTable/service").isEmpty());
    // The last argument asks for missing steps to be created; without it the same path came back
    // empty just above. The outer slashes add no steps.
    XMLNode oService = oRoot.getChildNodeByPath("/serviceTable/service/", 1);
    EXPECT_STREQ(oService.getName(), "service");
    EXPECT_STREQ(oRoot.getChildNodeByPath("SERVICETABLE.SERVICE", 0, '.').getName(), "service");
    EXPECT_EQ(oRoot.getChildNodeByPath(nullptr).getName(), oRoot.getName());
    char acPath[] = "serviceTable/service";
    EXPECT_FALSE(oRoot.getChildNodeByPathNonConst(acPath).isEmpty());
    // The path is passed as a writable array, so this checks that the call leaves it as it was.
    EXPECT_STREQ(acPath, "serviceTable/service");
    EXPECT_EQ(Written(oRoot, 0), "<QVRP><serviceTable><service/></serviceTable></QVRP>");
}

TEST(XMLEdit, EmptyNodeIgnoresEditsAndFreesTakenTexts) {
    // Each _WOSD call below receives a freshly allocated text that the empty node must free. The
    // expectations cover only the return values; a lost text would show up only under a leak
    // checker.
    XMLNode oEmpty = XMLNode::emptyNode();
    EXPECT_TRUE(oEmpty.addChild("x").isEmpty());
    EXPECT_TRUE(oEmpty.addChild_WOSD(stringDup("x")).isEmpty());
    EXPECT_EQ(oEmpty.addText_WOSD(stringDup("t")), nullptr);
    EXPECT_EQ(oEmpty.addAttribute_WOSD(stringDup("n"), stringDup("v")), &XMLNode::emptyXMLAttribute);
    EXPECT_EQ(oEmpty.addClear_WOSD(stringDup("c")), &XMLNode::emptyXMLClear);
    EXPECT_EQ(oEmpty.updateName_WOSD(stringDup("n")), nullptr);
    EXPECT_EQ(oEmpty.updateText_WOSD(stringDup("t"), 0), nullptr);
    EXPECT_EQ(oEmpty.updateClear_WOSD(stringDup("c"), 0), &XMLNode::emptyXMLClear);
    EXPECT_EQ(oEmpty.updateAttribute_WOSD(stringDup("v"), stringDup("n"), 0), &XMLNode::emptyXMLAttribute);
    // A literal 0 is an int, so this picks the index form and not a pointer one.
    oEmpty.deleteAttribute(0);
    oEmpty.deleteText("x");
    oEmpty.deleteClear(0);
    EXPECT_TRUE(oEmpty.isEmpty());
}

}  // namespace
