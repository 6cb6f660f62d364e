// The keyboard wizard's index: short commands, stock codes, pinyin initials and indicator
// names in two arrays sorted by key, and the GBK-to-initials conversion.
#include <algorithm>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"

namespace {

struct ShortCommand {
  const char* key;
  const char* name;  // UTF-8 in the source, GBK in the index
};
// Command entries (entry kind 1) with digit keys; a lookup starting with a digit finds them
// through the copies BuildKeyWizardIndex puts in the codes list.
constexpr ShortCommand kShortCommands[35] = {
    {"60", "A股涨幅"},  {"61", "沪A涨幅"},  {"62", "沪B涨幅"},  {"63", "深A涨幅"},  {"64", "深B涨幅"},
    {"65", "A股涨幅"},  {"66", "B股涨幅"},  {"67", "中小涨幅"}, {"68", "创业涨幅"}, {"81", "沪A排名"},
    {"82", "沪B排名"},  {"83", "深A排名"},  {"84", "深B排名"},  {"85", "沪债排名"}, {"86", "深债排名"},
    {"87", "上证基金"}, {"88", "深证基金"}, {"89", "板指排名"}, {"03", "上证领先"}, {"04", "深证领先"},
    {"05", "切换画面"}, {"06", "自选股"},   {"08", "周期切换"}, {"09", "画线工具"}, {"10", "个股资料"},
    {"91", "1分钟线"},  {"92", "5分钟线"},  {"93", "15分钟线"}, {"94", "30分钟线"}, {"95", "60分钟线"},
    {"96", "日线"},     {"97", "周线"},     {"98", "月线"},     {"99", "年线"},     {"991", "多日线"},
};

// GB2312 code ranges [low, high) of the initial letters.
struct InitialRange {
  // Ranges are half-open and tried in order, so a code equal to one range's high falls into the
  // next range.
  char letter;
  uint16_t low, high;
};
constexpr InitialRange kInitialRanges[] = {
    {'A', 0xB0A1, 0xB0C5}, {'B', 0xB0C5, 0xB2C1}, {'C', 0xB2C1, 0xB4EE}, {'D', 0xB4EE, 0xB6EA},
    {'E', 0xB6EA, 0xB7A2}, {'F', 0xB7A2, 0xB8C1}, {'G', 0xB8C1, 0xB9FE}, {'H', 0xB9FE, 0xBBF7},
    {'J', 0xBBF7, 0xBFA6}, {'K', 0xBFA6, 0xC0AC}, {'L', 0xC0AC, 0xC2E8}, {'M', 0xC2E8, 0xC4C4},
    {'N', 0xC4C4, 0xC5B6}, {'O', 0xC5B6, 0xC5BE}, {'P', 0xC5BE, 0xC6DA}, {'Q', 0xC6DA, 0xC8BB},
    {'R', 0xC8BB, 0xC8F6}, {'S', 0xC8F6, 0xCBFA}, {'T', 0xCBFA, 0xCDDA}, {'W', 0xCDDA, 0xCEF4},
    {'X', 0xCEF4, 0xD1B9}, {'Y', 0xD1B9, 0xD4D1}, {'Z', 0xD4D1, 0xD7F9},
};
struct InitialCode {
  uint16_t code;
  char letter;
};
constexpr InitialCode kInitialCodes[] = {{0xA3C1, 'A'}, {0xA3C2, 'B'}, {0xDEC8, 'Y'},
                                         {0xF6CE, 'X'}, {0xECFB, 'X'}, {0xDBDA, 'Z'}};

// When a name contains word, every occurrence of from in its abbreviation becomes to.
struct Polyphone {
  const char* word;  // UTF-8 in the source
  const char* from;
  const char* to;
};
constexpr Polyphone kPolyphones[] = {
    {"爱尔眼科", "AELK", "AEYK"}, {"东阿阿胶", "DAAJ", "DEEJ"}, {"银行", "YX", "YH"},
    {"重工", "CG", "ZG"},         {"重庆", "ZQ", "CQ"},         {"西藏", "XC", "XZ"},
    {"乐凯", "YK", "LK"},         {"重汽", "CQ", "ZQ"},         {"一重", "YC", "YZ"},
};

// A two-byte code is tried against the ranges, then the single codes, then 0xA3B0..0xA3B9, which
// map to '0'..'9' (0xA3B5 gives '5'); anything else gives 0 and adds no letter.
char InitialOf(uint16_t code) {
  for (const InitialRange& r : kInitialRanges)
    if (code >= r.low && code < r.high) return r.letter;
  for (const InitialCode& c : kInitialCodes)
    if (code == c.code) return c.letter;
  if (code >= 0xA3B0 && code <= 0xA3B9) return static_cast<char>('0' + (code - 0xA3B0));
  return 0;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement is never matched again: replacing
  // YX by YH in YXYX gives YHYH.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The item is heap-allocated and owned by the list it is put into; ClearKeyWizardIndex and the
// removal methods delete it.
KeyWizardItem* NewItem(const std::string& key, const std::string& name, int entryKind, int stockKind) {
  auto* item = new KeyWizardItem{};
  zv::CopyGbkField(item->key, sizeof item->key, key);
  zv::CopyGbkField(item->name, sizeof item->name, name);
  item->entryKind = static_cast<uint8_t>(entryKind);
  item->stockKind = static_cast<uint8_t>(stockKind);
  return item;
}

// Only an ASCII digit or letter counts; an empty string, or one that starts with a GBK byte, does
// not.
bool StartsWithAlnum(const std::string& s) {
  const unsigned char c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An alphanumeric name is its own key: MACD (4 bytes) gets the short suffix and a 5-byte name the
// long one. Other names are keyed by their initials and shown unchanged.
KeyWizardItem* NewFormulaItem(const std::string& name) {
  if (StartsWithAlnum(name)) {
    // "指标" for short names, "线" for longer ones, as the index has always shown them.
    const std::string suffix = zv::Utf8ToGbk(name.size() > 4 ? "线" : "指标");
    return NewItem(name, name + suffix, 3, 0);
  }
  return NewItem(CPlimoDoc::PinyinInitials(name), name, 3, 0);
}

// At most the key field's size is compared, so a key that fills the field needs no terminator.
int KeyCompare(const KeyWizardItem* a, const char* key) { return std::strncmp(a->key, key, sizeof a->key); }
bool KeyLess(const KeyWizardItem* a, const KeyWizardItem* b) { return KeyCompare(a, b->key) < 0; }

}  // namespace

// Each word is converted to GBK because the name is GBK; every entry whose word occurs applies, in
// table order.
void CPlimoDoc::FixPolyphones(const std::string& name, std::string& abbreviation) {
  for (const Polyphone& p : kPolyphones)
    if (name.find(zv::Utf8ToGbk(p.word)) != std::string::npos) ReplaceAll(abbreviation, p.from, p.to);
}

// ASCII bytes except spaces are kept, and a NUL or newline ends the text. Each two-byte code adds
// its initial or nothing, and a lone last lead byte is dropped, so "ST 1" gives "ST1". The
// polyphone fix runs before the cut to maxLen, so it sees the whole abbreviation.
std::string CPlimoDoc::PinyinInitials(const std::string& text, size_t maxLen) {
  std::string out;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\0' || c == '\n') break;
    if (c < 0x80) {
      if (c != ' ') out += static_cast<char>(c);
      continue;
    }
    if (i + 1 >= n) break;  // a lead byte without its trail byte
    const uint16_t code = static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(text[i + 1]));
    ++i;
    if (char letter = InitialOf(code)) out += letter;
  }
  FixPolyphones(text, out);
  if (out.size() > maxLen) out.resize(maxLen);
  return out;
}

