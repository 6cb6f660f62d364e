/*
 * Keeps the investment book. Fee rates live in a fixed-size binary file. An account list holds
 * names and hashed passwords, and each account has a book file made of a header and then trade and
 * cash records. Password fields are stored bit-inverted on disk and plain in memory, so Load
 * inverts after reading and Save inverts a copy before writing. Positions, cash and fees are
 * worked out from the records each time they are asked for, with stock data coming through
 * IInvestMarket: either the document's periods (CPeriodsInvestMarket) or a stock file
 * (CStockFileMarket). CAccountList::Load sets the path that Add, ChangePassword and Remove later
 * save to, so it must run first.
 */
#include "datastore/files/investbook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/periodcontext.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/passwordhash.h"
#include "platform/paths.h"
#include "platform/privatefile.h"

// A cash record keeps its amount in the bytes of the code field. This read means something only
// for records whose amount was set through SetAmount.
double TradeRecord::Amount() const {
  double v;
  std::memcpy(&v, code, sizeof v);
  return v;
}

// Clears every trade field first, so a cash record carries no leftover price, shares or fee into
// Cash or Positions.
void TradeRecord::SetAmount(double amount) {
  std::memset(code, 0, sizeof code);
  stockKind = 0;
  std::memset(name, 0, sizeof name);
  price = shares = fee = 0;
  static_assert(sizeof code == sizeof amount);
  std::memcpy(code, &amount, sizeof amount);
}

// ---------------------------------------------------------------------------------------
// Fee rates

FeeRates DefaultFeeRates() {
  // FeeClassFor takes blocks[0] for the Shanghai kinds and blocks[1] for the Shenzhen kinds.
  FeeRates r{};
  r.blocks[0].classes[FEE_A_SHARE] = {0.004, 0.0035, 10, 0.001, 1};
  r.blocks[0].classes[FEE_B_SHARE] = {0.003, 0.006, 20, 0.001, 1};
  r.blocks[0].classes[FEE_BOND] = {0, 0.002, 5, 0, 0};
  r.blocks[0].classes[FEE_FUND] = {0, 0.0035, 5, 0.001, 1};
  r.blocks[0].classes[FEE_INVEST_FUND] = {0, 0.0025, 5, 0, 0};
  r.blocks[1].classes[FEE_A_SHARE] = {0.004, 0.0035, 5, 0, 0};
  r.blocks[1].classes[FEE_B_SHARE] = {0.003, 0.0043, 0, 0.005, 0};
  r.blocks[1].classes[FEE_BOND] = {0, 0.002, 5, 0, 0};
  r.blocks[1].classes[FEE_FUND] = {0, 0.003, 5, 0, 0};
  r.blocks[1].classes[FEE_INVEST_FUND] = {0, 0.0025, 5, 0, 0};
  return r;
}

std::string FeeRatePath() { return zv::StorePath("cfg\\rate.dat"); }

bool ReadFeeRates(FeeRates& rates, const std::string& path) {
  std::string data;
  // The file must be exactly sizeof(FeeRates) bytes. Otherwise the call returns false and leaves
  // rates as they were.
  if (!zv::ReadWholeFile(path, data) || data.size() != sizeof(FeeRates)) return false;
  std::memcpy(&rates, data.data(), sizeof rates);
  return true;
}

bool WriteFeeRates(const FeeRates& rates, const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
  return zv::WriteFileAtomic(path, &rates, sizeof rates);
}

// A missing file is first written with the defaults. If the read still fails, the caller gets the
// defaults.
FeeRates LoadOrCreateFeeRates(const std::string& path) {
  FeeRates rates = DefaultFeeRates();
  if (!zv::FileExists(path)) WriteFeeRates(rates, path);
  ReadFeeRates(rates, path);
  return rates;
}

// A Shanghai A code starting with '5' is charged at the fund class. Kinds with no case here give
// nullptr, which the callers handle on their own.
const FeeRateClass* FeeClassFor(const FeeRates& rates, int kind, const std::string& code) {
  const FeeRateBlock& sh = rates.blocks[0];
  const FeeRateBlock& sz = rates.blocks[1];
  switch (kind) {
    case KIND_SH_A: return &sh.classes[!code.empty() && code[0] == '5' ? FEE_FUND : FEE_A_SHARE];
    case KIND_SH_B: return &sh.classes[FEE_B_SHARE];
    case KIND_SZ_A: return &sz.classes[FEE_A_SHARE];
    case KIND_SZ_B: return &sz.classes[FEE_B_SHARE];
    case KIND_SH_BOND: return &sh.classes[FEE_BOND];
    case KIND_SZ_BOND: return &sz.classes[FEE_BOND];
    default: return nullptr;
  }
}

