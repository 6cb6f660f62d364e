// The watch lists of "cfg\CHOOSE.xml": root > CHOOSE name="..." > STOCK kind="N" CODE.
// libxml2 reads it with entity substitution, DTD loading and network access off; a document
// with a DOCTYPE is refused, so no entity of any kind can expand.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <memory>

#include "datastore/document/plimodoc.h"
#include "datastore/quotes/blockstore.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

std::string ChoosePath() { return zv::StorePath("cfg\\CHOOSE.xml"); }

void InitXml() {
  // The static's initializer runs once, so xmlInitParser is called before the first parse or new
  // document, whichever entry point comes first.
  static const bool done = (xmlInitParser(), true);
  (void)done;
}

bool DeclaresEncoding(const std::string& text) {
  // True only when the text opens with an XML declaration whose "encoding" comes before the first
  // "?>"; for <?xml version="1.0"?> find gives npos or a later position, so the result is false.
  if (text.compare(0, 5, "<?xml") != 0) return false;
  size_t end = text.find("?>");
  return end != std::string::npos && text.find("encoding", 0) < end;
}

// Parses with the safe options; a file without a declared encoding that is not UTF-8 is read
// as GBK (the terminal's own files are).
DocPtr Parse(const std::string& text) {
  InitXml();
  if (text.empty() || text.size() > CBlockStore::kMaxChooseXmlBytes) return nullptr;
  const int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const int size = static_cast<int>(text.size());
  DocPtr doc(xmlReadMemory(text.data(), size, "CHOOSE.xml", nullptr, options));
  // The GBK retry runs only when the first read failed and the text names no encoding; a declared
  // encoding is never overridden.
  if (!doc && !DeclaresEncoding(text)) doc.reset(xmlReadMemory(text.data(), size, "CHOOSE.xml", "GBK", options));
  // A document that parsed but has an internal or external subset, that is any DOCTYPE, is refused
  // here, as is one without a root element.
  if (!doc || doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc.get())) return nullptr;
  return doc;
}

DocPtr Load() {
  std::string text;
  // The size is checked before reading, so an oversized file is never read into memory.
  if (zv::FileSize(ChoosePath()) > static_cast<long long>(CBlockStore::kMaxChooseXmlBytes)) return nullptr;
  if (!zv::ReadWholeFile(ChoosePath(), text)) return nullptr;
  return Parse(text);
}

bool Save(xmlDoc* doc) {
  xmlChar* mem = nullptr;
  int size = 0;
  // Always GBK and indented (format 1); a dump that yields no buffer counts as failure.
  xmlDocDumpFormatMemoryEnc(doc, &mem, &size, "GBK", 1);
  if (!mem) return false;
  const bool ok = zv::WriteFileAtomic(ChoosePath(), mem, static_cast<size_t>(size));
  xmlFree(mem);
  return ok;
}

bool IsElement(const xmlNode* n, const char* name = nullptr) {
  return n && n->type == XML_ELEMENT_NODE && (!name || xmlStrcmp(n->name, X(name)) == 0);
}

xmlNode* NextElement(xmlNode* n) {
  while (n && n->type != XML_ELEMENT_NODE) n = n->next;
  return n;
}

template <class Fn> void ForEachElement(xmlNode* parent, Fn&& fn) {
  for (xmlNode* n = NextElement(parent->children); n;) {
    xmlNode* next = NextElement(n->next);  // fn may unlink n
    fn(n);
    n = next;
  }
}

