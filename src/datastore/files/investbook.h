#pragma once
// The personal investment book without a window: fee rates ("cfg\rate.dat"), the account list,
// one account file per account under "Data/Account/", and what the book's tabs show (trades
// adjusted for later ex-rights events, positions, cash). The dialogs and zorvan-tool's
// `account` command drive these classes alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "platform/notice.h"

class IPeriodContext;

#pragma pack(push, 1)

// One class of fee rates: proportional rates are fractions of the amount, minimums in yuan.
struct FeeRateClass {
  double stampTax;
  double commission;
  double minCommission;
  double transferFee;
  double minTransferFee;
};
static_assert(sizeof(FeeRateClass) == 40);

enum FeeClassIndex { FEE_A_SHARE = 0, FEE_B_SHARE = 1, FEE_BOND = 2, FEE_FUND = 3, FEE_INVEST_FUND = 4 };

struct FeeRateBlock {
  FeeRateClass classes[5];  // FeeClassIndex order
};
static_assert(sizeof(FeeRateBlock) == 200);

// One account of the account list; the password field holds a salted hash (never the text).
struct AccountListEntry {
  char name[16];
  unsigned char password[16];
  uint8_t remember;
  uint8_t padding[3];
  int32_t createDate;  // yyyymmdd, local
};
static_assert(sizeof(AccountListEntry) == 40);

struct AccountFileHeader {
  uint8_t reserved1[16];
  unsigned char password[16];
  int32_t recordCount;
  uint8_t reserved2[12];
};
static_assert(sizeof(AccountFileHeader) == 48);

enum TradeEntryKind { ENTRY_TRADE = 0, ENTRY_CASH = 1 };

// One trade or cash movement. A cash movement keeps its amount in bytes 16..23 (Amount()).
struct TradeRecord {
  int32_t entryKind;
  uint8_t unused[4];
  int32_t time;
  int32_t direction;  // 1 buy or deposit, -1 sell or withdrawal
  char code[8];
  int32_t stockKind;
  char name[12];
  double price;
  double shares;
  double fee;

  double Amount() const;
  void SetAmount(double amount);
};
static_assert(sizeof(TradeRecord) == 64);
static_assert(offsetof(TradeRecord, stockKind) == 24 && offsetof(TradeRecord, price) == 40);

#pragma pack(pop)

// Both exchanges' rates as "cfg\rate.dat" holds them: Shanghai, then Shenzhen.
struct FeeRates {
  FeeRateBlock blocks[2];
};
static_assert(sizeof(FeeRates) == 400);

FeeRates DefaultFeeRates();
// Reads "cfg\rate.dat" (or path); false (rates unchanged) when missing or not 400 bytes long.
bool ReadFeeRates(FeeRates& rates, const std::string& path);
bool WriteFeeRates(const FeeRates& rates, const std::string& path);
std::string FeeRatePath();
// Creates the file from the defaults when it is missing; then reads it. Missing and
// unwritable: the defaults.
FeeRates LoadOrCreateFeeRates(const std::string& path);

// The class the rates use for a stock of this kind and code; nullptr for kinds without one.
const FeeRateClass* FeeClassFor(const FeeRates& rates, int kind, const std::string& code);
// stampTax + max(commission, minimum) + max(transfer fee, minimum) of an amount.
double ClassFee(const FeeRateClass& c, double amount);
// The entry dialog's fee: the class fee when the stock is known and has a class, 0.0075 of the
// amount for a known stock of a kind above 9, else 0.
double EntryFee(const FeeRates& rates, bool known, int kind, const std::string& code, double amount);
// The three proportional rates of the stock's class added up; 0 without a class.
double GetFeeRateSum(const FeeRates& rates, int kind, const std::string& code);
// The back-test's total rate: the class sum; 0 for an unknown stock and kinds 0 and 3;
// 0.0075 for kinds above 7.
double BackTestFeeRate(const FeeRates& rates, bool known, int kind, const std::string& code);

// What the book needs of the market: the stock table and the ex-rights lists.
struct InvestStockInfo {
  std::string name;  // GBK
  double lastPrice = 0;
  int kind = 0;
};
class IInvestMarket {
 public:
  virtual ~IInvestMarket() = default;
  virtual bool FindStock(const std::string& code, int kind, InvestStockInfo& out) const = 0;
  // Adjusts day bars of the stock in place for its ex-rights events; the default adjusts nothing.
  virtual void AdjustForChuquan(const std::string& /*code*/, int /*kind*/, KlineRecord* /*bars*/, int /*count*/) const {}
  // The kind of a code typed without the keyboard wizard: the first kind holding it, A shares
  // before B shares, funds and bonds, indices last; -1 when none does.
  int KindOfTypedCode(const std::string& code) const;
};
// The market of a document's periods (its stock table and ex-rights items in the terminal).
class CPeriodsInvestMarket final : public IInvestMarket {
 public:
  explicit CPeriodsInvestMarket(IPeriodContext& periods) : m_periods(periods) {}
  bool FindStock(const std::string& code, int kind, InvestStockInfo& out) const override;
  void AdjustForChuquan(const std::string& code, int kind, KlineRecord* bars, int count) const override;

