/*
 * Wraps one libxml2 parse of a reply, without network access and with errors and warnings
 * silenced. The object owns the document until destruction. The static helpers read text from
 * attribute and element nodes.
 */
#include "net/xmlreply.h"

#include <libxml/parser.h>

#include <climits>

XmlReply::XmlReply(const std::string& text) {
  // Empty text, or text longer than the int length xmlReadMemory takes, leaves m_doc null, so Root
  // answers nullptr.
  if (text.empty() || text.size() > INT_MAX) return;
  m_doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "reply.xml", nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

XmlReply::~XmlReply() {
  if (m_doc) xmlFreeDoc(m_doc);
}

xmlNode* XmlReply::Root() const { return m_doc ? xmlDocGetRootElement(m_doc) : nullptr; }

std::string XmlReply::AttrText(const xmlAttr* attr) {
  std::string out;
  // Joins the content of each child of the attribute; a null attr gives an empty string.
  for (const xmlNode* c = attr ? attr->children : nullptr; c; c = c->next)
    if (c->content) out += reinterpret_cast<const char*>(c->content);
  return out;
}

std::string XmlReply::NodeText(const xmlNode* node) {
  if (!node) return {};
  xmlChar* t = xmlNodeGetContent(node);
  std::string out = t ? reinterpret_cast<const char*>(t) : "";
  if (t) xmlFree(t);
  return out;
}
