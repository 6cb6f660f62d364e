// Web requests without a network: URL rules, version comparison, the update reply, the server
// list load and the data notices over a scripted IWebGet.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sys/stat.h>

#include "datastore/quotes/baseinfo.h"
#include "net/datanotice.h"
#include "net/protocol.h"
#include "net/serverlist.h"
#include "net/sessionstores.h"
#include "net/updatecheck.h"
#include "net/webrequest.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/tempdir.h"

using namespace zv::net;

namespace {

// Answers by URL; records every URL asked for. A missing URL fails like an unreachable host.
class ScriptedWeb : public IWebGet {
 public:
  // The URL is recorded before the lookup, so failed fetches also show up in `asked`. `out` is
  // cleared first, so a failure leaves it empty. The call returns -1 when no reply is scripted or
  // the reply is larger than `room`; otherwise it returns the byte count of the reply.
  int HttpGet(const std::string& url, std::string& out, size_t room, const WebGetOptions&) override {
    asked.push_back(url);
    out.clear();
    auto it = replies.find(url);
    // A reply larger than the caller's room fails just as an unreachable host does, so size limits
    // can be tested with the same map.
    if (it == replies.end() || it->second.size() > room) return -1;
    out = it->second;
    return static_cast<int>(out.size());
  }
  // Keyed by the exact URL string, so any change in encoding or joining makes the lookup miss and
  // the fetch fail.
  std::map<std::string, std::string> replies;
  std::vector<std::string> asked;
};

// Only plain http with a host and a non-empty path is accepted, and the port defaults to 80. The
// refused cases are https, a missing path, port 99999, a non-numeric port, an empty host, a user
// part before '@' and a '#' before the path.
TEST(WebUrl, SplitFollowsTheRequestRules) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://web.test/a/b.asp?id=2&x=1", true, "web.test", 80, "/a/b.asp?id=2&x=1"},
      {"http://127.0.0.1:8090/qernwalz/", true, "127.0.0.1", 8090, "/qernwalz/"},
      {"https://web.test/a", false, "", 0, ""},
      {"http://web.test", false, "", 0, ""},
      {"http://web.test:99999/a", false, "", 0, ""},
      {"http://web.test:8x/a", false, "", 0, ""},
      {"http:///a", false, "", 0, ""},
      {"http://web.test@evil.test/a", false, "", 0, ""},
      {"http://web.test#x/a", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpUrl u;
    ASSERT_EQ(SplitHttpUrl(c.url, u), c.ok);
    // Host, port and path are compared only for accepted URLs; a refused split may leave `u` in
    // any state.
    if (!c.ok) continue;
    EXPECT_EQ(u.host, c.host);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.path, c.path);
  }
}

TEST(WebUrl, EncodingJoiningAndOrigins) {
  // Letters, digits and "~._-" pass through unchanged, while '&', '=', space, '/' and bytes above
  // 0x7F become uppercase %XX escapes.
  EXPECT_EQ(UrlEncode("a&b=c d/\xC4\xE3~._-Z9"), "a%26b%3Dc%20d%2F%C4%E3~._-Z9");
  // Joining leaves exactly one slash between base and tail, whether the base ends with one or the
  // tail starts with one.
  EXPECT_EQ(JoinUrl("http://h/q/", "/Login.aspx"), "http://h/q/Login.aspx");
  EXPECT_EQ(JoinUrl("http://h/q", "LoginList.ashx"), "http://h/q/LoginList.ashx");
  // The query is dropped so that login names and passwords never reach the log.
  EXPECT_EQ(PathForLog("/q/Login.aspx?LoginName=u&Password=p"), "/q/Login.aspx");
  // Host case is ignored, and port 80 matches a URL with no port. A different host, a different
  // port or a user part before '@' all fail.
  EXPECT_TRUE(SameOrigin("http://Web.test:8090/data/p.dat", "http://web.test:8090/qernwalz/"));
  EXPECT_TRUE(SameOrigin("http://web.test/x", "http://web.test:80"));
  EXPECT_FALSE(SameOrigin("http://other.test:8090/p.dat", "http://web.test:8090/q/"));
  EXPECT_FALSE(SameOrigin("http://web.test:8091/p.dat", "http://web.test:8090/q/"));
  EXPECT_FALSE(SameOrigin("http://web.test@evil.test/p.dat", "http://web.test/q/"));
}

