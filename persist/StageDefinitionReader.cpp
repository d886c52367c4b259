#include "persist/StageDefinitionReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <mutex>

#include "persist/BeadListData.h"

namespace persist {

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

// One stage element: read every attribute, then store the record in one piece. Throws
// StageDefinitionError for an element that cannot be read.
void readStageElement(const xmlNode* element, int childNumber, std::span<BeadListData1> table) {
    StageFields values;
    for (int a = 0; a < kStageFieldCount; ++a) values[a] = attributeText(element, kStageFieldNames[a], childNumber);
    storeStageRecord(std::move(values), childNumber, table);
}

}  // namespace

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

}  // namespace persist
