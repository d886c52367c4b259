#include "persist/StageDefinitionReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <mutex>

#include "persist/BeadListData.h"
#include "persist/NumberFormat.h"

namespace stages {

namespace {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
struct XmlCharFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using CtxtPtr = std::unique_ptr<xmlParserCtxt, CtxtFree>;
using XmlText = std::unique_ptr<xmlChar, XmlCharFree>;

constexpr const char* kAttributeNames[] = {"idx",        "ColorCount", "SaveKind", "SaveValue",
                                           "SaveValue2", "SaveValue3", "BeadData", "ClearFlag"};
enum Attribute { Idx, ColorCount, SaveKind, SaveValue, SaveValue2, SaveValue3, BeadData, ClearFlag, kAttributeCount };

bool isName(const xmlNode* node, const char* name) {
    return node->name != nullptr && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

DocPtr parseDocument(std::string_view xml) {
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    if (xml.size() > static_cast<size_t>(INT_MAX)) throw StageDefinitionError("definition text too large");
    CtxtPtr ctxt(xmlNewParserCtxt());
    if (!ctxt) throw StageDefinitionError("cannot create an XML parser");
    // No network, no error printing; entities stay unexpanded in the tree and no DTD is loaded.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    DocPtr doc(xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", options));
    if (!doc || !ctxt->wellFormed) {
        const xmlError* error = xmlCtxtGetLastError(ctxt.get());
        std::string message = error != nullptr && error->message != nullptr ? error->message : "unknown error";
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        const int line = error != nullptr ? error->line : 0;
        throw StageDefinitionError("definition text is not well-formed XML (line " + std::to_string(line) +
                                   "): " + message);
    }
    // The definitions need no document type; refusing one keeps entity declarations out entirely.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr)
        throw StageDefinitionError("definition text carries a document type declaration");
    return doc;
}

std::string attributeText(const xmlNode* element, const char* name, int childNumber) {
    XmlText value(xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name)));
    if (!value)
        throw StageDefinitionError("stage element " + std::to_string(childNumber) + ": attribute \"" + name +
                                   "\" is missing");
    return reinterpret_cast<const char*>(value.get());
}

bool isBlankText(const xmlNode* node) {
    return node->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode*>(node));
}

// One stage element: read every attribute, then the slot, then the record in one piece. Throws
// StageDefinitionError for an element that cannot be read.
void readStageElement(const xmlNode* element, int childNumber, std::span<BeadListData1> table) {
    std::string values[kAttributeCount];
    for (int a = 0; a < kAttributeCount; ++a) values[a] = attributeText(element, kAttributeNames[a], childNumber);

    const int idx = parseInt32(values[Idx], "idx");
    if (idx < 0 || static_cast<size_t>(idx) >= table.size())
        throw StageDefinitionError("stage element " + std::to_string(childNumber) + ": \"idx\" " + std::to_string(idx) +
                                   " is outside the " + std::to_string(table.size()) + " stages of the set");

    const int colorcnt = parseInt32(values[ColorCount], kAttributeNames[ColorCount]);
    const int savekind = parseInt32(values[SaveKind], kAttributeNames[SaveKind]);
    const int savevalue = parseInt32(values[SaveValue], kAttributeNames[SaveValue]);
    const int savevalue2 = parseInt32(values[SaveValue2], kAttributeNames[SaveValue2]);
    const int savevalue3 = parseInt32(values[SaveValue3], kAttributeNames[SaveValue3]);

    BeadListData1& r = table[static_cast<size_t>(idx)];
    r.colorcnt = colorcnt;
    r.savekind = savekind;
    r.savevalue = savevalue;
    r.savevalue2 = savevalue2;
    r.savevalue3 = savevalue3;
    r.clearflag = std::move(values[ClearFlag]);
    r.beaddata = std::move(values[BeadData]);
}

}  // namespace

std::string_view dropFirstCharacter(std::string_view text) {
    if (text.empty()) throw StageDefinitionError("definition text is empty");
    const auto lead = static_cast<unsigned char>(text[0]);
    size_t length = 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    size_t cut = 1;
    while (cut < length && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
    return text.substr(cut);
}

int parseInt32(std::string_view text, std::string_view what) {
    if (const auto value = parseDecimalInt32(text)) return *value;
    throw StageDefinitionError("\"" + std::string(what) + "\" is not a 32-bit integer: \"" + std::string(text) + "\"");
}

DefinitionRead readStageDefinitions(std::string_view fetchedText, std::span<BeadListData1> table) {
    DocPtr doc = parseDocument(dropFirstCharacter(fetchedText));
    DefinitionRead read;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !isName(root, "BeadList") || root->ns != nullptr) return read;
    int childNumber = 0;
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (isBlankText(child)) continue;
        ++childNumber;
        try {
            if (child->type != XML_ELEMENT_NODE)
                throw StageDefinitionError("child " + std::to_string(childNumber) + " of BeadList is not an element");
            readStageElement(child, childNumber, table);
            ++read.defined;
        } catch (const StageDefinitionError& e) {
            if (read.refused++ == 0) read.firstFault = e.what();
        }
    }
    return read;
}

}  // namespace stages