void CPlimoDoc::GetPinyinInitials(const char* text, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  // The cut to outSize - 1 bytes leaves room for the terminator; a null text gives an empty
  // string.
  const std::string s = PinyinInitials(text ? std::string(text) : std::string(), outSize - 1);
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
}

// With beforeEqual the item goes ahead of entries with the same key, otherwise after them; either
// way the list stays sorted by KeyLess.
void CPlimoDoc::InsertSorted(std::vector<KeyWizardItem*>& list, KeyWizardItem* item, bool beforeEqual) {
  auto at = beforeEqual ? std::lower_bound(list.begin(), list.end(), item, KeyLess)
                        : std::upper_bound(list.begin(), list.end(), item, KeyLess);
  list.insert(at, item);
}

// The codes list holds its own copies of the commands, so deleting every pointer of the three
// lists frees each item once.
void CPlimoDoc::ClearKeyWizardIndex() {
  for (auto* list : {&m_keyCommands, &m_keyCodes, &m_keyPinyin}) {
    for (KeyWizardItem* item : *list) delete item;
    list->clear();
  }
}

void CPlimoDoc::RebuildKeyWizardIndex(int withStocks) {
  ClearKeyWizardIndex();
  BuildKeyWizardIndex(withStocks);
}

// Commands are appended to m_keyCommands unsorted. Stocks are added only when asked for and the
// table is open: keyed by code in the codes list, and by pinyin in the letters list, whose name
// field carries the code.
void CPlimoDoc::BuildKeyWizardIndex(int withStocks) {
  for (const ShortCommand& c : kShortCommands) m_keyCommands.push_back(NewItem(c.key, zv::Utf8ToGbk(c.name), 1, 0));
  if (withStocks && m_stockData.IsOpen()) {
    // Collected first and sorted once: inserting one by one is quadratic in the table size.
    const size_t codes0 = m_keyCodes.size(), pinyin0 = m_keyPinyin.size();
    for (int kind = 0; kind < STOCK_KIND_COUNT; ++kind) {
      const int n = m_stockData.GetStockCount(kind);
      for (int i = 0; i < n; ++i) {
        StockRecord* rec = nullptr;
        if (!m_stockData.GetStockByIndex(kind, i, rec) || !rec) continue;
        const std::string code = zv::FieldString(rec->code, sizeof rec->code);
        m_keyCodes.push_back(NewItem(code, code, 0, rec->kind));
        m_keyPinyin.push_back(NewItem(zv::FieldString(rec->pinyin, sizeof rec->pinyin), code, 2, rec->kind));
      }
    }
    // Each insertion went before the equal keys, so equal keys stand in reverse table order.
    std::reverse(m_keyCodes.begin() + static_cast<std::ptrdiff_t>(codes0), m_keyCodes.end());
    std::reverse(m_keyPinyin.begin() + static_cast<std::ptrdiff_t>(pinyin0), m_keyPinyin.end());
    std::stable_sort(m_keyCodes.begin() + static_cast<std::ptrdiff_t>(codes0), m_keyCodes.end(), KeyLess);
    std::stable_sort(m_keyPinyin.begin() + static_cast<std::ptrdiff_t>(pinyin0), m_keyPinyin.end(), KeyLess);
    // Entries present before this call form a sorted prefix, and the new run is merged into it;
    // inplace_merge keeps prefix entries ahead of equal new ones.
    std::inplace_merge(m_keyCodes.begin(), m_keyCodes.begin() + static_cast<std::ptrdiff_t>(codes0),
                       m_keyCodes.end(), KeyLess);
    std::inplace_merge(m_keyPinyin.begin(), m_keyPinyin.begin() + static_cast<std::ptrdiff_t>(pinyin0),
                       m_keyPinyin.end(), KeyLess);
  }
  // Commands enter the codes list as separate copies, ahead of any equal key.
  for (const KeyWizardItem* c : m_keyCommands) InsertSorted(m_keyCodes, new KeyWizardItem(*c), true);
  // Only formulas of list 0 are indexed, and only when a formula library is attached.
  if (IDocumentFormulas* formulas = m_formulaLibrary)
    for (const CFormularContent* f : m_formulaLists[0])
      if (f) InsertSorted(m_keyPinyin, NewFormulaItem(formulas->NameOf(f)), true);
}

