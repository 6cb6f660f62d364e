#pragma once
// The service's information pages: which page a command or a caption area opens, the access
// token posted with a page, the request (address and form fields) and the small local page that
// hands such a request to the desktop browser. No window here.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Title (UTF-8) and page number of the information commands ID_INFO_TOPICS..ID_INFO_VALUE and
// of the navigation buttons ID_BTN_INFO_DAILY_STOCK..ID_BTN_INFO_NOTICES and
// ID_BTN_INFO_INDUSTRY..ID_BTN_INFO_CARDS; false for ids that open nothing.
bool InfoPageOfCommand(int id, std::string* titleUtf8, int* page);
// "zx_%03d".
std::string InfoPageWord(int page);
// "%d|%d|%d|%s|%04x%04x": edition, web session, seconds since 1970, local address of the quote
// connection, then the processor feature word and signature word of GetMachineId's 8 bytes.
std::string InfoAccessToken(int edition, int32_t webSession, int64_t now, const std::string& localAddress,
                            const uint8_t machineId[8]);

struct WebPageRequest {
  std::string title;  // UTF-8
  std::string url;
  std::vector<std::pair<std::string, std::string>> form;  // posted when not empty
  // Set: the company page of this stock on the web server (url is its address); a web view
  // opens it through its own F10 navigation.
  std::string f10Stock;
  // The form as an application/x-www-form-urlencoded body.
  std::string FormBody() const;
};

// "%s/status.php" on the information server with a=<page word>, k=<enciphered token> and, for
// the mail page (page 31), id=<mail page id>, else stockid=<code>. Values are cut to 519 bytes.
WebPageRequest BuildInfoPageRequest(const std::string& titleUtf8, const std::string& infoBase,
                                    const std::string& pageWord, const std::string& token,
                                    const std::string& stockCode, const std::string& mailId);
// The company page (page 30) goes to the web server's F10 page of the stock when there is no
// information server to post it to.
bool CompanyPageOnWebServer(const std::string& infoBase, const std::string& pageWord);
WebPageRequest BuildCompanyPageRequest(const std::string& titleUtf8, const std::string& webBase,
                                       const std::string& stockCode);
// A web-server page with a count that keeps any cache from answering.
std::string WebPageUrl(const std::string& webBase, const std::string& page, int64_t count);

// What a page word of a "http://btreeid/<word>" link asks of the frame.
struct WebLinkAction {
  enum Kind { None, ShowBoard, ShortCode, MinuteChart, KlineChart } kind = None;
  std::string shortCode;  // ShortCode: run on the quote board
  std::string code;       // charts: the code with its market prefix ("SH600000")
  int key = 0;            // charts: period key, 1 minute chart, 2..9 K-line periods
};
WebLinkAction ParseWebLinkWord(const std::string& word);
// Kind of a code written with a market prefix "SH", "SZ", "HK", "EB" or "BL"; the prefix is
// taken off the text. An unknown prefix asks with market word 0.
int GetKindOfPrefixedCode(std::string& code);