// Each minimum is applied on its own part. E.g. a commission rate of 0.003 on an amount of 1000
// gives 3, and with a minimum of 5 the charge is 5.
double ClassFee(const FeeRateClass& c, double amount) {
  return amount * c.stampTax + std::max(amount * c.commission, c.minCommission) +
         std::max(amount * c.transferFee, c.minTransferFee);
}

// An unknown stock costs nothing. A known kind with no fee class pays 0.75% of the amount when the
// kind is above 9, and nothing otherwise.
double EntryFee(const FeeRates& rates, bool known, int kind, const std::string& code, double amount) {
  if (!known) return 0;
  if (const FeeRateClass* c = FeeClassFor(rates, kind, code)) return ClassFee(*c, amount);
  return kind > 9 ? 0.0075 * amount : 0;
}

double GetFeeRateSum(const FeeRates& rates, int kind, const std::string& code) {
  const FeeRateClass* c = FeeClassFor(rates, kind, code);
  return c ? c->stampTax + c->commission + c->transferFee : 0;
}

double BackTestFeeRate(const FeeRates& rates, bool known, int kind, const std::string& code) {
  if (!known) return 0;
  if (FeeClassFor(rates, kind, code)) return GetFeeRateSum(rates, kind, code);
  // The flat 0.0075 rate here applies to kinds above 7, not above 9 as in EntryFee.
  return kind > 7 ? 0.0075 : 0;
}

// ---------------------------------------------------------------------------------------
// The market through the document's periods

bool CPeriodsInvestMarket::FindStock(const std::string& code, int kind, InvestStockInfo& out) const {
  StockRecord* s = m_periods.FindStock(code, kind);
  if (!s) return false;
  out.name = zv::FieldString(s->name, sizeof s->name);
  out.lastPrice = s->price;
  out.kind = kind;
  return true;
}

void CPeriodsInvestMarket::AdjustForChuquan(const std::string& code, int kind, KlineRecord* bars, int count) const {
  ChuquanList list;
  CVekKlineTransferKline::CollectChuquan(m_periods, code, kind, list);
  CVekKlineTransferKline::AdjustForChuquan(m_periods, bars, count, PERIOD_DAY, list);
}

namespace {

std::string LowerLatin(std::string text) {
  zv::GbkAsciiLower(text);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Accounts

bool IsValidAccountName(const std::string& name) {
  // A name is limited to 1 to 15 bytes, must pass the file-name check, and may not start or end
  // with a blank or a dot, since it becomes the book's file name.
  if (name.empty() || name.size() > 15 || !zv::IsSafeFileName(name)) return false;
  if (name.front() == ' ' || name.back() == ' ' || name.front() == '.' || name.back() == '.') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The trail byte of a GBK character is skipped, so it is never read as one of the ASCII
    // characters refused below.
    if (zv::IsGbkLead(c)) {
      if (i + 1 >= name.size()) return false;  // a lead byte without its trail byte
      ++i;
      continue;
    }
    if (std::strchr("*?\"<>|", c)) return false;
  }
  return true;
}

std::string AccountFilePath(const std::string& name) { return zv::StorePath("Data/Account/") + name + ".acc"; }

std::string AccountListPath() { return zv::StorePath("cfg\\Account.dat"); }

bool MakeAccountPassword(const std::string& password, unsigned char (&field)[16]) {
  return zv::MakePasswordField(LowerLatin(password), field);
}

bool CheckAccountPassword(const std::string& password, const unsigned char (&field)[16]) {
  return zv::CheckPasswordField(LowerLatin(password), field);
}

namespace {
// A refused name as the message can show it: whole GBK characters and printable ASCII stay, any
// other byte (a control byte, half a character) becomes \xHH, so it cannot garble the text after it.
std::string EscapedName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A pair is kept whole only when its trail byte lies in 0x40..0xFE and is not 0x7F. Otherwise
    // the lead byte is escaped on its own.
    if (zv::IsGbkLead(c) && i + 1 < name.size()) {
      const auto t = static_cast<unsigned char>(name[i + 1]);
      if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
        out.append(name, i, 2);
        ++i;
        continue;
      }
    }
    // The backslash is escaped too, so a literal "\x" in a name cannot be confused with an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
}  // namespace

