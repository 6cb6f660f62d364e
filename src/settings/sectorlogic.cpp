/*
 * Holds the window-free rules behind the sector, watch-list, code-table and interval dialogs. Each
 * function works on a CPlimoDoc's stock table and block store. The member functions build rows
 * from the stock table and base information, weight them, and filter chosen or typed stocks
 * through one shared offer step that collects refusal messages. The code-table functions derive a
 * stock's kind from the tab's market and its code before they touch the keyboard wizard and the
 * table. Other functions check typed list names, look up a stock's sectors and parse typed
 * intervals.
 */
#include "settings/sectorlogic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/stockselect/stockselect.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"

// Indexed by stock kind; StockKindLabel converts an entry to GBK when it is used.
const char* const g_stockKindNames[13] = {"上证指数", "上证A股", "上证B股", "深圳指数", "深圳A股",
                                          "深圳B股",  "上证债券", "深圳债券", "上证基金", "深证基金",
                                          "二板指数", "二板股票", "板块指数"};

std::string StockKindLabel(int kind, const std::string& code) {
  // Kinds outside 0..12 use an empty kind name instead of reading past the table.
  const char* k = kind >= 0 && kind < 13 ? g_stockKindNames[kind] : "";
  return zv::Utf8ToGbk(k) + " " + code;
}

bool MakeSectorMemberRow(CPlimoDoc& doc, const std::string& code, int kind, SectorMemberRow& out) {
  StockRecord* s = nullptr;
  BaseInfoRecord* info = nullptr;
  // A row needs both the stock record and its base information; either one missing gives false and
  // leaves out untouched.
  if (!doc.m_stockData.IsOpen() || !doc.m_stockData.FindStock(code.c_str(), s, kind) || !s) return false;
  if (!doc.m_stockData.FindBaseInfo(code.c_str(), kind, info) || !info) return false;
  out.code = zv::FieldString(s->code, sizeof s->code);
  out.name = zv::FieldString(s->name, sizeof s->name);
  out.kind = s->kind;
  out.totalShares = info->fin.totalShares;
  // B-share kinds take bShares as their float; every other kind takes tradable A shares.
  out.floatShares = IsBShareKind(s->kind) ? info->fin.bShares : info->fin.tradableAShares;
  return true;
}

std::string ShareText(float shares) {
  char buf[48];
  // The text is padded to a width of 6 with two decimals: 2935.2 gives "2935.20" and 12.5 gives "
  // 12.50".
  std::snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(shares));
  return buf;
}

// The first pass sums each row's value and counts the rows; the second writes each row's share of
// the sum. For example, with weighting 1, floats of 2810.4 and 1281.0 sum to 4091.4 and give "
// 0.687" and "   0.313".
SectorWeights ComputeSectorWeights(const std::vector<SectorMemberRow>& rows, int weighting) {
  SectorWeights w;
  auto value = [&](const SectorMemberRow& r) -> float {
    switch (weighting) {
      case 0: return r.totalShares;
      case 1: return r.floatShares;
      case 2: return 1.0f;
      // An unknown weighting makes every value 0, so the sum stays 0 and every text comes out
      // empty.
      default: return 0.0f;
    }
  };
  for (const SectorMemberRow& r : rows) {
    w.sum += value(r);
    ++w.count;
  }
  for (const SectorMemberRow& r : rows) {
    // There is still one text per row, so texts stays index-aligned with rows; no rows at all
    // gives no texts.
    if (w.sum == 0.0f) {
      w.texts.emplace_back();
      continue;
    }
    // Equal weights use 1/count directly, so 4 rows each get "   0.250".
    const float f = weighting == 2 ? 1.0f / static_cast<float>(w.count) : value(r) / w.sum;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%8.3f", static_cast<double>(f));
    w.texts.emplace_back(buf);
  }
  return w;
}

