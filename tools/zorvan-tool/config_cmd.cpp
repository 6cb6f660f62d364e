// zorvan-tool config write|read|set: the client configuration "cfg\ZorvanMnE.ini" through the
// cipher plug-in (<root>/plugin/libEncrypt.so, or --plugin PATH). Texts are UTF-8 here and
// GBK in the file.
#include <iostream>

#include "command.h"
#include "net/encryptedlinefile.h"
#include "platform/gbk.h"

namespace {

// Reads and writes the client configuration file, which is kept encrypted line by line through a
// cipher plug-in. write stores each given line as a record, read prints every line decrypted, and
// set changes the value of one key. Arguments arrive as UTF-8 and are converted to GBK before they
// reach the file, and read converts the lines back.
const char* const kUsage =
    "config [--plugin PATH] write LINE... | config read | config set KEY VALUE\n"
    "  write: each LINE (KEY=VALUE, or a section line such as <toolbar>) becomes one record";

int Config(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {"plugin"});
  for (auto& [name, value] : o.options)
    if (name != "plugin") return zvtool::Usage(kUsage);
  if (o.words.empty()) return zvtool::Usage(kUsage);
  // Without --plugin, Get returns an empty text, which CCipherLibrary receives as given.
  CCipherLibrary cipher(o.Get("plugin"));
  const std::string path = CEncryptedLineFile::DefaultPath();
  CEncryptedLineFile file(path, cipher);
  const std::string& verb = o.words[0];
  if (verb == "write") {
    std::vector<std::string> lines;
    // write with no LINE passes an empty list to WriteLines.
    for (size_t i = 1; i < o.words.size(); ++i) lines.push_back(zv::Utf8ToGbk(o.words[i]));
    std::string error;
    if (!file.WriteLines(lines, &error)) {
      std::cerr << "config write: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (verb == "read" && o.words.size() == 1) {
    // The decrypt capability is checked before the file is opened, so a missing plug-in is
    // reported as such and not as an unreadable file.
    if (!cipher.CanDecrypt()) {
      std::cerr << "config read: the cipher plug-in or its DecryptNoUrl is missing\n";
      return 1;
    }
    if (!file.Open()) {
      std::cerr << "config read: cannot read " << path << "\n";
      return 1;
    }
    std::string line;
    while (file.ReadLine(line)) std::cout << zv::GbkToUtf8(line) << "\n";
    return 0;
  }
  if (verb == "set" && o.words.size() == 3) {
    if (!file.SetValue(zv::Utf8ToGbk(o.words[1]), zv::Utf8ToGbk(o.words[2]))) {
      std::cerr << "config set: no line of key " << o.words[1]
                << " before <toolbar>, or the file or the plug-in is missing\n";
      return 1;
    }
    return 0;
  }
  return zvtool::Usage(kUsage);
}

// Registers the command at static initialisation.
ZORVAN_TOOL_COMMAND("config", kUsage, Config);

}  // namespace
