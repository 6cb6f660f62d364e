#pragma once
// --proxy socks4|socks4a|socks5|http://[USER:PASSWORD@]HOST:PORT of the network commands.
#include <string>

#include "net/connconfig.h"

namespace zvtool {

// False with the reason when the text is not such a proxy.
bool ParseProxyOption(const std::string& text, ProxyConfig& out, std::string& why);

}  // namespace zvtool