// UTF-8 of the DOM <-> GBK of the cores.
std::string Prop(xmlNode* n, const char* name) {
  // A missing attribute and an empty one both give an empty string; PropPresent tells them apart.
  xmlChar* v = xmlGetProp(n, X(name));
  if (!v) return {};
  std::string s = zv::Utf8ToGbk(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

bool PropPresent(xmlNode* n, const char* name) { return xmlHasProp(n, X(name)) != nullptr; }

std::string Text(xmlNode* n) {
  // The content joins the text of all descendants; ReadStock refuses STOCK elements that hold
  // anything but text.
  xmlChar* v = xmlNodeGetContent(n);
  if (!v) return {};
  std::string s = zv::Utf8ToGbk(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

xmlNode* FindChooseList(xmlNode* root, const std::string& name) {
  xmlNode* found = nullptr;
  ForEachElement(root, [&](xmlNode* n) {
    // Names are compared in GBK and the first list in document order wins, so later lists of the
    // same name are never found.
    if (!found && IsElement(n, "CHOOSE") && Prop(n, "name") == name) found = n;
  });
  return found;
}

xmlNode* FindChooseStock(xmlNode* list, const std::string& code) {
  xmlNode* found = nullptr;
  ForEachElement(list, [&](xmlNode* n) {
    if (!found && IsElement(n, "STOCK") && Text(n) == code) found = n;
  });
  return found;
}

xmlNode* NewList(xmlNode* root, const std::string& name) {
  xmlNode* list = xmlNewChild(root, nullptr, X("CHOOSE"), nullptr);
  xmlNewProp(list, X("name"), X(zv::GbkToUtf8(name).c_str()));
  return list;
}

bool ParseKind(const std::string& text, int& kind) {
  // The whole string must be an int in 0..STOCK_KIND_COUNT-1: "3" passes, while " 3", "3x", "-1"
  // and an overflowing number fail.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), kind);
  return ec == std::errc() && p == text.data() + text.size() && kind >= 0 && kind < STOCK_KIND_COUNT;
}

bool CodeAcceptable(const std::string& code) {
  return !code.empty() && code.size() < 16 && IsAcceptableCode(code.c_str(), code.size() + 1);
}

// A STOCK element of text only, with an acceptable code and kind.
bool ReadStock(xmlNode* s, ChooseStock& stock) {
  if (!IsElement(s, "STOCK")) return false;
  // Any child other than text, such as an element, comment or CDATA section, makes the STOCK
  // unreadable.
  for (xmlNode* t = s->children; t; t = t->next)
    if (t->type != XML_TEXT_NODE) return false;
  stock.code = Text(s);
  // Without a kind attribute stock.kind keeps ChooseStock's initial value; with one, the value
  // must parse fully.
  return CodeAcceptable(stock.code) && (!PropPresent(s, "kind") || ParseKind(Prop(s, "kind"), stock.kind));
}

// The three levels: lists with names, stocks with acceptable codes and kinds. The server's copy
// (strict) is refused whole for anything else; the file on disk has such an element skipped, so
// nothing that is not a stock is read as one.
bool ReadStructure(xmlNode* root, std::vector<ChooseList>& out, bool strict) {
  // Lists are appended to out without clearing it; a strict refusal can leave earlier lists in it.
  if (!IsElement(root, "root")) return false;
  for (xmlNode* n = root->children; n; n = n->next) {
    if (n->type == XML_COMMENT_NODE || xmlIsBlankNode(n)) continue;
    // Anything else at the top, including non-blank text or a CHOOSE without a name attribute,
    // refuses a strict read and is skipped otherwise.
    if (!IsElement(n, "CHOOSE") || !PropPresent(n, "name")) {
      if (strict) return false;
      continue;
    }
    ChooseList list;
    list.name = Prop(n, "name");
    for (xmlNode* s = n->children; s; s = s->next) {
      if (s->type == XML_COMMENT_NODE || xmlIsBlankNode(s)) continue;
      ChooseStock stock;
      if (ReadStock(s, stock)) list.stocks.push_back(std::move(stock));
      else if (strict) return false;
    }
    out.push_back(std::move(list));
  }
  return true;
}

// The lists of the file on disk; false when it is missing or no watch-list document.
bool LoadLists(std::vector<ChooseList>& out) {
  // A file that cannot be read or parsed, and a root not named "root", both give false with out
  // unchanged.
  DocPtr doc = Load();
  return doc && ReadStructure(xmlDocGetRootElement(doc.get()), out, false);
}

}  // namespace

int CBlockStore::CreateChooseXml() {
  // An existing file, readable or not, is left alone and gives 0.
  if (zv::FileExists(ChoosePath())) return 0;
  InitXml();
  DocPtr doc(xmlNewDoc(X("1.0")));
  xmlNode* root = xmlNewNode(nullptr, X("root"));
  xmlDocSetRootElement(doc.get(), root);
  for (int i = 1; i <= 5; ++i) NewList(root, zv::Utf8ToGbk("自选股" + std::to_string(i)));
  return Save(doc.get()) ? 1 : 0;
}

// change returns 0 to abandon (result 0, nothing written), 1 to save and then upload when m_sync
// is set, and any other value to report success without writing.
int CBlockStore::EditChooseXml(const std::function<int(_xmlNode* root)>& change) {
  DocPtr doc = Load();
  if (!doc) return 0;
  const int r = change(xmlDocGetRootElement(doc.get()));
  if (r == 0) return 0;
  if (r == 1) {
    // A failed save gives 0 and skips the upload.
    if (!Save(doc.get())) return 0;
    if (m_sync) m_sync->UploadChooseXml();
  }
  return 1;
}

int CBlockStore::AddChooseList(const std::string& name) {
  if (name.empty()) return 0;
  // Without a file, an empty root document is written first so the edit below has one to load.
  if (!zv::FileExists(ChoosePath())) {
    InitXml();
    DocPtr doc(xmlNewDoc(X("1.0")));
    xmlDocSetRootElement(doc.get(), xmlNewNode(nullptr, X("root")));
    if (!Save(doc.get())) return 0;
  }
  return EditChooseXml([&](xmlNode* root) {
    if (FindChooseList(root, name)) return 0;
    NewList(root, name);
    return 1;
  });
}

int CBlockStore::RenameChooseList(const std::string& newName, const std::string& oldName) {
  if (newName.empty()) return 0;
  return EditChooseXml([&](xmlNode* root) {
    xmlNode* list = FindChooseList(root, oldName);
    // Fails when oldName is absent or newName is taken; renaming a list to its own name also gives
    // 0, since the second search finds the list itself.
    if (!list || FindChooseList(root, newName)) return 0;
    xmlSetProp(list, X("name"), X(zv::GbkToUtf8(newName).c_str()));
    return 1;
  });
}

int CBlockStore::DeleteChooseList(const std::string& name) {
  return EditChooseXml([&](xmlNode* root) {
    xmlNode* list = FindChooseList(root, name);
    if (!list) return 0;
    xmlUnlinkNode(list);
    xmlFreeNode(list);
    return 1;
  });
}

int CBlockStore::AddChooseStockXml(const std::string& code, int kind, const std::string& list) {
  if (!CodeAcceptable(code)) return 0;
  return EditChooseXml([&](xmlNode* root) {
    xmlNode* l = FindChooseList(root, list);
    if (!l || FindChooseStock(l, code)) return 0;
    // xmlNewTextChild escapes the code as text; the stock goes last in the list, and kind is
    // written as given.
    xmlNode* s = xmlNewTextChild(l, nullptr, X("STOCK"), X(code.c_str()));
    xmlNewProp(s, X("kind"), X(std::to_string(kind).c_str()));
    return 1;
  });
}

namespace {
int RemoveStockFrom(xmlNode* list, const std::string& code) {
  int removed = 0;
  if (!IsElement(list, "CHOOSE")) return 0;
  ForEachElement(list, [&](xmlNode* s) {
    // Every matching STOCK goes, not only the first; ForEachElement has fetched the next sibling
    // before s is freed.
    if (!IsElement(s, "STOCK") || Text(s) != code) return;
    xmlUnlinkNode(s);
    xmlFreeNode(s);
    ++removed;
  });
  return removed;
}
}  // namespace

int CBlockStore::RemoveChooseStockXml(const std::string& code, const std::string& list) {
  return EditChooseXml([&](xmlNode* root) {
    xmlNode* l = FindChooseList(root, list);
    // 2 when the list is missing or held no such code: EditChooseXml then reports 1 without
    // rewriting or uploading.
    return l && RemoveStockFrom(l, code) ? 1 : 2;
  });
}

int CBlockStore::RemoveChooseStockAllXml(const std::string& code) {
  return EditChooseXml([&](xmlNode* root) {
    int removed = 0;
    ForEachElement(root, [&](xmlNode* l) { removed += RemoveStockFrom(l, code); });
    return removed ? 1 : 2;
  });
}

int CBlockStore::GetChooseListNames(std::vector<std::string>& out) {
  std::vector<ChooseList> lists;
  if (!LoadLists(lists)) return 0;
  for (const ChooseList& l : lists) out.push_back(l.name);
  return 1;
}

int CBlockStore::GetChooseListName(int n, std::string& out) {
  std::vector<ChooseList> lists;
  if (!LoadLists(lists)) return 0;
  // 1 means the file was read; out is set only when n is in range, so n = 99 with five lists still
  // gives 1 and leaves out alone.
  if (n >= 0 && n < static_cast<int>(lists.size())) out = lists[static_cast<size_t>(n)].name;
  return 1;
}

int CBlockStore::GetChooseStockCodes(const std::string& list, std::vector<std::string>& out) {
  std::vector<ChooseList> lists;
  if (!LoadLists(lists)) return 0;
  for (const ChooseList& l : lists) {
    if (l.name != list) continue;
    for (const ChooseStock& s : l.stocks) out.push_back(s.code);
    // Only the first list of that name counts; an empty list gives 0, the same as a missing one.
    return l.stocks.empty() ? 0 : 1;
  }
  return 0;
}

bool CBlockStore::ReadChooseLists(std::vector<ChooseList>& out) { return LoadLists(out); }

bool CBlockStore::ReplaceChooseXml(const std::string& received, std::vector<ChooseList>* lists) {
  std::string text = received;
  // Bytes after the first "</root>" (7 characters) are cut off; text without it is kept whole and
  // left to the parser.
  size_t end = text.find("</root>");
  if (end != std::string::npos) text.resize(end + 7);
  std::vector<ChooseList> parsed;
  DocPtr doc = Parse(text);
  // Strict read: one bad element refuses the whole copy and leaves the file on disk as it was.
  if (!doc || !ReadStructure(xmlDocGetRootElement(doc.get()), parsed, true)) {
    CPlimoDoc::WriteLog("CHOOSE.xml refused: not a watch-list document");
    return false;
  }
  // The server's copy is kept as it came.
  if (!zv::WriteFileAtomic(ChoosePath(), text.data(), text.size())) return false;
  // Marks are set only after the write succeeded, once for each stock of each list.
  for (const ChooseList& l : parsed)
    for (const ChooseStock& s : l.stocks) SetChooseMark(s.code.c_str(), s.kind);
  if (lists) *lists = std::move(parsed);
  return true;
}
