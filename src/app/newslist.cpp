/*
 * Fills the status bar's news from an XML reply: each element under the document element becomes
 * one item built from its title, content and date children, converted to GBK. Add then keeps the
 * items unique by title and rotates new titles through the five slots.
 */
#include "app/newslist.h"

#include <cstring>

#include "net/xmlreply.h"
#include "platform/gbk.h"

void CNewsList::Add(NewsItem item) {
  for (const NewsItem& n : m_items)
    if (n.title == item.title) return;
  if (m_items.size() < kSlots) {
    m_items.push_back(std::move(item));
    return;
  }
  // Once the list is full, m_turn picks the slot and is never reset: the sixth and seventh new
  // titles go to slots 0 and 1.
  m_items[m_turn++ % kSlots] = std::move(item);
}

bool CNewsList::AddXml(const std::string& text) {
  XmlReply xml(text);
  xmlNode* root = xml.Root();
  if (!root) return false;
  auto child = [](xmlNode* node, const char* name) -> std::string {
    for (xmlNode* c = node->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
        return zv::Utf8ToGbk(XmlReply::NodeText(c));
    return {};
  };
  for (xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    Add({child(n, "title"), "    " + child(n, "content"), "    " + child(n, "date")});
  }
  return true;
}
