// The XML grammar template: lexicon, superword and base-grammar sections, then the named trees.
#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "search/dictionary.h"
#include "search/symbolnetwork.h"
#include "search/wnode.h"

namespace {
// TinyXML counts rows and columns from 1 already.
int line(TiXmlNode const* node) {
    return node->Row();
}
int column(TiXmlNode const* node) {
    return node->Column();
}

// Accepts null and returns null for it, so a loop can pass the result of FirstChild() or
// NextSibling() without a check of its own.
TiXmlElement* elementNamed(TiXmlNode* node, char const* name) {
    TiXmlElement* element = node ? node->ToElement() : nullptr;
    return element && std::strcmp(element->Value(), name) == 0 ? element : nullptr;
}

TiXmlNode* firstSection(TiXmlDocument& document, char const* name) {
    // TinyXML matches on Value(), which for a comment is its text, so a comment reading just
    // "LEXICON" would match as well; the element test passes over it. Only the first section of a
    // name is used.
    for (TiXmlNode* node = document.FirstChild(name); node; node = node->NextSibling(name))
        if (node->ToElement())
            return node;
    return nullptr;
}

// True when every attribute is one of the allowed names.
bool onlyAttributes(TiXmlElement const* element, char const* first, char const* second) {
    for (TiXmlAttribute const* a = element->FirstAttribute(); a; a = a->Next())
        if (std::strcmp(a->Name(), first) != 0 && (!second || std::strcmp(a->Name(), second) != 0))
            return false;
    return true;
}

// A section element that defines by tag: any other attribute, or none, is refused.
char const* definitionTag(TiXmlElement const* element) {
    if (!onlyAttributes(element, "tag", nullptr)) {
        std::fprintf(stderr, "<%s> uses only \"tag\" attribute (Ln %d, Col %d)\n", element->Value(),
                     line(element), column(element));
        return nullptr;
    }
    char const* tag = element->Attribute("tag");
    if (!tag)
        std::fprintf(stderr, "<%s> needs tag attribute (Ln %d, Col %d)\n", element->Value(), line(element),
                     column(element));
    return tag;
}
}  // namespace

// Reads the sections in a fixed order, wherever they stand in the document, because a reference
// can be linked only once its target is registered. Base grammars come after lexicons and
// superwords, and trees come last. Elements that are refused are reported and skipped; the result
// is false only for an unusable document or a lexicon file that couldn't be opened.
bool SymbolNetwork::loadFromXMLTemplateFile(char const* file) {
    if (!m_pDictionary || !m_pLeaf)
        return false;
    TiXmlDocument document;
    if (!document.LoadFile(file)) {
        std::printf("Could not load template grammar file: '%s'\n", file);
        return false;
    }
    setTemplateDirectory(file);
    // Cleared before the lexicons, so that a file that failed in an earlier load doesn't fail this
    // one.
    m_bFileMissing = false;
    if (TiXmlNode* lexicons = firstSection(document, "LEXICON"))
        for (TiXmlNode* node = lexicons->FirstChild(); node; node = node->NextSibling())
            RegisterLexicon(node);
    m_superWords = "";
    if (TiXmlNode* superwords = firstSection(document, "SUPERWORD"))
        for (TiXmlNode* node = superwords->FirstChild(); node; node = node->NextSibling())
            RegisterSuperword(node);
    TiXmlNode* grammars = firstSection(document, "GRAMMAR");
    if (grammars)
        for (TiXmlNode* node = grammars->FirstChild(); node; node = node->NextSibling())
            RegisterBaseGrammar(node);

    // Trees follow the grammar section, or start at the top without one; only elements name trees.
    m_pRoot = nullptr;
    // With a GRAMMAR section, elements before it are never taken for trees. Without one the walk
    // covers the whole top level, so LEXICON and SUPERWORD are registered as trees too.
    for (TiXmlNode* node = grammars ? grammars->NextSibling() : document.FirstChild(); node;
         node = node->NextSibling()) {
        if (!node->ToElement())
            continue;
        RegisterTree(node);
        // The root is chosen as soon as the map holds something. Starting from an empty map, that
        // is the first tree registered: for <b/> followed by <a/> it is "T:b", even though "T:a"
        // sorts before it.
        if (!m_pRoot && !m_treeMap.empty())
            m_pRoot = m_treeMap.begin()->second;
    }
    return !m_bFileMissing;
}