void CAccountList::Load(const std::string& path) {
  m_path = path;
  m_accounts.clear();
  std::string data;
  if (!zv::ReadWholeFile(path, data)) return;
  // At most MAX_ACCOUNTS entries are read, and a partial entry at the end of the file is ignored.
  const size_t n = std::min<size_t>(data.size() / sizeof(AccountListEntry), MAX_ACCOUNTS);
  for (size_t i = 0; i < n; ++i) {
    AccountListEntry e;
    std::memcpy(&e, data.data() + i * sizeof e, sizeof e);
    // Forces a terminator, so a full 16-byte name cannot run past its field.
    e.name[sizeof e.name - 1] = 0;
    // Each name becomes a book's file name: an entry written from outside gets the check that
    // adding an account makes, and is left out when it fails.
    const std::string name = zv::FieldString(e.name, sizeof e.name);
    if (!IsValidAccountName(name)) {
      m_notices.Add(zv::PI_WARNING, zv::Utf8ToGbk("帐户列表中的帐户名“") + EscapedName(name) +
                                        zv::Utf8ToGbk("”不能作为文件名，已略过."));
      zv::WriteLog("cfg/Account.dat: an entry with a name that is no file name skipped");
      continue;
    }
    // Undoes the on-disk inversion, so in memory the field is the plain hash that
    // CheckAccountPassword expects.
    for (auto& b : e.password) b = static_cast<unsigned char>(~b);
    m_accounts.push_back(e);
  }
}

bool CAccountList::Save(const std::string& path) const {
  std::vector<AccountListEntry> out = m_accounts;
  for (auto& e : out)
    for (auto& b : e.password) b = static_cast<unsigned char>(~b);
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) zv::MakeDirs(path.substr(0, slash));
  // Inverts a copy and writes through a private atomic write, so m_accounts keeps its plain
  // fields.
  return zv::WriteFileAtomicPrivate(path, out.data(), out.size() * sizeof(AccountListEntry));
}

int CAccountList::Find(const std::string& name) const {
  // Names are compared with ASCII letters lowered, so "Abc" and "abc" count as the same account;
  // GBK characters must match exactly.
  const std::string key = LowerLatin(name);
  for (size_t i = 0; i < m_accounts.size(); ++i)
    if (LowerLatin(Name(static_cast<int>(i))) == key) return static_cast<int>(i);
  return -1;
}

std::string CAccountList::Name(int index) const {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return {};
  return zv::FieldString(m_accounts[static_cast<size_t>(index)].name, 16);
}

// Checks come first: name, uniqueness, room, then the hash. The book file is written before the
// list is saved. If saving the list fails, the entry is dropped and the new book file removed, so
// neither is left behind without the other.
AccountResult CAccountList::Add(const std::string& name, const std::string& password) {
  if (!IsValidAccountName(name)) return AccountResult::BadName;
  if (Find(name) >= 0) return AccountResult::Exists;
  if (static_cast<int>(m_accounts.size()) >= MAX_ACCOUNTS) return AccountResult::Full;
  AccountListEntry e{};
  zv::CopyGbkField(e.name, sizeof e.name, name);
  if (!MakeAccountPassword(password, e.password)) return AccountResult::HashError;
  e.createDate = TodayYmd();
  AccountFileHeader h{};
  std::memcpy(h.password, e.password, sizeof h.password);
  for (auto& b : h.password) b = static_cast<unsigned char>(~b);
  const std::string file = AccountFilePath(name);
  zv::MakeDirs(zv::StorePath("Data/Account/"));
  if (!zv::WriteFileAtomicPrivate(file, &h, sizeof h)) return AccountResult::FileError;
  m_accounts.push_back(e);
  if (!Save(m_path)) {
    m_accounts.pop_back();
    std::remove(file.c_str());
    return AccountResult::FileError;
  }
  return AccountResult::Ok;
}

