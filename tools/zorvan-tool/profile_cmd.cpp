// "zorvan-tool profile add-missing FROM INTO": the keys of the profile file FROM that INTO lacks
// are written into INTO (created when missing, written through a link, refused when it is no
// regular file the user may read and write); INTO's own values stay. scripts/run installs the
// shipped skin settings this way without undoing a user's. "profile set FILE SECTION KEY VALUE"
// writes one value (UTF-8 given, GBK stored).
#include <iostream>

#include "command.h"
#include "platform/gbk.h"
#include "platform/profile.h"

namespace {

int Profile(const zvtool::Args& args) {
  const char* usage = "profile add-missing FROM INTO | profile set FILE SECTION KEY VALUE";
  if (args.size() == 5 && args[0] == "set") {
    if (!zv::WritePrivateProfileString(zv::Utf8ToGbk(args[2]), zv::Utf8ToGbk(args[3]), zv::Utf8ToGbk(args[4]), args[1])) {
      std::cerr << "zorvan-tool profile: cannot write " << args[1] << "\n";
      return 1;
    }
    return 0;
  }
  if (args.size() != 3 || args[0] != "add-missing") return zvtool::Usage(usage);
  zv::ProfileFile from;
  if (!from.Load(args[1])) {
    std::cerr << "zorvan-tool profile: cannot read " << args[1] << "\n";
    return 1;
  }
  std::string why;
  const int added = zv::AddMissingKeysToFile(args[2], from, &why);
  if (added < 0) {
    std::cerr << "zorvan-tool profile: " << args[2] << " left as it is: " << why << "\n";
    return 1;
  }
  std::cout << added << " keys added\n";
  return 0;
}
ZORVAN_TOOL_COMMAND("profile", "profile add-missing FROM INTO (keys of FROM that INTO lacks) | profile set FILE SECTION KEY VALUE", Profile);

}  // namespace