TEST(WebLogin, ValuesAreEncodedAndOnlyLoginOkCounts) {
  zvtest::TempRoot root;
  ScriptedWeb web;
  // The password "a&b=c" must appear encoded as a%26b%3Dc; an unencoded '&' would split it into a
  // second parameter.
  const std::string url = "http://w.test/q/Login.aspx?LoginName=bob&Password=a%26b%3Dc";
  struct Case {
    const char* reply;
    int result;
  } cases[] = {{"login ok", 1}, {"login ok, welcome", 1}, {"Login ok", 0}, {"", 0}, {"login failed", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    web.replies[url] = c.reply;
    // Each login issues exactly this URL, whatever the reply was.
    EXPECT_EQ(LoginToWeb(web, "http://w.test/q/", "bob", "a&b=c"), c.result);
    EXPECT_EQ(web.asked.back(), url);
  }
  std::string log;
  zv::ReadWholeFile(root.file("log.txt"), log);
  EXPECT_NE(log.find("4C 6F 67 69 6E 20 6F 6B "), std::string::npos);  // "Login ok" in hex
  // Even the encoded password must be absent from the log written under the temp root.
  EXPECT_EQ(log.find("a%26b"), std::string::npos);
}

// A base without a trailing slash still joins to ".../q/LoginList.ashx".
TEST(WebLogin, LogoutKeepsTheSessionOnAnError) {
  ScriptedWeb web;
  const std::string url = "http://w.test/q/LoginList.ashx?action=DELETE&SessionID=77";
  int32_t id = 77;
  web.replies[url] = "server error: busy";
  // Any reply other than "ok" returns 0 and leaves the session id untouched; "ok" returns 1 and
  // clears the id to 0.
  EXPECT_EQ(LogoutWeb(web, "http://w.test/q", id), 0);
  EXPECT_EQ(id, 77);
  web.replies[url] = "ok";
  EXPECT_EQ(LogoutWeb(web, "http://w.test/q", id), 1);
  EXPECT_EQ(id, 0);
}

TEST(UpdateCheck, VersionsCompareAsDottedNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"2.10", "2.9", 1}, {"2.9", "2.10", -1}, {"2.1", "2.1.0", 0}, {"2.01", "2.1", 0},
               {"3", "2.99.99", 1}, {"2.1b", "2.1a", 1}, {"10.0", "9.9", 1}, {"", "0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    int r = CompareVersions(c.a, c.b);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

TEST(UpdateCheck, ReplyDecidesNothingNewerOrRequired) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("cfg"));
  // The update URL is relative and gets joined to the checker's base. The product name contains a
  // space and must arrive encoded as %20.
  zv::WritePrivateProfileString("update", "URL", "update.asp", zv::StorePath("cfg\\system.ini"));
  zv::WritePrivateProfileString("update", "product", "zorvan pro", zv::StorePath("cfg\\system.ini"));
  // 1 means a newer optional version, 2 means newer and required, and 0 covers everything else.
  // "TRUE" must be uppercase, attributes may come in any order, a reply with no version gives 0
  // even when required, and an empty installed version is older than any version.
  struct Case {
    const char* installed;
    const char* reply;
    int result;
  } cases[] = {
      {"2.9", "<u version=\"2.10\" required=\"FALSE\"/>", 1},
      {"2.10", "<u version=\"2.9\" required=\"TRUE\"/>", 0},
      {"2.9", "<u version=\"2.10\" required=\"TRUE\"/>", 2},
      {"2.9", "<u version=\"2.10\" required=\"true\"/>", 1},
      {"", "<u version=\"1.0\"/>", 1},
      {"", "<u required=\"TRUE\" version=\"0.1\"/>", 2},
      {"2.9", "<u required=\"TRUE\"/>", 0},
      {"2.9", "version=3.0 required=TRUE", 0},
      {"2.9", "", 0},
      // An entity is never substituted, so a reply cannot pull in a local file.
      {"2.9", "<!DOCTYPE u [<!ENTITY v SYSTEM \"file:///etc/hostname\">]><u version=\"&v;\" required=\"TRUE\"/>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " / " + c.reply);
    zv::WritePrivateProfileString("update", "version", c.installed, zv::StorePath("cfg\\system.ini"));
    ScriptedWeb web;
    // The installed version is appended as stored, after the encoded product name.
    const std::string url = std::string("http://w.test:8090/q/update.asp?product=zorvan%20pro&version=") + c.installed;
    web.replies[url] = c.reply;
    CUpdateChecker checker(web, "http://w.test:8090/q/");
    EXPECT_EQ(checker.CheckUpdate(), c.result);
    // Each check makes exactly one request, even when the reply cannot be parsed.
    EXPECT_EQ(web.asked, std::vector<std::string>{url});
  }
  ScriptedWeb unreachable;
  // A failed fetch reads as "nothing new" and not as an error.
  EXPECT_EQ(CUpdateChecker(unreachable, "http://w.test/").CheckUpdate(), 0);
}

TEST(ServerListLoad, MainThenBackupThenCache) {
  zvtest::TempRoot root;
  ServerBases bases{"http://main.test/q", "http://bak.test/q", "http://info.test", "http://bakinfo.test"};
  const std::string mainUrl = "http://main.test/q/ClientServerList.asp?id=5";
  const std::string bakUrl = "http://bak.test/q/ClientServerList.asp?id=5";
  ScriptedWeb web;
  // Entries take the form name#address#port and each ends with ';'.
  web.replies[mainUrl] = "A#1.1.1.1#7709;B#2.2.2.2#7709;";
  web.replies["http://info.test/status.php"] = "Ok";
  ServerListLoad a = LoadServerList(web, bases, 5);
  EXPECT_TRUE(a.fetched);
  // When the main server gives a list, both the web base and the info base come from the main
  // pair.
  EXPECT_EQ(a.webBase, bases.server);
  EXPECT_EQ(a.infoBase, bases.infoServer);
  ASSERT_EQ(a.servers.size(), 2u);

  // The main server answers without a list: the back-up's list is taken and cached.
  web.replies[mainUrl] = "<html>busy</html>";
  web.replies[bakUrl] = "C#3.3.3.3#7709;";
  web.replies["http://info.test/status.php"] = "Ok.";
  // Both bases switch to the back-up pair together, and the back-up's list is written to the
  // cache.
  ServerListLoad b = LoadServerList(web, bases, 5);
  EXPECT_TRUE(b.fetched);
  EXPECT_EQ(b.webBase, bases.bakServer);
  EXPECT_EQ(b.infoBase, bases.bakInfoServer);
  ASSERT_EQ(b.servers.size(), 1u);
  EXPECT_EQ(b.servers[0].name, "C");

  // Neither answers: the cache serves and stays as it was.
  ScriptedWeb down;
  // With no replies at all, `fetched` is false and the servers come from cfg/servers.dat.
  ServerListLoad c = LoadServerList(down, bases, 5);
  EXPECT_FALSE(c.fetched);
  ASSERT_EQ(c.servers.size(), 1u);
  EXPECT_EQ(c.servers[0].address, "3.3.3.3");
  std::string cache;
  zv::ReadWholeFile(root.file("cfg/servers.dat"), cache);
  // The cache holds the back-up's reply text byte for byte, and the failed load did not overwrite
  // it.
  EXPECT_EQ(cache, "C#3.3.3.3#7709;");
}

// An ex-rights block: 8 bytes, then a head and two items per stock.
std::string PowerBlock(const std::vector<std::pair<uint16_t, std::string>>& stocks) {
  // The 8 leading bytes stay zero. Each stock contributes a head item, marked by -1 and carrying
  // its market and code, followed by two data items.
  std::string out(8, '\0');
  int32_t date = 1700000000;
  for (auto& [market, code] : stocks) {
    ChuquanPacketItem h{};
    h.head.marker = -1;
    h.head.market = market;
    // Only `code.size()` bytes are copied into the zeroed item, so a short code such as "60"
    // leaves zeros after it.
    std::memcpy(h.head.code, code.data(), code.size());
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    for (int i = 0; i < 2; ++i) {
      ChuquanPacketItem d{};
      // Dates step by 100 days: 1700000000 plus 8640000 gives 1708640000, then 1717280000. The
      // dividends come out as 0.1 and 0.2.
      d.data.date = date += 86400 * 100;
      d.data.bonusShares = 0.3f;
      d.data.dividend = 0.1f * static_cast<float>(i + 1);
      out.append(reinterpret_cast<const char*>(&d), sizeof d);
    }
  }
  return out;
}

// After the 8-byte lead, each code becomes a 166-byte record with "SH" at offset 0, the code at
// offset 4 and zeros elsewhere.
std::string FinBlock(const std::vector<std::string>& codes) {
  std::string out(8, '\0');
  for (const std::string& c : codes) {
    std::string rec(166, '\0');
    rec.replace(0, 2, "SH");
    rec.replace(4, c.size(), c);
    out += rec;
  }
  return out;
}

TEST(DataNotice, BlockLayoutsAreCheckedBeforeUse) {
  // A lead with no stocks, the unknown market 0x4242, the short code "60" and 40 bytes of 0x07 are
  // all refused.
  EXPECT_TRUE(CheckChuquanBlock(PowerBlock({{MARKET_SH, "600000"}})));
  EXPECT_FALSE(CheckChuquanBlock(std::string(8, '\0')));
  EXPECT_FALSE(CheckChuquanBlock(PowerBlock({{0x4242, "600000"}})));
  EXPECT_FALSE(CheckChuquanBlock(PowerBlock({{MARKET_SH, "60"}})));
  EXPECT_FALSE(CheckChuquanBlock(std::string(8, '\0') + std::string(40, '\x07')));
  // A financial block must be the lead plus a whole number of 166-byte records, with at least one
  // record and all-digit codes; one extra byte, "60000A" or an empty block fails.
  EXPECT_TRUE(CheckCaiwuBlock(FinBlock({"600000", "000001"})));
  EXPECT_FALSE(CheckCaiwuBlock(FinBlock({"600000"}) + "x"));
  EXPECT_FALSE(CheckCaiwuBlock(FinBlock({"60000A"})));
  EXPECT_FALSE(CheckCaiwuBlock(std::string(8, '\0')));
}

class DataNoticeStores : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(stores.Open());
    // The kinds 1 and 4 given here are the ones `ChuquanCount` reads back for the two stocks.
    stores.Doc().m_stockData.AddOrRenameStock("600000", "A", "A", 1);
    stores.Doc().m_stockData.AddOrRenameStock("000001", "B", "B", 4);
  }
  int ChuquanCount(const char* code, int kind) {
    ChuquanRecord* items = nullptr;
    int n = stores.Doc().m_stockData.GetChuquanList(code, kind, items);
    // A negative count means the stock has no base information yet, so it is read as zero items.
    return n < 0 ? 0 : n;  // no base information yet: no items
  }
  std::string Stored(const char* key) {
    // The data versions are stored as keys of the PLIMO section in cfg/system.ini.
    return zv::GetPrivateProfileString("PLIMO", key, "", zv::StorePath("cfg\\system.ini"));
  }
  zvtest::TempRoot root;
  CSessionStores stores;
  ScriptedWeb web;
  const std::string base = "http://w.test:8090/q/";
  // Both versions are 13 characters, above the 10-character minimum for a new version.
  const std::string v1 = "20261214-0001", v2 = "20261214-0002";
};