// The new hash is built in a copy, so a hash failure leaves the entry as it was. A successful
// change clears remember and resets createDate. If the save fails, the old entry is put back.
AccountResult CAccountList::ChangePassword(int index, const std::string& oldPassword, const std::string& newPassword) {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return AccountResult::NoSuchAccount;
  AccountListEntry& e = m_accounts[static_cast<size_t>(index)];
  if (!CheckAccountPassword(oldPassword, e.password)) return AccountResult::WrongPassword;
  AccountListEntry changed = e;
  if (!MakeAccountPassword(newPassword, changed.password)) return AccountResult::HashError;
  changed.remember = 0;
  changed.createDate = TodayYmd();
  const AccountListEntry before = e;
  e = changed;
  if (!Save(m_path)) {
    e = before;
    return AccountResult::FileError;
  }
  return AccountResult::Ok;
}

AccountResult CAccountList::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return AccountResult::NoSuchAccount;
  const std::string file = AccountFilePath(Name(index));
  // The book file is deleted only for a name that passes the check, so a bad name never becomes a
  // path.
  if (IsValidAccountName(Name(index))) std::remove(file.c_str());
  m_accounts.erase(m_accounts.begin() + index);
  return Save(m_path) ? AccountResult::Ok : AccountResult::FileError;
}

bool CAccountList::CheckLogin(int index, const std::string& password) const {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return false;
  return CheckAccountPassword(password, m_accounts[static_cast<size_t>(index)].password);
}

