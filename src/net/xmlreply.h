#pragma once
// An XML text from a server, parsed by libxml2 with entity substitution, DTD loading and
// network access off. The document is freed with the object.
#include <libxml/tree.h>

#include <string>

class XmlReply {
 public:
  explicit XmlReply(const std::string& text);
  ~XmlReply();
  XmlReply(const XmlReply&) = delete;
  XmlReply& operator=(const XmlReply&) = delete;

  xmlNode* Root() const;  // nullptr when the text is not XML
  static std::string AttrText(const xmlAttr* attr);
  static std::string NodeText(const xmlNode* node);

 private:
  xmlDoc* m_doc = nullptr;
};