 private:
  IPeriodContext& m_periods;
};

// Account names become file names: 1..15 bytes, a safe file-name component, none of the
// characters a file name may not hold, no leading or trailing blank or dot.
bool IsValidAccountName(const std::string& name);
// "Data/Account/" + name + ".acc" under the data root.
std::string AccountFilePath(const std::string& name);
std::string AccountListPath();
// Passwords compare ignoring the case of Latin letters: the hash is of the lower-cased text.
bool MakeAccountPassword(const std::string& password, unsigned char (&field)[16]);
bool CheckAccountPassword(const std::string& password, const unsigned char (&field)[16]);

constexpr int MAX_ACCOUNTS = 102;
constexpr int MAX_BOOK_RECORDS = 499;

enum class AccountResult {
  Ok,
  BadName,         // not a valid account name
  Exists,          // the name is taken (ignoring case)
  Full,            // MAX_ACCOUNTS reached
  NoSuchAccount,
  WrongPassword,
  FileError,       // the account file or the list could not be written
  HashError,       // no random bytes or memory for the password hash
};

// The account list ("cfg/Account.dat": the entries back to back, passwords as hashes).
class CAccountList {
 public:
  void Load(const std::string& path = AccountListPath());
  bool Save(const std::string& path = AccountListPath()) const;
  const std::vector<AccountListEntry>& Entries() const { return m_accounts; }
  int Find(const std::string& name) const;  // ignoring case; -1 when none
  // Creates the account's file (header only) and appends the entry; the list is then saved.
  AccountResult Add(const std::string& name, const std::string& password);
  // New password for the entry (remember 0, today's date); the account file is not touched.
  AccountResult ChangePassword(int index, const std::string& oldPassword, const std::string& newPassword);
  // Deletes the account's file and the entry (a file already gone is no error).
  AccountResult Remove(int index);
  bool CheckLogin(int index, const std::string& password) const;
  void SetRemember(int index, bool remember);
  std::string Name(int index) const;
  // What Load left out (entries whose names are no file names), for the caller to show.
  zv::Notices TakeNotices() { return m_notices.Take(); }

 private:
  std::vector<AccountListEntry> m_accounts;
  zv::Notices m_notices;
  std::string m_path = AccountListPath();
};

// One position of the position tab.
struct InvestPosition {
  std::string code;
  int kind = 0;
  std::string name;   // GBK, of the first trade
  double lastPrice = 0;
  double cost = 0;    // amounts and fees paid less amounts received
  double shares = 0;
  double costPrice = 0;
  double breakEven = 0;
  double marketValue = 0;
  double floating = 0;
};

// One row of the trade tab, adjusted for the ex-rights events after the trade.
struct InvestTradeRow {
  int recordIndex = 0;
  double adjustedPrice = 0;
  double adjustedShares = 0;
};

// One account's book in memory: the header as read and the records in file order.
class CInvestBook {
 public:
  enum class LoadResult { Ok, Missing, Damaged };
  // Missing: an empty book. Damaged (shorter than its count says, or a negative count): the
  // whole records present are taken and the count corrected.
  LoadResult Load(const std::string& path);
  // Rewrites the file whole through a temporary: the header with the password hash of the
  // password typed at login, then every record.
  bool Save(const std::string& path, const std::string& password) const;

  std::vector<TradeRecord>& Records() { return m_records; }
  const std::vector<TradeRecord>& Records() const { return m_records; }
  const AccountFileHeader& Header() const { return m_header; }

  // Index in Records() of the n-th (from 1) record of the kind; -1 when there is none.
  int NthOfKind(int entryKind, int n) const;
  // False (nothing added) for a trade without code or a cash movement of amount 0.
  bool Add(const TradeRecord& r);
  bool RemoveNthOfKind(int entryKind, int n);

  std::vector<InvestTradeRow> TradeRows(const IInvestMarket& market) const;
  std::vector<InvestPosition> Positions(const IInvestMarket& market, const FeeRates& rates) const;
  // Deposits less withdrawals, less what buys cost, plus what sells bring (after fees).
  double Cash() const;

 private:
  AccountFileHeader m_header{};
  std::vector<TradeRecord> m_records;
};

TradeRecord MakeTradeRecord(int32_t time, int direction, const std::string& code, int kind, const std::string& name,
                            double price, double shares, double fee);
TradeRecord MakeCashRecord(int32_t time, int direction, double amount);
// "%d-%d-%d" of the local date.
std::string InvestDateText(int32_t time);

// The stock table read from "cfg\stockdat.dat" without opening the store (tools; the terminal
// may have it open). No ex-rights adjustment.
class CStockFileMarket final : public IInvestMarket {
 public:
  bool Load(const std::string& path);
  bool FindStock(const std::string& code, int kind, InvestStockInfo& out) const override;
  // The first kind of the market ("SH" or "SZ") whose table holds the code; -1 when none.
  int KindOf(const std::string& market, const std::string& code) const;

 private:
  std::vector<std::pair<std::pair<std::string, int>, InvestStockInfo>> m_stocks;  // sorted
};
