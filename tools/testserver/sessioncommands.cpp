// Control lines for the session's tests: every reply and push the terminal handles, sent on
// demand to the logged-in clients, the requests the clients made, and the served quotes.
//   requests                      "ok T[:detail] ..." since the last call, oldest first
//   quote SH600000                "ok PRICE TIME" of the served quote
//   send report|report-sub CODE PRICE [TIME]   one quote (the served quote changes too)
//   send kline day|min5 CODE      send minute CODE      send tick|tick-sub CODE
//   send chuquan CODE             send hist-minute CODE TIME
//   send notify N                 send refuse TEXT      send pending-login
//   send clear-data               send ping             send market-stats
//   send server-address Q B I J   ("-" leaves a text empty)
//   send data-notice V0 URL0 V1 URL1   ("-" leaves a text empty)
//   send nineshow ID              send short TYPE N     (N zero bytes of type TYPE)
//   send choose-xml [TEXT]        the watch-list file: TEXT, else the client's last upload
//   nineshow on|off               whether ranking requests are answered from the market
// CODE is "SH" or "SZ" followed by the code.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

#include "market.h"
#include "net/protocol.h"
#include "platform/gbk.h"
#include "quoteserver.h"

namespace zvserver {

using namespace zv::net;

namespace {

bool SplitCode(const std::string& text, uint16_t& market, std::string& code) {
  if (text.size() < 3) return false;
  if (text.compare(0, 2, "SH") == 0) market = MARKET_SH;
  else if (text.compare(0, 2, "SZ") == 0) market = MARKET_SZ;
  else return false;
  code = text.substr(2);
  return true;
}

std::string EntryList(const std::string& body) {
  std::string out;
  for (size_t i = 0; i < RecordCount<StockCodeEntry>(body.size()); ++i) {
    StockCodeEntry e;
    ReadRecord(body.data(), body.size(), i, e);
    if (!out.empty()) out += '+';
    out += FieldText(e.text, sizeof e.text);
  }
  return out;
}

// The watch-list file a client uploaded last (the server's copy).
std::string& UploadedChooseXml() {
  static std::string text;
  return text;
}

}  // namespace

void QuoteServer::NoteRequest(int32_t type, const std::string& body) {
  std::string item = std::to_string(type);
  switch (type) {
    case RT_DAY_KLINE: case RT_MIN5_KLINE: case RT_MINUTE: case RT_HIST_MINUTE:
    case RT_DAY_KLINE_ALT: case RT_MIN5_KLINE_ALT: {
      StockRequest r;
      if (ReadBody(body.data(), body.size(), r)) item += ":" + FieldText(r.code, sizeof r.code);
      break;
    }
    case RT_SUBSCRIBE: case RT_UNSUBSCRIBE: case RT_SELF_STOCKS: case RT_PICKED_STOCKS:
      item += ":" + EntryList(body);
      break;
    case RT_REPORT_PAGE: {
      ReportPageRequest r;
      if (ReadBody(body.data(), body.size(), r)) item += ":" + std::to_string(r.pageKind);
      break;
    }
    case RT_NINESHOW: {
      int32_t id;
      if (ReadBody(body.data(), body.size(), id)) item += ":" + std::to_string(id);
      break;
    }
    case RT_CHOOSE_XML:
      UploadedChooseXml() = body;
      break;
    default: break;  // the login's body (a password) is not kept
  }
  m_requests.push_back(item);
}

std::string SessionCommand(QuoteServer& server, const std::string& line) {
  std::istringstream in(line);
  std::string cmd, what;
  in >> cmd >> what;
  SyntheticMarket& market = server.Market();
  auto find = [&](const std::string& text) -> Security* {
    uint16_t m;
    std::string code;
    if (!SplitCode(text, m, code)) return nullptr;
    return const_cast<Security*>(market.Find(m, code));
  };
  if (cmd == "nineshow") {
    if (what != "on" && what != "off") return "error on or off";
    server.SetNineShowAnswers(what == "on");
    return "ok";
  }
  if (cmd == "requests") {
    std::string out = "ok";
    for (const std::string& r : server.TakeRequests()) out += " " + r;
    return out;
  }
  if (cmd == "quote") {
    Security* s = find(what);
    if (!s) return "error unknown stock";
    const float price = s->quote.price;
    const int32_t time = s->quote.time;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, price);
    return "ok " + std::string(buf, ec == std::errc() ? end : buf) + " " + std::to_string(time);
  }
  if (cmd != "send") return {};

