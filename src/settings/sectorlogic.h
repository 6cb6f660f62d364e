#pragma once
// The sector, watch-list and code-table dialogs' rules without a window: member rows and their
// weights, which chosen or typed stocks may join a sector, list names, the code table's rows
// and its three changes. Texts are GBK unless a name says UTF-8.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPlimoDoc;
struct ChosenStockEntry;
struct StockRecord;

// The kind texts of messages ("上证A股 600000"), one per StockKind 0..12, UTF-8.
extern const char* const g_stockKindNames[13];
std::string StockKindLabel(int kind, const std::string& code);  // GBK

// ---- sector members
struct SectorMemberRow {
  std::string code;
  std::string name;  // GBK
  int kind = 0;
  float totalShares = 0;
  float floatShares = 0;  // B-share float shares for kinds 2 and 5
};

// The member row of a stock of the table with base information; false without either.
bool MakeSectorMemberRow(CPlimoDoc& doc, const std::string& code, int kind, SectorMemberRow& out);

// Weighting 0 total shares, 1 float shares, 2 equal weights: each row's value over the sum,
// "%8.3f" (a fraction of 1); every text is empty while the sum is 0.
struct SectorWeights {
  float sum = 0;
  int count = 0;
  std::vector<std::string> texts;
};
SectorWeights ComputeSectorWeights(const std::vector<SectorMemberRow>& rows, int weighting);
std::string ShareText(float shares);  // "%6.2f"

// What a chooser hand-over or a typed code adds to the member rows: the rows added (in order)
// and the messages the user is shown, one per refused entry (UTF-8).
struct SectorAddOutcome {
  std::vector<SectorMemberRow> added;
  std::vector<std::string> messages;
};
SectorAddOutcome AddChosenMembers(CPlimoDoc& doc, const std::vector<SectorMemberRow>& rows,
                                  const std::vector<ChosenStockEntry>& entries);
// A stock typed through the keyboard wizard: the same checks as a chosen one.
SectorAddOutcome AddTypedMember(CPlimoDoc& doc, const std::vector<SectorMemberRow>& rows, const std::string& code,
                                int kind);

// ---- names
// The longest name a sector or watch-list category keeps, in bytes: what a file name takes.
constexpr size_t kMaxListNameBytes = 255;
enum class ListNameCheck { Ok, Empty, Unsafe };
// Cuts a typed name (UTF-8) to kMaxListNameBytes of GBK at a character boundary and checks it
// like a file name; out is the GBK name that would be stored.
ListNameCheck CheckListName(const std::string& utf8, std::string& out);
// The message of a refused category name (UTF-8).
const char* ListNameMessage(ListNameCheck check);

// ---- code table
// The kinds an exchange tab lists: tab 0 Shanghai 0, 1, 2, 6, 8; tab 1 Shenzhen 3, 4, 5, 7, 9.
const std::vector<int>& CodeTableKinds(int tab);
struct CodeTableRow {
  std::string code, name, pinyin;  // GBK
};
std::vector<CodeTableRow> CodeTableRows(CPlimoDoc& doc, int tab);
// tab 0 MARKET_SH, 1 MARKET_SZ, else -1.
int CodeTableMarket(int tab);

enum class CodeTableResult { Done, Failed, BadKind, Protected, InUse };
// Adds a stock of the tab's exchange to the keyboard wizard and the stock table. A code whose
// kind is unknown reaches neither (BadKind).
CodeTableResult CodeTableAdd(CPlimoDoc& doc, int tab, const std::string& code, const std::string& name,
                             const std::string& pinyin);
CodeTableResult CodeTableModify(CPlimoDoc& doc, int tab, const std::string& code, const std::string& name,
                                const std::string& pinyin);
// The exchanges' main indexes are Protected; a stock an open chart shows (isShown) is InUse.
CodeTableResult CodeTableDelete(CPlimoDoc& doc, int tab, const std::string& code, const std::string& name,
                                const std::string& pinyin, const std::function<bool(const std::string&)>& isShown);

// ---- belonging sectors
struct BelongRow {
  std::string name;  // GBK
  int count = 0;
};
// The sectors that hold a stock, in the store's order; false when the table lacks the stock.
bool BelongingSectors(CPlimoDoc& doc, const std::string& code, int kind, std::string& stockName,
                      std::vector<BelongRow>& rows);

// ---- the interval dialog
// A typed interval: an integer 1..60.
bool ParseInterval(const std::string& text, int& minutes);