void CPlimoDoc::AddKeyWizardItem(const std::string& codeIn, int kind, const std::string& nameIn,
                                 const std::string& pinyinIn) {
  // Code and name are trimmed and must be non-empty; the pinyin is taken as given apart from the
  // polyphone fix.
  const std::string code = Trim(codeIn), name = Trim(nameIn);
  if (code.empty() || name.empty()) return;
  std::string pinyin = pinyinIn;
  FixPolyphones(name, pinyin);
  KeyWizardItem probe{};
  zv::CopyGbkField(probe.key, sizeof probe.key, code);
  // The probe's key is built as stored keys are, so the equal run is exactly the entries with this
  // code; one of the same kind stops the add.
  auto first = std::lower_bound(m_keyCodes.begin(), m_keyCodes.end(), &probe, KeyLess);
  for (auto it = first; it != m_keyCodes.end() && KeyCompare(*it, probe.key) == 0; ++it)
    if ((*it)->stockKind == static_cast<uint8_t>(kind)) return;  // already there
  // The new code entry goes after equal codes, its letters entry before equal letters.
  InsertSorted(m_keyCodes, NewItem(code, name, 0, kind), false);
  InsertSorted(m_keyPinyin, NewItem(pinyin, code, 2, kind), true);
}

namespace {
// The first entry of the list matching, or end.
template <class Pred>
std::vector<KeyWizardItem*>::iterator FindEntry(std::vector<KeyWizardItem*>& list, Pred pred) {
  return std::find_if(list.begin(), list.end(), [&](const KeyWizardItem* e) { return pred(*e); });
}
// A stock's entry in the codes list (keyed by its code) and in the letters list (named by it).
std::vector<KeyWizardItem*>::iterator StockCodeEntry(std::vector<KeyWizardItem*>& codes, const std::string& code,
                                                     uint8_t kind) {
  // A linear scan for the first entry whose key equals the code and whose stock kind matches.
  return FindEntry(codes, [&](const KeyWizardItem& e) {
    return e.stockKind == kind && zv::FieldString(e.key, sizeof e.key) == code;
  });
}
std::vector<KeyWizardItem*>::iterator StockPinyinEntry(std::vector<KeyWizardItem*>& pinyin, const std::string& code,
                                                       uint8_t kind) {
  return FindEntry(pinyin, [&](const KeyWizardItem& e) {
    // Letters entries are found by the code in their name field, since their key is the pinyin.
    return e.entryKind == 2 && e.stockKind == kind && zv::FieldString(e.name, sizeof e.name) == code;
  });
}
}  // namespace

