/*
 * Checks for a newer client version. CheckUpdate builds the request from the [update] profile
 * values, fetches the reply and hands it to ParseReply. ParseReply reads the root attributes and
 * weighs the server version against the installed one with CompareVersions. PartAt splits one
 * dotted part at a time for that comparison.
 */
#include "net/updatecheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

#include "net/xmlreply.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr size_t kReplyRoom = 64 * 1024;
constexpr size_t kField = 259;

// One part of a dotted version: its leading number and what follows it.
struct Part {
  std::string digits;  // without leading zeros
  std::string rest;
};

Part PartAt(const std::string& v, size_t& pos) {
  Part p;
  size_t end = v.find('.', pos);
  std::string s = v.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  // Past the last part, pos becomes size()+1, one beyond the caller's `<= size()` test. So "2."
  // still yields an empty final part, while "2" simply stops.
  pos = end == std::string::npos ? v.size() + 1 : end + 1;
  size_t d = 0;
  while (d < s.size() && s[d] >= '0' && s[d] <= '9') ++d;
  p.digits = s.substr(0, d);
  // Leading zeros are dropped, so "007" equals "7", and "0" becomes empty, the same as a missing
  // part.
  p.digits.erase(0, p.digits.find_first_not_of('0'));
  p.rest = s.substr(d);
  return p;
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
  size_t pa = 0, pb = 0;
  // The loop runs until both strings are used up; a string that has ended contributes empty parts,
  // which compare as 0.
  while (pa <= a.size() || pb <= b.size()) {
    Part x = pa <= a.size() ? PartAt(a, pa) : Part{};
    Part y = pb <= b.size() ? PartAt(b, pb) : Part{};
    // More digits means a larger number: for "2.10" against "2.9", the parts "10" and "9" give 1.
    // Equal lengths fall back to byte order.
    if (x.digits.size() != y.digits.size()) return x.digits.size() < y.digits.size() ? -1 : 1;
    if (int c = x.digits.compare(y.digits)) return c < 0 ? -1 : 1;
    if (int c = x.rest.compare(y.rest)) return c < 0 ? -1 : 1;
  }
  return 0;
}

int CUpdateChecker::CheckUpdate() {
  std::string ini = zv::StorePath("cfg\\system.ini");
  zv::ProfileFile profile(ini);
  std::string path = profile.GetString("update", "URL");
  std::string product = profile.GetString("update", "product");
  m_installed = profile.GetString("update", "version");
  m_serverVersion.clear();
  m_url = JoinUrl(m_base, path) + "?product=" + UrlEncode(product) + "&version=" + UrlEncode(m_installed);
  std::string reply;
  WebGetOptions options;
  options.timeoutMs = m_timeoutMs;
  options.connectRetries = kConnectRetries;
  // A failed request answers 0, the same as being up to date; m_url stays set for RequestUrl.
  if (m_web.HttpGet(m_url, reply, kReplyRoom, options) < 0) return 0;
  return ParseReply(reply);
}

int CUpdateChecker::ParseReply(const std::string& text) {
  m_serverVersion.clear();
  XmlReply doc(text);
  xmlNode* root = doc.Root();
  if (!root) return 0;
  bool required = false;
  for (xmlAttr* a = root->properties; a; a = a->next) {
    std::string value = XmlReply::AttrText(a);
    // The version is cut to 259 bytes. required counts only when its value is exactly "TRUE".
    if (std::strcmp(reinterpret_cast<const char*>(a->name), "version") == 0)
      m_serverVersion = value.substr(0, kField);
    else if (std::strcmp(reinterpret_cast<const char*>(a->name), "required") == 0 && value == "TRUE")
      required = true;
  }
  if (m_serverVersion.empty()) return 0;
  // An empty installed version makes any server version newer.
  bool newer = m_installed.empty() || CompareVersions(m_serverVersion, m_installed) > 0;
  if (!newer) return 0;
  return required ? 2 : 1;
}
