/*
 * Maps menu and button commands to titled information pages, and builds the page words, access
 * tokens and requests those pages need; it also turns the page words of in-page links back into
 * frame actions. A command goes through InfoPageOfCommand to a page number, and InfoPageWord turns
 * that number into its word. BuildInfoPageRequest then makes the posted request, or
 * BuildCompanyPageRequest does when CompanyPageOnWebServer holds. ParseWebLinkWord reads a link
 * word into a board command or a chart with its period key, and GetKindOfPrefixedCode strips a
 * chart code's market prefix before asking for its stock kind. No state is kept between calls.
 */
#include "app/infopages.h"

#include <cstdio>
#include <cstring>

#include "datastore/stockkind.h"
#include "net/webrequest.h"
#include "platform/commandids.h"

namespace {

struct PageEntry {
  int id;
  const char* title;
  int page;
};

// Lookup is linear and the first matching id wins. Several ids share one page (27, 28, 18 and 9
// each appear twice), so a menu command and its button open the same page.
constexpr PageEntry kPages[] = {
    {ID_INFO_TOPICS, "题材挖掘", 11}, {ID_INFO_TREND, "大势研判", 12}, {ID_INFO_HOT_MONEY, "游资风向", 13}, {ID_INFO_MACRO, "宏观经济", 14},
    {ID_INFO_FUND, "基金分析", 15}, {ID_INFO_PICK_MINES, "选股雷池", 16}, {ID_INFO_TECH_PICK, "技术选股", 17}, {ID_INFO_SECTOR_RISE, "板块涨幅", 18},
    {ID_INFO_DDE, "DDE行情", 20},  {ID_INFO_STOCK_ANALYSIS, "个股解析", 21}, {ID_INFO_BIG_ORDERS, "即时大单", 22}, {ID_INFO_GLOBAL, "全球行情", 23},
    {ID_INFO_GOLD, "黄金行情", 24}, {ID_INFO_FUTURES, "期货行情", 25}, {ID_INFO_FOREX, "外汇行情", 26}, {ID_INFO_DAILY_STOCK, "每日一股", 27},
    {ID_INFO_RATING, "个股评级", 28}, {ID_INFO_INSTITUTION, "机构评测", 29}, {ID_INFO_INSTITUTION30, "机构评测", 30}, {ID_INFO_INSTITUTION31, "机构评测", 31},
    {ID_INFO_FINE_STOCKS, "精股在线", 32}, {ID_INFO_LEADERS, "领涨龙头", 33}, {ID_INFO_SHORT_TERM, "短线出击", 34}, {ID_INFO_DIAGNOSIS, "智能诊断", 35},
    {ID_INFO_POOL, "股池", 36},     {ID_INFO_INDUSTRY, "行业", 37},     {ID_INFO_TRADING, "操盘", 38},     {ID_INFO_VALUE, "价值", 39},
    {ID_PAGE_FUND_FLOW, "资金流向", 19}, {ID_BTN_INFO_DAILY_STOCK, "每日一股", 27}, {ID_BTN_INFO_RATING, "个股评级", 28}, {ID_BTN_INFO_SECTOR_RISE, "板块涨幅", 18},
    {ID_BTN_INFO_DRAGON, "龙虎榜", 9},    {ID_BTN_INFO_NOTICES, "公告摘要", 3},  {ID_BTN_INFO_INDUSTRY, "行业评估", 5},  {ID_BTN_INFO_FUNDS, "基金重仓", 7},
    {ID_BTN_INFO_RISING, "个股上涨", 2},  {ID_BTN_INFO_FORECAST, "价格预测", 8},  {ID_BTN_INFO_DRAGON2, "龙虎榜", 9},    {ID_BTN_INFO_CARDS, "最新底牌", 10},
};

// A 600-byte value posts as its first 519 bytes; shorter values pass unchanged.
std::string Cut(const std::string& s) { return s.size() > 519 ? s.substr(0, 519) : s; }

}  // namespace

bool InfoPageOfCommand(int id, std::string* titleUtf8, int* page) {
  // Ten more "机构评测" pages, numbered 1 to 10.
  if (id >= ID_INFO_INSTITUTION1 && id <= ID_INFO_INSTITUTION10) {
    if (titleUtf8) *titleUtf8 = "机构评测";
    if (page) *page = id - ID_INFO_INSTITUTION1 + 1;
    return true;
  }
  for (const PageEntry& e : kPages)
    if (e.id == id) {
      if (titleUtf8) *titleUtf8 = e.title;
      if (page) *page = e.page;
      return true;
    }
  return false;
}

std::string InfoPageWord(int page) {
  char word[16];
  // Three digits, zero-padded: page 5 gives "zx_005" and page 31 gives "zx_031"; a larger number
  // such as 1234 just widens to "zx_1234".
  std::snprintf(word, sizeof word, "zx_%03d", page);
  return word;
}

std::string InfoAccessToken(int edition, int32_t webSession, int64_t now, const std::string& localAddress,
                            const uint8_t machineId[8]) {
  // The first four bytes become the feature word and the next four the signature, read in the
  // machine's byte order; memcpy avoids any alignment demand on the byte array.
  uint32_t features = 0, signature = 0;
  std::memcpy(&features, machineId, 4);
  std::memcpy(&signature, machineId + 4, 4);
  char text[160];
  std::snprintf(text, sizeof text, "%d|%d|%d|%s|%04x%04x", edition, webSession, static_cast<int>(now),
                localAddress.c_str(), features, signature);
  return text;
}