bool CPlimoDoc::RemoveKeyWizardItem(const std::string& code, int kind, const std::string& name,
                                    const std::string& /*pinyin*/) {
  // At most one entry is removed from each list; the name is only checked for being non-empty, and
  // true means either list lost an entry.
  if (code.empty() || name.empty()) return false;
  const auto k = static_cast<uint8_t>(kind);
  bool removed = false;
  auto c = StockCodeEntry(m_keyCodes, code, k);
  if (c != m_keyCodes.end()) {
    delete *c;
    m_keyCodes.erase(c);
    removed = true;
  }
  auto p = StockPinyinEntry(m_keyPinyin, code, k);
  if (p != m_keyPinyin.end()) {
    delete *p;
    m_keyPinyin.erase(p);
    removed = true;
  }
  return removed;
}

// Passing the code as name makes the non-empty check rest on the code alone.
void CPlimoDoc::RemoveKeyWizardItem(const std::string& code, int kind) { RemoveKeyWizardItem(code, kind, code, {}); }

bool CPlimoDoc::ModifyKeyWizardItem(const std::string& code, int kind, const std::string& name,
                                    const std::string& pinyin) {
  if (code.empty() || name.empty()) return false;
  const auto k = static_cast<uint8_t>(kind);
  bool found = false;
  auto c = StockCodeEntry(m_keyCodes, code, k);
  if (c != m_keyCodes.end()) {
    // Same key: the entry keeps its place.
    zv::CopyGbkField((*c)->name, sizeof (*c)->name, name);
    found = true;
  }
  // The letters entry's key changes with the new pinyin, so it is deleted and reinserted to keep
  // the list sorted; a stock in neither list is not added, and false is returned.
  auto p = StockPinyinEntry(m_keyPinyin, code, k);
  if (p != m_keyPinyin.end()) {
    delete *p;
    m_keyPinyin.erase(p);
    std::string fixed = pinyin;
    FixPolyphones(name, fixed);
    InsertSorted(m_keyPinyin, NewItem(fixed, code, 2, kind), true);
    found = true;
  }
  return found;
}