  int32_t type = 0;
  std::string body;
  if (what == "report" || what == "report-sub") {
    std::string code;
    float price = 0;
    long long time = -2;
    in >> code >> price >> time;
    Security* s = find(code);
    if (!s || price <= 0) return "error send report CODE PRICE [TIME]";
    QuoteRecord& q = s->quote;
    q.price = price;
    const float high = q.high, low = q.low;
    q.high = std::max(high, price);
    q.low = std::min(low, price);
    q.curVolume = 100;
    q.volume += 100;
    q.amount += 100 * 100 * price;
    q.time = time != -2 ? static_cast<int32_t>(time) : static_cast<int32_t>(std::time(nullptr));
    AppendRecord(body, q);
    type = what == "report" ? RT_REPORT : RT_REPORT_SUB;
  } else if (what == "kline") {
    std::string period, code;
    in >> period >> code;
    Security* s = find(code);
    if (!s || (period != "day" && period != "min5")) return "error send kline day|min5 CODE";
    body = period == "day" ? market.DayKlines(*s, 0, 0) : market.Min5Klines(*s, 0, 0);
    type = period == "day" ? RT_DAY_KLINE : RT_MIN5_KLINE;
  } else if (what == "minute" || what == "tick" || what == "tick-sub" || what == "chuquan" ||
             what == "hist-minute") {
    std::string code;
    long long time = 0;
    in >> code >> time;
    Security* s = find(code);
    if (!s) return "error unknown stock";
    if (what == "minute") {
      body = market.Minutes(*s);
      type = RT_MINUTE;
    } else if (what == "hist-minute") {
      body = market.HistMinutes(*s, static_cast<int32_t>(time));
      type = RT_HIST_MINUTE;
    } else if (what == "chuquan") {
      // Two events: a 10-for-10 bonus a year ago and a cash dividend of 0.5 half a year ago.
      AppendRecord(body, MakeStockHead<20>(s->market, s->code));
      const int32_t now = static_cast<int32_t>(std::time(nullptr));
      ChuquanPacketItem a{}, b{};
      a.data.date = now - 365 * 86400;
      a.data.bonusShares = 1.0f;
      b.data.date = now - 182 * 86400;
      b.data.dividend = 0.5f;
      AppendRecord(body, a);
      AppendRecord(body, b);
      type = RT_CHUQUAN;
    } else {
      body = market.Ticks(*s);
      type = what == "tick" ? RT_TICK : RT_TICK_SUB;
    }
  } else if (what == "notify") {
    int32_t v = 0;
    in >> v;
    AppendRecord(body, v);
    type = RT_NOTIFY;
  } else if (what == "refuse") {
    std::string text;
    std::getline(in >> std::ws, text);
    AppendRecord(body, MakeRefuseNotice(zv::Utf8ToGbk(text)));
    type = RT_REFUSE;
  } else if (what == "pending-login" || what == "clear-data" || what == "ping") {
    body.assign(4, '\0');
    type = what == "pending-login" ? RT_PENDING_LOGIN : what == "clear-data" ? RT_CLEAR_DATA : RT_PING;
  } else if (what == "market-stats") {
    MarketStats st{};
    for (int m = 0; m < 2; ++m)
      for (int c = 0; c < 4; ++c)
        st.items[m][c] = {100 * (m + 1) + 10 * c + 1, 100 * (m + 1) + 10 * c + 2, 100 * (m + 1) + 10 * c + 3,
                          1000.5f * static_cast<float>(m * 4 + c + 1)};
    AppendRecord(body, st);
    type = RT_MARKET_STATS;
  } else if (what == "server-address" || what == "data-notice") {
    std::string t[4];
    in >> t[0] >> t[1] >> t[2] >> t[3];
    for (auto& x : t)
      if (x == "-") x.clear();
    if (what == "server-address") {
      AppendRecord(body, MakeServerAddressUpdate(t[0], t[1], t[2], t[3]));
      type = RT_SERVER_ADDRESS;
    } else {
      AppendRecord(body, MakeDataFileNotice(t[0], t[1], t[2], t[3]));
      type = RT_DATA_NOTICE;
    }
  } else if (what == "nineshow") {
    NineShowData d{};
    in >> d.rankingId;
    for (size_t i = 0; i < sizeof d.data; ++i) d.data[i] = static_cast<uint8_t>(i);
    AppendRecord(body, d);
    type = RT_NINESHOW_DATA;
  } else if (what == "choose-xml") {
    std::getline(in >> std::ws, body);
    if (body.empty()) body = UploadedChooseXml();
    type = RT_CHOOSE_XML;
  } else if (what == "short") {
    size_t n = 0;
    in >> type >> n;
    if (n > 4096) return "error too long";
    body.assign(n, '\0');
  } else {
    return "error unknown reply " + what;
  }
  return "ok " + std::to_string(server.Broadcast(type, body));
}

}  // namespace zvserver
