// Helpers shared by the XML tests: a scratch folder under the test's root, whole-file I/O, tree
// comparison and restoring the process-wide options.
#ifndef XML_XML_TEST_UTIL_H
#define XML_XML_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xml/xml_node.h"

namespace xml_test {

// The sandbox gives every test program a fresh CLEANER_ROOT; run by hand, a fresh temporary folder.
inline std::string ScratchDir() {
    // The lambda runs once, on the first call, so each later call in the program gets the same
    // folder and mkdtemp makes at most one.
    static std::string s_oDir = [] {
        const char* pcRoot = getenv("CLEANER_ROOT");
        // An empty variable counts as unset. Otherwise ScratchPath("a") would give "/a", in the
        // root of the file system.
        if (pcRoot != nullptr && *pcRoot != '\0') {
            return std::string(pcRoot);
        }
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char acTemplate[] = "/tmp/xml_test.XXXXXX";
        const char* pcDir = mkdtemp(acTemplate);
        return std::string(pcDir ? pcDir : "/tmp");
    }();
    return s_oDir;
}

inline std::string ScratchPath(const std::string& oName) {
    return ScratchDir() + "/" + oName;
}

inline void WriteFile(const std::string& oPath, const std::string& oBytes) {
    FILE* poFile = fopen(oPath.c_str(), "wb");
    // A failing ASSERT returns from this function alone, and the calling test goes on. It also
    // needs a void return type, which is why ReadFile below uses ADD_FAILURE.
    ASSERT_NE(poFile, nullptr) << oPath;
    ASSERT_EQ(fwrite(oBytes.data(), 1, oBytes.size(), poFile), oBytes.size());
    ASSERT_EQ(fclose(poFile), 0);
}

inline std::string ReadFile(const std::string& oPath) {
    std::string oBytes;
    FILE* poFile = fopen(oPath.c_str(), "rb");
    if (poFile == nullptr) {
        ADD_FAILURE() << "cannot open " << oPath;
        return oBytes;
    }
    char acBuffer[4096];
    size_t nRead;
    while ((nRead = fread(acBuffer, 1, sizeof(acBuffer), poFile)) > 0) {
        // Appending by length keeps zero bytes, so binary content compares correctly.
        oBytes.append(acBuffer, nRead);
    }
    fclose(poFile);
    return oBytes;
}

// Turns null into visible text, so that null and empty strings compare as different and a failure
// message can print both.
inline std::string Str(const char* pcText) {
    return pcText ? std::string(pcText) : std::string("(null)");
}

// The writer's text of a node, as a std::string.
inline std::string Written(const XMLNode& oNode, int nFormat) {
    // Starts at -1 so that a size left unset fails the check below: cast to size_t it becomes a
    // huge number.
    int nSize = -1;
    char* pcText = oNode.createXMLString(nFormat, &nSize);
    std::string oText = Str(pcText);
    EXPECT_EQ(static_cast<size_t>(nSize), pcText ? strlen(pcText) : 0u);
    freeXMLString(pcText);
    return oText;
}

// Same names, flags, attributes, texts, raw sections and content order, recursively.
inline void ExpectSameTree(const XMLNode& oA, const XMLNode& oB, const std::string& oWhere = "/") {
    // A fatal mismatch ends the comparison at this level only. The caller's loop then goes on with
    // the next sibling.
    ASSERT_EQ(Str(oA.getName()), Str(oB.getName())) << oWhere;
    EXPECT_EQ(oA.isDeclaration(), oB.isDeclaration()) << oWhere;
    ASSERT_EQ(oA.nElement(), oB.nElement()) << oWhere;
    for (int i = 0; i < oA.nElement(); ++i) {
        const XMLNodeContents oItemA = oA.enumContents(i);
        const XMLNodeContents oItemB = oB.enumContents(i);
        // Builds a path for failure messages: "/#0/A#1" is item 1 inside element A, which is item
        // 0 of the root.
        const std::string oAt = oWhere + "#" + std::to_string(i);
        ASSERT_EQ(oItemA.eType, oItemB.eType) << oAt;
        switch (oItemA.eType) {
            case eNodeAttribute:
                EXPECT_EQ(Str(oItemA.oAttribute.pcName), Str(oItemB.oAttribute.pcName)) << oAt;
                EXPECT_EQ(Str(oItemA.oAttribute.pcValue), Str(oItemB.oAttribute.pcValue)) << oAt;
                break;
            case eNodeText:
                EXPECT_EQ(Str(oItemA.pcText), Str(oItemB.pcText)) << oAt;
                break;
            case eNodeClear:
                EXPECT_EQ(Str(oItemA.oClear.pcValue), Str(oItemB.oClear.pcValue)) << oAt;
                EXPECT_EQ(Str(oItemA.oClear.pcOpenTag), Str(oItemB.oClear.pcOpenTag)) << oAt;
                EXPECT_EQ(Str(oItemA.oClear.pcCloseTag), Str(oItemB.oClear.pcCloseTag)) << oAt;
                break;
            case eNodeChild:
                ExpectSameTree(oItemA.oChild, oItemB.oChild, oAt + "/" + Str(oItemA.oChild.getName()));
                break;
            default:
                ADD_FAILURE() << oAt;
        }
    }
}

// Tests that change the process-wide options put the defaults back.
class XMLOptionsTest : public ::testing::Test {
protected:
    // GoogleTest runs this after a failed assertion in the test body too, so changed options don't
    // leak into the next test.
    void TearDown() override { XMLNode::setGlobalOptions(XMLNode::eCharEncodingUTF8, 1, 1, 1); }
};

}  // namespace xml_test

#endif  // XML_XML_TEST_UTIL_H
