// zorvan-tool account new NAME | trade NAME buy|sell MARKET:CODE SHARES PRICE [--fee F]
// [--date YYYY-MM-DD] | show NAME: the investment book without a window. Passwords come on
// standard input only (one line each), never on the command line.
#include <charconv>
#include <cmath>
#include <ctime>
#include <iostream>
#include <string>

#include "command.h"
#include "datastore/files/investbook.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"

namespace {

// Runs the account command: it creates an account in the account list, appends a buy or sell
// record to an account's investment book, or prints a book's trades, positions and cash as CSV.
// Trade and Show both go through Login, which loads the list, finds the name, reads and checks the
// password from standard input, and returns the password that Trade uses to save the book. Names
// arrive as UTF-8 and are converted to GBK before they reach the list or a file path. Exit code 2
// marks bad usage or arguments, and 1 marks any other failure.
const char* kAccountUsage =
    "account new NAME | account trade NAME buy|sell MARKET:CODE SHARES PRICE [--fee F] [--date YYYY-MM-DD] | "
    "account show NAME   (passwords on standard input)";

// Reads one line. A trailing '\r' is dropped so that a password piped from a CRLF text still
// matches. Returns false at end of input, which callers report as a missing password.
bool ReadPasswordLine(std::string& out) {
  if (!std::getline(std::cin, out)) return false;
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return true;
}

// Accepts only text that from_chars consumes whole and that is finite: "12.5" passes, while
// "12.5x", "", "+5" and "inf" fail.
bool ParseNumber(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

// The "?" after the switch covers a value outside the listed cases.
const char* ResultText(AccountResult r) {
  switch (r) {
    case AccountResult::Ok: return "ok";
    case AccountResult::BadName: return "the account name cannot be a file name";
    case AccountResult::Exists: return "the account exists";
    case AccountResult::Full: return "the account list is full";
    case AccountResult::NoSuchAccount: return "no such account";
    case AccountResult::WrongPassword: return "wrong password";
    case AccountResult::FileError: return "the account file or list could not be written";
    case AccountResult::HashError: return "the password could not be hashed";
  }
  return "?";
}

// The account's index after the password on standard input was checked; -1 after a message.
// Names compare without case: *name becomes the list's own spelling, which names the book.
int Login(CAccountList& list, std::string& name, std::string& password) {
  list.Load();
  for (const zv::Notice& n : list.TakeNotices()) std::cerr << "account: " << zv::GbkToUtf8(n.text) << "\n";
  // The password is read only after the name is found, so an unknown name consumes no input.
  const int index = list.Find(name);
  if (index < 0) {
    std::cerr << "account: no account " << name << "\n";
    return -1;
  }
  if (!ReadPasswordLine(password)) {
    std::cerr << "account: the password is read from standard input\n";
    return -1;
  }
  if (!list.CheckLogin(index, password)) {
    std::cerr << "account: wrong password\n";
    return -1;
  }
  name = list.Name(index);
  return index;
}

// Needs two identical lines on standard input. It returns 2 when fewer than two arrive, and 1 on a
// mismatch, on a password that is too long, or when Add refuses.
int NewAccount(const std::string& name) {
  std::string p1, p2;
  if (!ReadPasswordLine(p1) || !ReadPasswordLine(p2)) {
    std::cerr << "account new: the password is read twice from standard input\n";
    return 2;
  }
  if (p1 != p2) {
    std::cerr << "account new: the two passwords differ\n";
    return 1;
  }
  // size() counts the bytes of the line as read, so a password with non-ASCII characters reaches
  // the limit sooner.
  if (p1.size() > 15) {
    std::cerr << "account new: a password has at most 15 characters\n";
    return 1;
  }
  CAccountList list;
  list.Load();
  for (const zv::Notice& n : list.TakeNotices()) std::cerr << "account new: " << zv::GbkToUtf8(n.text) << "\n";
  const AccountResult r = list.Add(zv::Utf8ToGbk(name), p1);
  if (r != AccountResult::Ok) {
    std::cerr << "account new: " << ResultText(r) << "\n";
    return 1;
  }
  std::cout << "account " << name << " created\n";
  return 0;
}

// Expects Y-M-D with a year of 1990..2037, a month of 1..12 and a day of 1..31. It starts from the
// current local time so that the time of day is kept, and on success replaces only the date. On
// failure, such as for the default "now", it returns the current time with ok false. mktime
// normalises an impossible day, so 2023-04-31 becomes May 1. The 2037 ceiling keeps the seconds
// below 2^31 for the int32_t cast.
int32_t ParseDate(const std::string& text, bool& ok) {
  struct tm t {};
  int y = 0, m = 0, d = 0;
  // b stays npos when there is no first dash, so the && chain stops before any substr receives a
  // bad position.
  const size_t a = text.find('-'), b = a == std::string::npos ? a : text.find('-', a + 1);
  ok = b != std::string::npos && zvtool::ParseWholeOption(text.substr(0, a), 1990, 2037, y) &&
       zvtool::ParseWholeOption(text.substr(a + 1, b - a - 1), 1, 12, m) &&
       zvtool::ParseWholeOption(text.substr(b + 1), 1, 31, d);
  const time_t now = std::time(nullptr);
  localtime_r(&now, &t);
  if (ok) {
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
  }
  // A value of -1 lets mktime decide daylight saving for the chosen date, instead of keeping the
  // current date's setting.
  t.tm_isdst = -1;
  return static_cast<int32_t>(std::mktime(&t));
}

// w has "account" prepended, so w[2] is the name, w[3] the direction, w[4] MARKET:CODE, w[5] the
// shares and w[6] the price, which makes exactly 7 words.
int Trade(const zvtool::Options& opts) {
  const auto& w = opts.words;
  if (w.size() != 7 || (w[3] != "buy" && w[3] != "sell")) return zvtool::Usage(kAccountUsage);
  const std::string& target = w[4];
  const auto colon = target.find(':');
  const std::string market = colon == std::string::npos ? "" : target.substr(0, colon);
  const std::string code = colon == std::string::npos ? "" : target.substr(colon + 1);
  if ((market != "SH" && market != "SZ") || code.empty() || code.size() > 6) {
    std::cerr << "account trade: MARKET:CODE is SH:600000 or SZ:000001\n";
    return 2;
  }
  // A fee of -1 means that none was given, and the fee is then computed from the fee rates further
  // down.
  double shares = 0, price = 0, fee = -1;
  // Shares must be above zero, but a price of 0 is allowed.
  if (!ParseNumber(w[5], shares) || shares <= 0 || shares > 10000000 || !ParseNumber(w[6], price) || price < 0 ||
      price > 1000000) {
    std::cerr << "account trade: SHARES is 0..10000000, PRICE 0..1000000\n";
    return 2;
  }
  if (opts.Has("fee") && (!ParseNumber(opts.Get("fee"), fee) || fee < 0 || fee > 1e10)) {
    std::cerr << "account trade: --fee is a number 0..10000000000\n";
    return 2;
  }
  bool dateOk = true;
  // Without --date, the text "now" fails to parse, so when is the current time; dateOk is then
  // ignored because the option is absent.
  const int32_t when = ParseDate(opts.Get("date", "now"), dateOk);
  if (opts.Has("date") && !dateOk) {
    std::cerr << "account trade: --date is YYYY-MM-DD\n";
    return 2;
  }
  CAccountList list;
  std::string password;
  std::string name = zv::Utf8ToGbk(w[2]);
  // Login comes after every argument check, so a bad argument never consumes the password line.
  if (Login(list, name, password) < 0) return 1;

  CStockFileMarket stocks;
  stocks.Load(zv::StorePath("cfg\\stockdat.dat"));
  int kind = stocks.KindOf(market, code);
  InvestStockInfo info;
  const bool known = kind >= 0 && stocks.FindStock(code, kind, info);
  // A code missing from the table is booked as an A share of its market; known stays false and is
  // passed to EntryFee. For example, a fee of 5.374 becomes 537.4, rounds to 537, and gives 5.37.
  if (kind < 0) kind = market == "SH" ? KIND_SH_A : KIND_SZ_A;
  // As the entry dialog shows it: two decimals.
  if (fee < 0)
    fee = std::round(EntryFee(LoadOrCreateFeeRates(FeeRatePath()), known, kind, code, price * shares) * 100) / 100;

  CInvestBook book;
  const std::string path = AccountFilePath(name);
  // Only Damaged stops the trade; any other load result goes on and appends to whatever the book
  // holds.
  if (book.Load(path) == CInvestBook::LoadResult::Damaged) {
    std::cerr << "account trade: the account file is damaged\n";
    return 1;
  }
  if (static_cast<int>(book.Records().size()) >= MAX_BOOK_RECORDS) {
    std::cerr << "account trade: the book holds " << MAX_BOOK_RECORDS << " records already\n";
    return 1;
  }
  // Direction 1 is buy and -1 is sell, which is how Show reads it back.
  book.Add(MakeTradeRecord(when, w[3] == "buy" ? 1 : -1, code, kind, info.name, price, shares, fee));
  // The book is written with the password read at login.
  if (!book.Save(path, password)) {
    std::cerr << "account trade: cannot write " << path << "\n";
    return 1;
  }
  std::cout << zv::Format("%s %s:%s %.2f at %.2f, fee %.2f\n", w[3].c_str(), market.c_str(), code.c_str(), shares,
                          price, fee);
  return 0;
}

// The five listed Shanghai kinds print as SH; every other kind, unknown ones included, prints as
// SZ.
std::string MarketOf(int kind) {
  return kind == KIND_SH_INDEX || kind == KIND_SH_A || kind == KIND_SH_B || kind == KIND_SH_BOND || kind == KIND_SH_FUND
             ? "SH"
             : "SZ";
}

int Show(const std::string& accountName) {
  CAccountList list;
  std::string password;
  std::string name = zv::Utf8ToGbk(accountName);
  if (Login(list, name, password) < 0) return 1;
  CInvestBook book;
  if (book.Load(AccountFilePath(name)) == CInvestBook::LoadResult::Damaged) {
    std::cerr << "account show: the account file is damaged\n";
    return 1;
  }
  CStockFileMarket stocks;
  stocks.Load(zv::StorePath("cfg\\stockdat.dat"));
  const FeeRates rates = LoadOrCreateFeeRates(FeeRatePath());
  std::cout << "trades\ndate,code,name,direction,price,shares,amount,fee\n";
  for (const InvestTradeRow& row : book.TradeRows(stocks)) {
    // The price and shares columns come from the row's adjusted values, while the amount uses the
    // record's raw shares times price. Code and name are fixed-width fields of 8 and 12 bytes.
    const TradeRecord& r = book.Records()[static_cast<size_t>(row.recordIndex)];
    std::cout << InvestDateText(r.time) << ',' << MarketOf(r.stockKind) << ':' << zv::FieldString(r.code, 8) << ','
              << zvtool::CsvField(zv::GbkToUtf8(zv::FieldString(r.name, 12))) << ','
              << (r.direction == 1 ? "buy" : "sell")
              << zv::Format(",%.2f,%.2f,%.2f,%.2f\n", row.adjustedPrice, row.adjustedShares, r.shares * r.price, r.fee);
  }
  std::cout << "positions\ncode,name,price,cost_price,break_even,shares,market_value,floating\n";
  for (const InvestPosition& p : book.Positions(stocks, rates))
    std::cout << MarketOf(p.kind) << ':' << p.code << ',' << zvtool::CsvField(zv::GbkToUtf8(p.name))
              << zv::Format(",%.2f,%.2f,%.2f,%.2f,%.2f,%.2f\n", p.lastPrice, p.costPrice, p.breakEven, p.shares,
                            p.marketValue, p.floating);
  std::cout << zv::Format("cash,%.2f\n", book.Cash());
  return 0;
}

// Only --fee and --date are accepted, and any other option gives usage. The two are also accepted,
// and then ignored, with new and show.
int Account(const zvtool::Args& args) {
  const zvtool::Options opts = zvtool::ParseOptions(args, {"fee", "date"});
  for (const auto& [key, value] : opts.options)
    if (key != "fee" && key != "date") return zvtool::Usage(kAccountUsage);
  const auto& w = opts.words;
  if (w.size() < 2) return zvtool::Usage(kAccountUsage);
  if (w[0] == "new" && w.size() == 2) return NewAccount(w[1]);
  if (w[0] == "show" && w.size() == 2) return Show(w[1]);
  if (w[0] == "trade") {
    // Prepending "account" makes Trade's word indices match the full command line as written in
    // the usage text.
    zvtool::Options shifted = opts;
    shifted.words.insert(shifted.words.begin(), "account");
    return Trade(shifted);
  }
  return zvtool::Usage(kAccountUsage);
}

// Registers the command at static initialisation, under the name main dispatches on.
ZORVAN_TOOL_COMMAND("account", kAccountUsage, Account);

}  // namespace