void SymbolNetwork::RegisterLexicon(TiXmlNode* node) {
    // Anything but an L element, such as a comment between two entries, is passed over without a
    // message.
    TiXmlElement* element = elementNamed(node, "L");
    if (!element)
        return;
    if (!onlyAttributes(element, "tag", "file")) {
        std::fprintf(stderr, "<L> uses only \"tag\" and \"file\" attributes (Ln %d, Col %d)\n", line(element),
                     column(element));
        return;
    }
    char const* tag = element->Attribute("tag");
    char const* file = element->Attribute("file");
    if (!tag || !file) {
        std::fprintf(stderr, "<L> needs tag and file attributes (Ln %d, Col %d)\n", line(element),
                     column(element));
        return;
    }
    createLexicon(tag);
    syncLexicon(tag, file);
    registerDefaultLexFile(tag, file);
}

void SymbolNetwork::appendXmlSuperword(char const* tag, char const* definition) {
    NString item;
    // The separator is a backslash and the letter n, not a line break. Two definitions read as "a
    // x \n b y" on one line, unlike the tab and line break that loadSuperWord writes.
    item.printf(m_superWords.length() ? " \\n %s %s" : "%s %s", tag, definition);
    m_superWords += item;
}

void SymbolNetwork::RegisterSuperword(TiXmlNode* node) {
    TiXmlElement* element = elementNamed(node, "S");
    if (!element)
        return;
    char const* tag = definitionTag(element);
    if (!tag)
        return;
    TiXmlNode* first = element->FirstChild();
    // The definition must be the first child and must be text. The message points at the child
    // that stands in its place, or at the element itself when it is empty.
    if (!first || !first->ToText()) {
        TiXmlNode const* at = first ? first : element;
        std::fprintf(stderr, "<S> needs regular expression (Ln %d, Col %d)\n", line(at), column(at));
        return;
    }
    // A repeated tag isn't refused here: the dictionary keeps the first definition, while the text
    // of the second is still appended below.
    if (!m_pDictionary->addSW(tag, first->Value())) {
        std::fprintf(stderr, "Superword %s refused (Ln %d, Col %d)\n", tag, line(element), column(element));
        return;
    }
    appendXmlSuperword(tag, first->Value());
}

void SymbolNetwork::RegisterBaseGrammar(TiXmlNode* node) {
    TiXmlElement* element = elementNamed(node, "G");
    if (!element)
        return;
    char const* tag = definitionTag(element);
    char const* key = makeKey("G:", tag);
    if (!key)
        return;
    // The check asks the dictionary rather than m_grammarMap, so a key entered through another
    // network on the same dictionary also counts as registered.
    if (m_pDictionary->lookup(key)) {
        std::fprintf(stderr, "%s already registered (Ln %d, Col %d)\n", tag, line(element), column(element));
        return;
    }
    dic_entry* entry = m_pDictionary->addSW(key, nullptr);
    if (!entry)
        return;
    CNode* grammar = new CNode(entry, WNode::TYPE_GRAMMAR);
    m_grammarMap[entry->name] = grammar;
    // The exit is known only after the walk. An empty element ends at its own node; a failed step
    // gives null, and TraverseNode then reports references to this grammar as unregistered.
    grammar->end = walkChildren(element, grammar);
}