void CAccountList::SetRemember(int index, bool remember) {
  if (index >= 0 && index < static_cast<int>(m_accounts.size()))
    m_accounts[static_cast<size_t>(index)].remember = remember ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// The book

CInvestBook::LoadResult CInvestBook::Load(const std::string& path) {
  // State is reset first, so any failed load leaves an empty book.
  m_header = AccountFileHeader{};
  m_records.clear();
  std::string data;
  if (!zv::ReadWholeFile(path, data)) return LoadResult::Missing;
  if (data.size() < sizeof m_header) return LoadResult::Damaged;
  std::memcpy(&m_header, data.data(), sizeof m_header);
  for (auto& b : m_header.password) b = static_cast<unsigned char>(~b);
  // Only whole records are counted, and the number loaded is the smaller of that and the header's
  // count. E.g. 3 whole records under a count of 5 load 3 and report Damaged.
  const size_t present = (data.size() - sizeof m_header) / sizeof(TradeRecord);
  const size_t wanted = m_header.recordCount < 0 ? 0 : static_cast<size_t>(m_header.recordCount);
  const size_t n = std::min(present, wanted);
  m_records.resize(n);
  if (n) std::memcpy(m_records.data(), data.data() + sizeof m_header, n * sizeof(TradeRecord));
  // Amounts multiply by the direction; a file's INT32_MIN would overflow when negated.
  for (TradeRecord& r : m_records) r.direction = r.direction >= 0 ? 1 : -1;
  const bool damaged = m_header.recordCount < 0 || present < wanted;
  // The count is corrected to what was loaded, so a later Save writes a consistent header.
  m_header.recordCount = static_cast<int32_t>(n);
  return damaged ? LoadResult::Damaged : LoadResult::Ok;
}

bool CInvestBook::Save(const std::string& path, const std::string& password) const {
  AccountFileHeader h = m_header;
  // The stored hash is rebuilt from the password given, not taken from the loaded header.
  if (!MakeAccountPassword(password, h.password)) return false;
  for (auto& b : h.password) b = static_cast<unsigned char>(~b);
  h.recordCount = static_cast<int32_t>(m_records.size());
  std::string image(reinterpret_cast<const char*>(&h), sizeof h);
  image.append(reinterpret_cast<const char*>(m_records.data()), m_records.size() * sizeof(TradeRecord));
  return zv::WriteFileAtomicPrivate(path, image.data(), image.size());
}

// n counts from 1 among records of that kind. An n below 1, or beyond the last such record, gives
// -1.
int CInvestBook::NthOfKind(int entryKind, int n) const {
  if (n < 1) return -1;
  int seen = 0;
  for (size_t i = 0; i < m_records.size(); ++i)
    if (m_records[i].entryKind == entryKind && ++seen == n) return static_cast<int>(i);
  return -1;
}

bool CInvestBook::Add(const TradeRecord& r) {
  // A trade without a code, or a cash entry with a zero amount, is refused.
  if (r.entryKind == ENTRY_TRADE && r.code[0] == 0) return false;
  if (r.entryKind == ENTRY_CASH && r.Amount() == 0) return false;
  m_records.push_back(r);
  m_header.recordCount = static_cast<int32_t>(m_records.size());
  return true;
}

bool CInvestBook::RemoveNthOfKind(int entryKind, int n) {
  const int i = NthOfKind(entryKind, n);
  if (i < 0) return false;
  m_records.erase(m_records.begin() + i);
  m_header.recordCount = static_cast<int32_t>(m_records.size());
  return true;
}

std::vector<InvestTradeRow> CInvestBook::TradeRows(const IInvestMarket& market) const {
  std::vector<InvestTradeRow> rows;
  for (size_t i = 0; i < m_records.size(); ++i) {
    const TradeRecord& r = m_records[i];
    if (r.entryKind != ENTRY_TRADE) continue;
    // Five daily bars, all at the trade's time and price, are adjusted for ex-rights; the first
    // bar's close and volume become the row's adjusted price and shares.
    KlineRecord bars[5];
    for (auto& b : bars) {
      b = KlineRecord{};
      b.time = r.time;
      b.open = b.high = b.low = b.close = static_cast<float>(r.price);
      b.volume = static_cast<float>(r.shares);
    }
    market.AdjustForChuquan(zv::FieldString(r.code, sizeof r.code), r.stockKind, bars, 5);
    rows.push_back({static_cast<int>(i), bars[0].close, bars[0].volume});
  }
  return rows;
}

std::vector<InvestPosition> CInvestBook::Positions(const IInvestMarket& market, const FeeRates& rates) const {
  std::vector<InvestPosition> out;
  const size_t n = m_records.size();
  for (size_t i = 0; i < n; ++i) {
    const TradeRecord& first = m_records[i];
    if (first.entryKind != ENTRY_TRADE) continue;
    const std::string code = zv::FieldString(first.code, sizeof first.code);
    // Only the first record of each code and kind starts a position, so later records of the same
    // stock are folded into it and not listed again.
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j)
      seen = m_records[j].entryKind == ENTRY_TRADE && m_records[j].stockKind == first.stockKind &&
             zv::FieldString(m_records[j].code, sizeof m_records[j].code) == code;
    if (seen) continue;
    double cost = 0, shares = 0;
    for (size_t j = i; j < n; ++j) {
      const TradeRecord& r = m_records[j];
      if (r.entryKind != ENTRY_TRADE || r.stockKind != first.stockKind ||
          zv::FieldString(r.code, sizeof r.code) != code)
        continue;
      // A direction of 1 adds to cost and shares and, in Cash, takes the money out. The fee always
      // adds to cost.
      cost += r.price * r.shares * r.direction + r.fee;
      shares += r.direction * r.shares;
    }
    // Closed positions with zero shares are left out, which also keeps the divisions below away
    // from zero.
    if (shares == 0) continue;
    InvestPosition p;
    p.code = code;
    p.kind = first.stockKind;
    p.name = zv::FieldString(first.name, sizeof first.name);
    InvestStockInfo info;
    const bool known = market.FindStock(code, first.stockKind, info);
    p.lastPrice = known ? info.lastPrice : 0;
    p.cost = cost;
    p.shares = shares;
    p.costPrice = cost / shares;
    // The break-even price is what a full sale must fetch to get the cost back after the rate.
    // E.g. cost 10000, 1000 shares and rate 0.005 give 10000 / (0.995 × 1000) ≈ 10.05. An unknown
    // stock uses 0.0075.
    const double rate = known ? GetFeeRateSum(rates, first.stockKind, code) : 0.0075;
    p.breakEven = cost / ((1 - rate) * shares);
    p.marketValue = p.lastPrice * shares;
    p.floating = shares * p.lastPrice - cost;
    out.push_back(std::move(p));
  }
  return out;
}