TEST_F(DataNoticeStores, ExRightsAreAppliedThenTheirVersionRecorded) {
  web.replies["http://w.test:8090/d/power.dat"] = PowerBlock({{MARKET_SH, "600000"}, {MARKET_SZ, "000001"}});
  CDataNoticeHandler handler(web, stores.Compute());
  handler.SetWebBase(base);
  // The first pair is the ex-rights version and URL, the second the financial pair. "short" has
  // only 5 characters, so one job comes back.
  auto jobs = handler.Handle(MakeDataFileNotice(v1, "http://w.test:8090/d/power.dat", "short", "http://w.test:8090/d/x.fin"));
  ASSERT_EQ(jobs.size(), 1u);  // a version of 10 characters or fewer is never new
  EXPECT_EQ(jobs[0].result, CDataNoticeHandler::kApplied);
  // Each stock received both of its items, the SH stock under kind 1 and the SZ stock under kind
  // 4.
  EXPECT_EQ(ChuquanCount("600000", 1), 2);
  EXPECT_EQ(ChuquanCount("000001", 4), 2);
  EXPECT_EQ(Stored("power"), v1);
  // The same version again is not fetched.
  EXPECT_TRUE(handler.Handle(MakeDataFileNotice(v1, "http://w.test:8090/d/power.dat", "", "")).empty());
  // Only the first notice caused a fetch.
  EXPECT_EQ(web.asked.size(), 1u);
}