namespace {

bool SectorRowListed(const std::vector<SectorMemberRow>& rows, const std::vector<SectorMemberRow>& added,
            const std::string& code, int kind) {
  // A stock counts as listed when both its code and its kind match, whether it sits in the
  // existing rows or among those added earlier in this same pass. A stock chosen twice is
  // therefore added once.
  auto same = [&](const SectorMemberRow& r) { return r.code == code && r.kind == kind; };
  return std::any_of(rows.begin(), rows.end(), same) || std::any_of(added.begin(), added.end(), same);
}

// One stock offered to the member list: index kinds and stocks without total shares are
// refused with their message; unknown stocks are skipped silently.
void OfferSectorMember(CPlimoDoc& doc, const std::vector<SectorMemberRow>& rows, const std::string& code, int kind,
                 SectorAddOutcome& out) {
  // The order of these checks decides the outcome. Duplicates and unknown stocks are dropped
  // silently, index kinds get the index message, and stocks without base information or with total
  // shares of 0 or less get the no-financial-data message.
  if (SectorRowListed(rows, out.added, code, kind)) return;
  StockRecord* s = nullptr;
  if (!doc.m_stockData.IsOpen() || !doc.m_stockData.FindStock(code.c_str(), s, kind) || !s) return;
  if (IsIndexKind(kind)) {
    out.messages.emplace_back("指数类将不能增加到板块中!");
    return;
  }
  SectorMemberRow row;
  if (MakeSectorMemberRow(doc, code, kind, row) && row.totalShares > 0) {
    out.added.push_back(row);
    return;
  }
  // StockKindLabel returns GBK, so it is converted back before it joins the UTF-8 message.
  out.messages.push_back(zv::GbkToUtf8(StockKindLabel(kind, code)) + " 暂时没有财务数据，无法添加到板块！");
}

}  // namespace

SectorAddOutcome AddChosenMembers(CPlimoDoc& doc, const std::vector<SectorMemberRow>& rows,
                                  const std::vector<ChosenStockEntry>& entries) {
  SectorAddOutcome out;
  for (const ChosenStockEntry& e : entries) {
    // A negative rangeCode carries the stock's kind as its bitwise complement: -5 gives kind 4.
    if (e.rangeCode >= 0) continue;  // markets, watch lists, sectors: not single stocks
    OfferSectorMember(doc, rows, zv::FieldString(e.text, sizeof e.text), ~e.rangeCode, out);
  }
  return out;
}

SectorAddOutcome AddTypedMember(CPlimoDoc& doc, const std::vector<SectorMemberRow>& rows, const std::string& code,
                                int kind) {
  SectorAddOutcome out;
  // Only 6- or 4-character codes are considered; any other length returns an empty outcome with no
  // message.
  if (code.size() != 6 && code.size() != 4) return out;
  // A code listed already under any kind ends the step.
  if (std::any_of(rows.begin(), rows.end(), [&](const SectorMemberRow& r) { return r.code == code; })) return out;
  OfferSectorMember(doc, rows, code, kind, out);
  return out;
}

ListNameCheck CheckListName(const std::string& utf8, std::string& out) {
  // out is always set, even when the name is refused. It is cut to at most kMaxListNameBytes of
  // GBK without splitting a character, and only then checked.
  const std::string gbk = zv::Utf8ToGbk(utf8);
  out = gbk.substr(0, zv::GbkPrefixLength(gbk, kMaxListNameBytes));
  if (out.empty()) return ListNameCheck::Empty;
  return zv::IsSafeFileName(out) ? ListNameCheck::Ok : ListNameCheck::Unsafe;
}

const char* ListNameMessage(ListNameCheck check) {
  // Ok has no message of its own and falls through to the empty text.
  switch (check) {
    case ListNameCheck::Empty: return "你输入的自选股分类名称不能为空，请重新输入一个！";
    case ListNameCheck::Unsafe: return "名称不能含有路径分隔符、\":\"、控制字符，也不能是\".\"或\"..\"，请重新输入一个！";
    case ListNameCheck::Ok: break;
  }
  return "";
}

const std::vector<int>& CodeTableKinds(int tab) {
  // The vectors are static, so the returned references stay valid. Tabs other than 0 and 1 get the
  // empty list, and CodeTableRows then returns no rows.
  static const std::vector<int> sh = {0, 1, 2, 6, 8}, sz = {3, 4, 5, 7, 9}, none;
  return tab == 0 ? sh : tab == 1 ? sz : none;
}

int CodeTableMarket(int tab) { return tab == 0 ? MARKET_SH : tab == 1 ? MARKET_SZ : -1; }

std::vector<CodeTableRow> CodeTableRows(CPlimoDoc& doc, int tab) {
  std::vector<CodeTableRow> rows;
  if (!doc.m_stockData.IsOpen()) return rows;
  // Rows come kind by kind in the list's order, and within a kind by index; an index whose lookup
  // fails is skipped.
  for (int kind : CodeTableKinds(tab)) {
    const int n = doc.m_stockData.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* s = nullptr;
      if (!doc.m_stockData.GetStockByIndex(kind, i, s) || !s) continue;
      rows.push_back({zv::FieldString(s->code, sizeof s->code), zv::FieldString(s->name, sizeof s->name),
                      zv::FieldString(s->pinyin, sizeof s->pinyin)});
    }
  }
  return rows;
}

