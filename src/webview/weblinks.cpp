/*
 * Sorts an address into the pseudo-link kinds by plain substring search, in a fixed order: in,
 * out, ietitle/, then the page word.
 */
#include "webview/weblinks.h"

namespace {

// Position of what after the first character, or npos.
size_t FindAfterFirst(const std::string& s, const char* what) { return s.empty() ? std::string::npos : s.find(what, 1); }

}  // namespace

WebLink ClassifyWebLink(const std::string& url) {
  WebLink link;
  // Any "btreeid" after the first character makes the address a pseudo-link, which stays Cancel
  // unless a later test matches.
  if (FindAfterFirst(url, "btreeid") == std::string::npos) return link;
  link.kind = WebLinkKind::Cancel;
  struct Prefix {
    const char* text;
    WebLinkKind kind;
  };
  for (const Prefix& p : {Prefix{"btreeid/in", WebLinkKind::In}, Prefix{"btreeid/out", WebLinkKind::Out}}) {
    const size_t at = FindAfterFirst(url, p.text);
    if (at == std::string::npos) continue;
    link.kind = p.kind;
    link.target = url.substr(at + std::char_traits<char>::length(p.text));
    return link;
  }
  static const std::string kTitle = "btreeid/ietitle/";
  if (size_t at = FindAfterFirst(url, kTitle.c_str()); at != std::string::npos) {
    const std::string rest = url.substr(at + kTitle.size());
    const size_t http = FindAfterFirst(rest, "http");
    if (http == std::string::npos) return link;  // no address: cancelled only
    link.kind = WebLinkKind::IeTitle;
    link.title = rest.substr(0, http);
    link.target = rest.substr(http);
    return link;
  }
  static const std::string kWord = "http://btreeid/";
  if (size_t at = url.find(kWord); at != std::string::npos) {
    link.kind = WebLinkKind::PageWord;
    link.target = url.substr(at + kWord.size());
  }
  return link;
}
