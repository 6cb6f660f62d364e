#include "app/infopages.h"

#include <cstdio>
#include <cstring>

#include "net/webrequest.h"

namespace {

struct PageEntry {
  int id;
  const char* title;
  int page;
};

constexpr PageEntry kPages[] = {
    {33041, "题材挖掘", 11}, {33042, "大势研判", 12}, {33043, "游资风向", 13}, {33044, "宏观经济", 14},
    {33045, "基金分析", 15}, {33046, "选股雷池", 16}, {33047, "技术选股", 17}, {33048, "板块涨幅", 18},
    {33050, "DDE行情", 20},  {33051, "个股解析", 21}, {33052, "即时大单", 22}, {33053, "全球行情", 23},
    {33054, "黄金行情", 24}, {33055, "期货行情", 25}, {33056, "外汇行情", 26}, {33057, "每日一股", 27},
    {33058, "个股评级", 28}, {33059, "机构评测", 29}, {33071, "机构评测", 30}, {33072, "机构评测", 31},
    {33073, "精股在线", 32}, {33074, "领涨龙头", 33}, {33075, "短线出击", 34}, {33076, "智能诊断", 35},
    {33077, "股池", 36},     {33078, "行业", 37},     {33079, "操盘", 38},     {33080, "价值", 39},
    {32995, "资金流向", 19}, {20010, "每日一股", 27}, {20011, "个股评级", 28}, {20012, "板块涨幅", 18},
    {20013, "龙虎榜", 9},    {20014, "公告摘要", 3},  {40001, "行业评估", 5},  {40002, "基金重仓", 7},
    {40003, "个股上涨", 2},  {40004, "价格预测", 8},  {40005, "龙虎榜", 9},    {40006, "最新底牌", 10},
};

std::string Cut(const std::string& s) { return s.size() > 519 ? s.substr(0, 519) : s; }

std::string HtmlEscape(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

bool InfoPageOfCommand(int id, std::string* titleUtf8, int* page) {
  // 33060..33069 are ten more "机构评测" pages, numbered 1 to 10.
  if (id >= 33060 && id <= 33069) {
    if (titleUtf8) *titleUtf8 = "机构评测";
    if (page) *page = id - 33059;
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
  std::snprintf(word, sizeof word, "zx_%03d", page);
  return word;
}

std::string InfoAccessToken(int edition, int32_t webSession, int64_t now, const std::string& localAddress,
                            const uint8_t machineId[8]) {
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
  if (pageWord == InfoPageWord(31)) r.form.emplace_back("id", Cut(mailId));
  else r.form.emplace_back("stockid", Cut(stockCode));
  return r;
}

std::string WebPageUrl(const std::string& webBase, const std::string& page, int64_t count) {
  return JoinUrl(webBase, page) + "?count=" + std::to_string(count);
}

std::string AutoPostPage(const WebPageRequest& request) {
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(request.title) +
                     "</title></head>\n";
  if (request.form.empty()) {
    html += "<body><a id=\"go\" href=\"" + HtmlEscape(request.url) + "\">" + HtmlEscape(request.title) + "</a>\n";
    html += "<script>location.replace(document.getElementById('go').href);</script></body></html>\n";
    return html;
  }
  html += "<body onload=\"document.forms[0].submit()\">\n<form method=\"post\" action=\"" + HtmlEscape(request.url) +
          "\">\n";
  for (const auto& [name, value] : request.form)
    html += "<input type=\"hidden\" name=\"" + HtmlEscape(name) + "\" value=\"" + HtmlEscape(value) + "\">\n";
  html += "<noscript><input type=\"submit\"></noscript>\n</form></body></html>\n";
  return html;
}