namespace {
int CodeTableTabKind(int tab, const std::string& code) {
  const int market = CodeTableMarket(tab);
  if (market < 0) return -1;
  // The kind comes from the tab's market and the code itself; only results from 0 to 12 are
  // accepted.
  const int kind = GetStockKind(static_cast<uint16_t>(market), code);
  return kind >= 0 && kind <= 12 ? kind : -1;
}
}  // namespace

CodeTableResult CodeTableAdd(CPlimoDoc& doc, int tab, const std::string& code, const std::string& name,
                             const std::string& pinyin) {
  const int kind = CodeTableTabKind(tab, code);
  // BadKind returns before the wizard or the table is touched; past this point the result depends
  // only on the stock table's call.
  if (kind < 0) return CodeTableResult::BadKind;
  doc.AddKeyWizardItem(code, kind, name, pinyin);
  return doc.m_stockData.AddOrRenameStock(code.c_str(), name.c_str(), pinyin.c_str(), kind) ? CodeTableResult::Done
                                                                                              : CodeTableResult::Failed;
}

CodeTableResult CodeTableModify(CPlimoDoc& doc, int tab, const std::string& code, const std::string& name,
                                const std::string& pinyin) {
  const int kind = CodeTableTabKind(tab, code);
  if (kind < 0) return CodeTableResult::BadKind;
  doc.ModifyKeyWizardItem(code, kind, name, pinyin);
  return doc.m_stockData.RenameStock(code.c_str(), name.c_str(), pinyin.c_str(), kind) ? CodeTableResult::Done
                                                                                       : CodeTableResult::Failed;
}

CodeTableResult CodeTableDelete(CPlimoDoc& doc, int tab, const std::string& code, const std::string& name,
                                const std::string& pinyin, const std::function<bool(const std::string&)>& isShown) {
  // The two main index symbols are refused before the in-use and kind checks run, so they come
  // back as Protected whatever tab they are asked from.
  if (code == doc.IndexSymbol(0) || code == doc.IndexSymbol(1)) return CodeTableResult::Protected;
  if (isShown && isShown(code)) return CodeTableResult::InUse;
  const int kind = CodeTableTabKind(tab, code);
  if (kind < 0) return CodeTableResult::BadKind;
  StockRecord* s = nullptr;
  // A code the table no longer holds fails before the wizard loses anything.
  if (!doc.m_stockData.FindStock(code.c_str(), s, kind)) return CodeTableResult::Failed;
  doc.RemoveKeyWizardItem(code, kind, name, pinyin);
  return doc.m_stockData.DeleteStock(code.c_str(), kind) ? CodeTableResult::Done : CodeTableResult::Failed;
}

bool BelongingSectors(CPlimoDoc& doc, const std::string& code, int kind, std::string& stockName,
                      std::vector<BelongRow>& rows) {
  rows.clear();
  StockRecord* s = nullptr;
  // rows is already cleared, so a stock the table lacks returns false with no rows and stockName
  // unchanged.
  if (!doc.m_stockData.IsOpen() || !doc.m_stockData.FindStock(code.c_str(), s, kind) || !s) return false;
  stockName = zv::FieldString(s->name, sizeof s->name);
  char key[32];
  // The store's key is the kind as two digits followed by the code: kind 1 and "600000" give
  // "01600000".
  std::snprintf(key, sizeof key, "%02d%s", kind, code.c_str());
  std::vector<StockListItem> items;
  doc.m_blockStore.GetBlocksOfStock(items, key);
  // Each returned item is read as a sector row: its code field becomes the sector name and its
  // kind field the stock count.
  for (const StockListItem& it : items) rows.push_back({zv::FieldString(it.code, sizeof it.code), it.kind});
  return true;
}

bool ParseInterval(const std::string& text, int& minutes) {
  // Only spaces are trimmed, from both ends; any other character inside the text fails the digit
  // check.
  size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  // At most three digits are allowed, and the range check below then rejects values such as "100".
  // For example, " 05 " parses to 5, while "0", "" and "1 5" fail.
  if (i == end || end - i > 3) return false;
  int v = 0;
  for (size_t k = i; k < end; ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    v = v * 10 + (text[k] - '0');
  }
  if (v < 1 || v > 60) return false;
  // minutes changes only on success.
  minutes = v;
  return true;
}
