// zorvan-tool shortcode TEXT: what the quote board does for a typed short code.
#include <iostream>

#include "command.h"
#include "quoteboard/reportpage.h"
#include "platform/gbk.h"

namespace {

int ShortCode(const zvtool::Args& args) {
  if (args.size() != 1) return zvtool::Usage("shortcode TEXT");
  // Each field below is printed only when it is non-negative, so a negative value means the short
  // code does not set it.
  const ShortCodeAction a = DescribeShortCode(args[0]);
  std::cout << "kind=" << ShortCodeKindName(a.kind) << "\n";
  // The tab caption is GBK text and is converted to UTF-8 for the terminal.
  if (a.tab >= 0) std::cout << "page=" << a.tab << " " << zv::GbkToUtf8(ReportTabCaption(a.tab)) << "\n";
  if (a.stockKind >= 0) std::cout << "stock_kind=" << a.stockKind << "\n";
  if (a.columnId >= 0) std::cout << "column=" << a.columnId << "\n";
  if (a.nineMarket >= 0) std::cout << "nine_market=" << a.nineMarket << "\n";
  if (a.command >= 0) std::cout << "command=" << a.command << "\n";
  return 0;
}

}  // namespace

ZORVAN_TOOL_COMMAND("shortcode", "shortcode TEXT", ShortCode);
