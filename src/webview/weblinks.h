#pragma once
// What a navigation inside a web view asks for. Pages ask the terminal for things through
// pseudo-links on the host "btreeid"; everything else is an ordinary address. No Qt here.
#include <string>

enum class WebLinkKind {
  Normal,    // an ordinary address: navigated, subject to the host check
  In,        // "btreeid/in<address>": the address in the same view
  Out,       // "btreeid/out<address>": the address in the desktop browser
  IeTitle,   // "btreeid/ietitle/<title>http...": the address in the web page dialog
  PageWord,  // "http://btreeid/<word>": a page word for the main frame
  Cancel,    // a pseudo-link of no known form: cancelled, nothing else
};

struct WebLink {
  WebLinkKind kind = WebLinkKind::Normal;
  std::string target;  // the address (In, Out, IeTitle) or the page word
  std::string title;   // IeTitle only, still percent-encoded as it came
};

// The pseudo-link test and its order: "btreeid" must stand after the first character; "in",
// "out" and "ietitle/" likewise; "http://btreeid/" anywhere.
WebLink ClassifyWebLink(const std::string& url);