// A cash record adds direction × amount. A trade subtracts direction × shares × price plus its
// fee. E.g. buying 100 at 10 with a fee of 5 lowers cash by 1005.
double CInvestBook::Cash() const {
  double cash = 0;
  for (const TradeRecord& r : m_records) {
    if (r.entryKind == ENTRY_CASH)
      cash += r.direction * r.Amount();
    else
      cash += -r.direction * r.shares * r.price - r.fee;
  }
  return cash;
}

TradeRecord MakeTradeRecord(int32_t time, int direction, const std::string& code, int kind, const std::string& name,
                            double price, double shares, double fee) {
  TradeRecord r{};
  r.entryKind = ENTRY_TRADE;
  r.time = time;
  r.direction = direction >= 0 ? 1 : -1;
  // The code is limited to the field's 7 bytes.
  zv::CopyGbkField(r.code, 7, code);
  r.stockKind = kind;
  zv::CopyGbkField(r.name, sizeof r.name, name);
  r.price = price;
  r.shares = shares;
  r.fee = fee;
  return r;
}

TradeRecord MakeCashRecord(int32_t time, int direction, double amount) {
  TradeRecord r{};
  r.entryKind = ENTRY_CASH;
  r.time = time;
  r.direction = direction >= 0 ? 1 : -1;
  r.SetAmount(amount);
  return r;
}

std::string InvestDateText(int32_t time) {
  const time_t t = time;
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[32];
  // The month and day are printed without zero padding.
  std::snprintf(buf, sizeof buf, "%d-%d-%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

bool CStockFileMarket::Load(const std::string& path) {
  m_stocks.clear();
  std::string data;
  if (!zv::ReadWholeFile(path, data)) return false;
  StockDatHeader h;
  if (data.size() < sizeof h) return false;
  std::memcpy(&h, data.data(), sizeof h);
  // The magic must match, the count must not be negative, and every record the count claims must
  // fit in the data. Otherwise nothing is loaded.
  if (h.magic != STORE_MAGIC || h.count < 0 ||
      sizeof h + static_cast<size_t>(h.count) * sizeof(StockRecord) > data.size())
    return false;
  for (int32_t i = 0; i < h.count; ++i) {
    StockRecord r;
    std::memcpy(&r, data.data() + sizeof h + static_cast<size_t>(i) * sizeof r, sizeof r);
    // Deleted records, and kinds at or above STOCK_KIND_COUNT, are skipped.
    if (r.deleted || r.kind >= STOCK_KIND_COUNT) continue;
    InvestStockInfo info{zv::FieldString(r.name, sizeof r.name), r.price, r.kind};
    m_stocks.push_back({{zv::FieldString(r.code, sizeof r.code), r.kind}, info});
  }
  // Sorting by (code, kind) is what lets FindStock use a binary search.
  std::sort(m_stocks.begin(), m_stocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

int IInvestMarket::KindOfTypedCode(const std::string& code) const {
  // Kinds are tried in this order and the first match wins, so a code present under several kinds
  // gets the earliest of them here.
  static const int kinds[] = {1, 4, 2, 5, 6, 7, 8, 9, 0, 3, 10};
  InvestStockInfo info;
  for (int k : kinds)
    if (FindStock(code, k, info)) return k;
  return -1;
}

bool CStockFileMarket::FindStock(const std::string& code, int kind, InvestStockInfo& out) const {
  const std::pair<std::string, int> key{code, kind};
  auto it = std::lower_bound(m_stocks.begin(), m_stocks.end(), key,
                             [](const auto& e, const std::pair<std::string, int>& k) { return e.first < k; });
  if (it == m_stocks.end() || it->first != key) return false;
  out = it->second;
  return true;
}

int CStockFileMarket::KindOf(const std::string& market, const std::string& code) const {
  static const int sh[] = {KIND_SH_A, KIND_SH_B, KIND_SH_BOND, KIND_SH_FUND, KIND_SH_INDEX};
  static const int sz[] = {KIND_SZ_A, KIND_SZ_B, KIND_SZ_BOND, KIND_SZ_FUND, KIND_SZ_INDEX, KIND_SZ_INDEX2};
  InvestStockInfo info;
  // Only "SH" and "SZ" in exactly that case are recognised; any other market gives -1.
  if (market == "SH") {
    for (int k : sh)
      if (FindStock(code, k, info)) return k;
  } else if (market == "SZ") {
    for (int k : sz)
      if (FindStock(code, k, info)) return k;
  }
  return -1;
}