void CPlimoDoc::AddKeyWizardFormula(const std::string& name) {
  if (Trim(name).empty()) return;
  // Inserted after equal keys, whereas BuildKeyWizardIndex puts formulas before them.
  InsertSorted(m_keyPinyin, NewFormulaItem(name), false);
}

bool CPlimoDoc::RemoveKeyWizardFormula(const std::string& name) {
  // Keys only: an indicator with a Chinese name is keyed by its initials, so its text is
  // matched too, or it could never be removed.
  auto p = FindEntry(m_keyPinyin, [&](const KeyWizardItem& e) {
    // Only formula entries (entry kind 3) are searched, and only the first match is removed.
    if (e.entryKind != 3) return false;
    return zv::FieldString(e.key, sizeof e.key) == name ||
           (!StartsWithAlnum(name) && zv::FieldString(e.name, sizeof e.name) == name);
  });
  if (p == m_keyPinyin.end()) return false;
  delete *p;
  m_keyPinyin.erase(p);
  return true;
}

std::vector<KeyWizardMatch> CPlimoDoc::LookupKeyWizard(const std::string& text, size_t maxMatches) const {
  std::vector<KeyWizardMatch> out;
  if (text.empty()) return out;
  // A leading digit searches the codes list and anything else the letters list; maxMatches 0 means
  // no limit.
  const bool digits = text[0] >= '0' && text[0] <= '9';
  const std::vector<KeyWizardItem*>& list = digits ? m_keyCodes : m_keyPinyin;
  const size_t limit = maxMatches ? maxMatches : list.size();
  // Keys sort by bytes, so the keys that begin with the text form one run.
  const size_t len = std::min(text.size(), sizeof(KeyWizardItem::key));
  // Both bounds compare only the first len bytes, so lo..hi is the run of keys starting with the
  // text; these come first, flagged true.
  auto lo = std::lower_bound(list.begin(), list.end(), text, [&](const KeyWizardItem* e, const std::string& t) {
    return std::strncmp(e->key, t.c_str(), len) < 0;
  });
  auto hi = std::upper_bound(lo, list.end(), text, [&](const std::string& t, const KeyWizardItem* e) {
    return std::strncmp(t.c_str(), e->key, len) < 0;
  });
  if (text.size() >= sizeof(KeyWizardItem::key)) hi = lo;  // no key is that long
  for (auto it = lo; it != hi && out.size() < limit; ++it) out.push_back({*it, true});
  auto contains = [&](const KeyWizardItem* e) {
    return ::memmem(e->key, strnlen(e->key, sizeof e->key), text.data(), text.size()) != nullptr;
  };
  // Keys elsewhere that contain the text follow, flagged false: 60 in the codes list first yields
  // 600000 and 601000, then 000600 from outside the run.
  for (auto it = list.begin(); it != lo && out.size() < limit; ++it)
    if (contains(*it)) out.push_back({*it, false});
  for (auto it = hi; it != list.end() && out.size() < limit; ++it)
    if (contains(*it)) out.push_back({*it, false});
  return out;
}

std::string CPlimoDoc::KeyWizardShownName(const KeyWizardItem& item) {
  // Stock entries (kinds 0 and 2) show the stock's current name, found by the code in the key or,
  // for letters entries, in the name; a closed table or unknown stock gives an empty string.
  if (item.entryKind == 0 || item.entryKind == 2) {
    const std::string code =
        item.entryKind == 0 ? zv::FieldString(item.key, sizeof item.key) : zv::FieldString(item.name, sizeof item.name);
    StockRecord* rec = nullptr;
    if (!m_stockData.IsOpen() || !m_stockData.FindStock(code.c_str(), rec, item.stockKind) || !rec) return {};
    return zv::FieldString(rec->name, sizeof rec->name);
  }
  return zv::FieldString(item.name, sizeof item.name);
}