// A version in quotes is stored as a quoted value, which reads back without them: the same
// version again must not count as new.
TEST_F(DataNoticeStores, QuotedVersionIsNotNewAgain) {
  web.replies["http://w.test:8090/d/power.dat"] = PowerBlock({{MARKET_SH, "600000"}});
  CDataNoticeHandler handler(web, stores.Compute());
  handler.SetWebBase(base);
  // Both double and single quotes are tried. Each quoted form must compare equal to its unquoted
  // readback.
  for (const std::string& version : {"\"" + v1 + "\"", "'" + v2 + "'"}) {
    SCOPED_TRACE(version);
    auto jobs = handler.Handle(MakeDataFileNotice(version, "http://w.test:8090/d/power.dat", "", ""));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].result, CDataNoticeHandler::kApplied);
    EXPECT_FALSE(IsNewDataVersion(version, "power"));
    EXPECT_TRUE(handler.Handle(MakeDataFileNotice(version, "http://w.test:8090/d/power.dat", "", "")).empty());
  }
  // Two fetches were made, one for each distinct version.
  EXPECT_EQ(web.asked.size(), 2u);
}

// The version text goes into cfg/system.ini as a value: one that could write other lines there
// (the home page address, say), or that could never read back equal, is refused and not fetched.
TEST_F(DataNoticeStores, VersionTextMustBePrintable) {
  web.replies["http://w.test:8090/d/power.dat"] = PowerBlock({{MARKET_SH, "600000"}});
  CDataNoticeHandler handler(web, stores.Compute());
  handler.SetWebBase(base);
  for (const std::string& version : {std::string("20261214\r\n[PLIMO]\r\nHomePage=x"), std::string("20261214-0003\n"),
                                    std::string("2026\t1214-0003"), std::string(" 20261214-0003"),
                                    std::string("20261214-0003 "), std::string("20261214\x7F" "0003")}) {
    // CR, LF, tab, DEL and leading or trailing spaces are each refused before any fetch happens.
    EXPECT_FALSE(IsNewDataVersion(version, "power")) << version;
    EXPECT_TRUE(handler.Handle(MakeDataFileNotice(version, "http://w.test:8090/d/power.dat", "", "")).empty());
  }
  EXPECT_TRUE(web.asked.empty());
  // Nothing was stored, and the injected HomePage line never reached the file.
  EXPECT_EQ(Stored("power"), "");
  EXPECT_EQ(Stored("HomePage"), "");
  // High GBK bytes and an inner space are accepted.
  const std::string gbk = "20261214 " + zv::Utf8ToGbk("版本") + "-1";
  EXPECT_TRUE(IsNewDataVersion(gbk, "power"));
}