std::string WebPageRequest::FormBody() const {
  std::string body;
  // Names are joined as they stand and only values are URL-encoded: {a, zx_012}, {k, T} gives
  // "a=zx_012&k=" followed by T encoded.
  for (const auto& [name, value] : form) {
    if (!body.empty()) body += '&';
    body += name + '=' + UrlEncode(value);
  }
  return body;
}

WebPageRequest BuildInfoPageRequest(const std::string& titleUtf8, const std::string& infoBase,
                                    const std::string& pageWord, const std::string& token,
                                    const std::string& stockCode, const std::string& mailId) {
  WebPageRequest r;
  r.title = titleUtf8;
  r.url = JoinUrl(infoBase, "status.php");
  r.form.emplace_back("a", Cut(pageWord));
  r.form.emplace_back("k", Cut(token));
  // The mail page is recognised by its word, so only a word formatted exactly as InfoPageWord(31)
  // sends the mail id in place of the stock code.
  if (pageWord == InfoPageWord(31)) r.form.emplace_back("id", Cut(mailId));
  else r.form.emplace_back("stockid", Cut(stockCode));
  return r;
}

bool CompanyPageOnWebServer(const std::string& infoBase, const std::string& pageWord) {
  // Only page 30, and only when no information server base is set; every other page keeps the
  // posted request.
  return infoBase.empty() && pageWord == InfoPageWord(30);
}

WebPageRequest BuildCompanyPageRequest(const std::string& titleUtf8, const std::string& webBase,
                                       const std::string& stockCode) {
  WebPageRequest r;
  r.title = titleUtf8;
  r.url = JoinUrl(webBase, "f10.aspx") + "?stock=" + UrlEncode(stockCode);
  r.f10Stock = stockCode;
  return r;
}

std::string WebPageUrl(const std::string& webBase, const std::string& page, int64_t count) {
  return JoinUrl(webBase, page) + "?count=" + std::to_string(count);
}

namespace {

struct WordCode {
  const char* word;
  const char* shortCode;
};

// Lookup is linear; several words share a code ("SB" and "QZ", or "JYSJJ", "ETF" and "JJREPORT").
constexpr WordCode kBoardWords[] = {
    {"AG", "65"},    {"BG", "66"},   {"SHAG", "61"},  {"SHBG", "62"},     {"SZAG", "63"}, {"SZBG", "64"},
    {"ZXB", "67"},   {"CYB", "68"},  {"SB", "0"},     {"QZ", "0"},        {"JYSJJ", "69"}, {"ETF", "69"},
    {"JJREPORT", "69"}, {"SHQZ", "60"}, {"SZQZ", "60"}, {"BLOCKZS", "9"}, {"ZXG", "6"},
};

// K-line period in minutes -> period key; anything else is the day chart.
int KlineKeyOfMinutes(const std::string& minutes) {
  // The minute text is compared exactly: "5" gives key 4, but "05" matches nothing and falls
  // through to the day key 2.
  static constexpr struct {
    const char* minutes;
    int key;
  } kKeys[] = {{"1", 3}, {"5", 4}, {"15", 5}, {"30", 6}, {"60", 7}, {"10080", 8}, {"43200", 9}};
  for (const auto& k : kKeys)
    if (minutes == k.minutes) return k.key;
  return 2;
}

}  // namespace

WebLinkAction ParseWebLinkWord(const std::string& word) {
  WebLinkAction a;
  if (word == "HOMEPAGE" || word == "HQ") {
    a.kind = WebLinkAction::ShowBoard;
    return a;
  }
  for (const WordCode& w : kBoardWords)
    if (word == w.word) {
      a.kind = WebLinkAction::ShortCode;
      a.shortCode = w.shortCode;
      return a;
    }
  // rfind with position 0 is a prefix test: "ZSTx" matches, "xZST" does not.
  const bool minute = word.rfind("ZST", 0) == 0, kline = word.rfind("FXT", 0) == 0;
  if (!minute && !kline) return a;
  // "ZST" or "FXT" and one separator go.
  std::string rest = word.size() > 4 ? word.substr(4) : std::string();
  if (minute) {
    a.kind = WebLinkAction::MinuteChart;
    a.key = 1;
    a.code = rest;
    return a;
  }
  a.kind = WebLinkAction::KlineChart;
  const size_t bar = rest.find('_');
  // "FXT_SH600000_15" leaves "SH600000_15": the bar is at 8, "15" gives key 5 and the code is
  // "SH600000". With no bar, the key is 2 and the whole rest is the code.
  a.key = bar == std::string::npos ? 2 : KlineKeyOfMinutes(rest.substr(bar + 1));
  a.code = rest.substr(0, bar);
  return a;
}

int GetKindOfPrefixedCode(std::string& code) {
  static const char* const kPrefixes[] = {"SH", "SZ", "HK", "EB", "BL"};
  uint16_t market = 0;
  // The market word packs the first prefix letter into the low byte and the second into the high
  // byte. A code shorter than two characters is left whole and asks with market 0.
  if (code.size() >= 2) {
    for (const char* p : kPrefixes)
      if (code.compare(0, 2, p) == 0) market = static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
    // The two characters go whatever they were: the rest is the code.
    code.erase(0, 2);
  }
  return GetStockKind(market, code);
}