void SymbolNetwork::RegisterTree(TiXmlNode* node) {
    char const* key = makeKey("T:", node->Value());
    if (!key)
        return;
    if (m_pDictionary->lookup(key)) {
        std::fprintf(stderr, "%s already registered (Ln %d, Col %d)\n", node->Value(), line(node),
                     column(node));
        return;
    }
    dic_entry* entry = m_pDictionary->addSW(key, nullptr);
    if (!entry)
        return;
    WNode* root = new WNode(entry, WNode::TYPE_ROOT);
    m_treeMap[entry->name] = root;
    // The first child that isn't an NL element ends the tree, and a comment counts as one: <a><!--
    // x --><NL>stop</NL></a> has no patterns.
    for (TiXmlNode* pattern = node->FirstChild(); elementNamed(pattern, "NL");
         pattern = pattern->NextSibling()) {
        // A failed pattern gets no leaf, so the nodes it had already added accept nothing by
        // themselves. An empty <NL/> returns the root, and the leaf below it accepts the empty
        // sentence.
        if (WNode* last = walkChildren(pattern, root))
            last->addChild(m_pLeaf);
    }
}

// Finds the name an L, S or G element refers to: the tag when it has attributes, else the text of
// its first child. <L>names</L> and <L tag="names" file="f"/> both give "names". The result is
// null when there is neither, and position is set in every case, for the caller's message.
char const* SymbolNetwork::referenceName(TiXmlNode* node, TiXmlNode** position) {
    TiXmlElement* element = node->ToElement();
    *position = node;
    if (element->FirstAttribute())
        return element->Attribute("tag");
    TiXmlNode* first = element->FirstChild();
    if (!first)
        return nullptr;
    *position = first;
    return first->ToText() ? first->Value() : nullptr;
}

// Adds one step of a path below from and returns the node where the path goes on. Null means that
// the step failed and the rest of the pattern must be dropped. A comment is no step and returns
// from unchanged.
WNode* SymbolNetwork::TraverseNode(TiXmlNode* node, WNode* from) {
    if (node->ToText())
        return addPhrase(from, node->Value(), nullptr);
    TiXmlElement* element = node->ToElement();
    if (!element)
        return from;
    char const* kind = element->Value();
    bool defines = element->FirstAttribute() != nullptr;
    TiXmlNode* position = nullptr;
    // An L, S or G element ends its step at what it names: its content is that name or the
    // definition, never words of the path.
    if (std::strcmp(kind, "L") == 0) {
        // An element with attributes is registered on the spot and then looked up like a plain
        // reference. If its definition is refused and the tag isn't known already, a second
        // message follows from the lookup.
        if (defines)
            RegisterLexicon(element);
        CNode* lexicon = findLexicon(referenceName(element, &position));
        if (lexicon) {
            from->addChild(lexicon);
            return lexicon->end;
        }
        std::fprintf(stderr, "Unregistered lexicon (Ln %d, Col %d)\n", line(position), column(position));
        return nullptr;
    }
    if (std::strcmp(kind, "S") == 0) {
        if (defines)
            RegisterSuperword(element);
        char const* name = referenceName(element, &position);
        // The lookup takes a dictionary entry of either kind, so <S>hello</S> works for a plain
        // word.
        if (dic_entry* entry = name ? m_pDictionary->lookup(name) : nullptr)
            return from->addChild(entry);
        std::fprintf(stderr, "Unregistered superword (Ln %d, Col %d)\n", line(position), column(position));
        return nullptr;
    }
    if (std::strcmp(kind, "G") == 0) {
        if (defines)
            RegisterBaseGrammar(element);
        CNode* grammar = findBaseGrammar(referenceName(element, &position));
        // An exit is needed to go on from, so a grammar whose own walk failed is treated like an
        // unknown one.
        if (grammar && grammar->end) {
            from->addChild(grammar);
            return grammar->end;
        }
        std::fprintf(stderr, "Unregistered base grammar (Ln %d, Col %d)\n", line(position), column(position));
        return nullptr;
    }
    // Other elements only group: "turn <item>left</item>" makes the same path as "turn left".
    return walkChildren(element, from);
}

WNode* SymbolNetwork::walkChildren(TiXmlNode* parent, WNode* from) {
    // Each child continues from the node the last one returned. The first null ends the loop and
    // is handed up through the nested elements to the pattern.
    for (TiXmlNode* child = parent->FirstChild(); child && from; child = child->NextSibling())
        from = TraverseNode(child, from);
    return from;
}