TEST_F(DataNoticeStores, NothingIsRecordedUnlessTheFileWasApplied) {
  // An 8-byte lead followed by 60 bytes of 0x05 fails the block check after a successful fetch.
  web.replies["http://w.test:8090/d/bad.dat"] = std::string(8, '\0') + std::string(60, '\x05');
  web.replies["http://w.test:8090/d/cwsj.fin"] = FinBlock({"600000"});
  CDataNoticeHandler handler(web, stores.Compute());
  handler.SetWebBase(base);
  struct Case {
    const char* url;
    CDataNoticeHandler::Result result;
    size_t asked;
  } cases[] = {
      {"http://other.test:8090/d/power.dat", CDataNoticeHandler::kRefused, 0},
      {"http://w.test:8090/d/missing.dat", CDataNoticeHandler::kFetchFailed, 1},
      {"http://w.test:8090/d/bad.dat", CDataNoticeHandler::kBadFormat, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    web.asked.clear();
    auto jobs = handler.Handle(MakeDataFileNotice(v2, c.url, "", ""));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].result, c.result);
    EXPECT_EQ(web.asked.size(), c.asked);
    EXPECT_EQ(Stored("power"), "");
  }
  // None of the three notices applied any items.
  EXPECT_EQ(ChuquanCount("600000", 1), 0);

  // A financial block waits, checked, in a private folder until an import takes it.
  auto jobs = handler.Handle(MakeDataFileNotice("", "", v2, "http://w.test:8090/d/cwsj.fin"));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].result, CDataNoticeHandler::kKept);
  EXPECT_EQ(Stored("fin"), "");
  std::string kept;
  ASSERT_TRUE(zv::ReadWholeFile(jobs[0].keptPath, kept));
  EXPECT_EQ(kept, FinBlock({"600000"}));
  struct stat st{};
  // The folder holding the kept file must be private to the owner, with mode 0700.
  ASSERT_EQ(::stat(jobs[0].keptPath.substr(0, jobs[0].keptPath.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string imported;
  // The callback receives the kept path and its boolean result decides success. The same version
  // is fetched again because none was recorded earlier.
  handler.SetCaiwuImport([&](const std::string& path) { return zv::ReadWholeFile(path, imported); });
  jobs = handler.Handle(MakeDataFileNotice("", "", v2, "http://w.test:8090/d/cwsj.fin"));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].result, CDataNoticeHandler::kApplied);
  EXPECT_EQ(imported, FinBlock({"600000"}));
  // The financial version is recorded only after the import succeeds.
  EXPECT_EQ(Stored("fin"), v2);
}

}  // namespace
