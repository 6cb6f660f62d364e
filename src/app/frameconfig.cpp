/*
 * Turns a client configuration that has already been read into the frame's settings, and writes
 * its sub-bar rows into the skin settings file. ApplyClientConfig goes through the key values
 * first, then the section lines, keeping up to 40 rows per bar together with each row's command
 * id. WriteSubBarSections later joins those rows into one comma list per key. ReadDeployHomePages
 * fills the home-page addresses from a separate file.
 */
#include "app/frameconfig.h"

#include <cstdlib>

#include "platform/gbk.h"
#include "platform/profile.h"

// Example: "A;12;3;f.bmp;1;" gives five fields. "A;;B;" gives one, because the empty field stops
// the read, and text after the last ';' is dropped.
SubBarRow ParseSubBarRow(const std::string& row) {
  SubBarRow r;
  size_t pos = 0;
  while (r.count < 5) {
    const size_t semi = row.find(';', pos);
    if (semi == std::string::npos || semi == pos) break;
    r.fields[r.count++] = row.substr(pos, semi - pos);
    pos = semi + 1;
  }
  return r;
}

namespace {

std::string Cut(const std::string& value, size_t field) {
  return value.substr(0, zv::GbkPrefixLength(value, field - 1));
}

}  // namespace

FrameConfig ApplyClientConfig(const ClientConfig& config, int previousNavigation) {
  FrameConfig f;
  f.edition = config.edition;
  f.navigation = previousNavigation;
  // A repeated key overwrites the earlier value. atoi turns text that is not a number into 0.
  for (const auto& [key, value] : config.keys) {
    if (key == "skin") f.skinStyle = std::atoi(value.c_str());
    else if (key == "toolbartype") f.toolbarType = std::atoi(value.c_str());
    else if (key == "navi" && (value == "0" || value == "1")) f.navigation = value == "1";
    else if (key == "right") f.right = Cut(value, 256);
    else if (key == "tname") f.title = Cut(value, 128);
    else if (key == "nameall") f.nameAll = Cut(value, 1024);
    else if (key == "simname") f.simName = Cut(value, 1024);
    else if (key == "welcome") f.welcome = Cut(value, 1024);
    else if (key == "jcpt") f.mailPage = value;
  }
  int section = -1;  // -1: "<menu>", whose rows are not used
  // Lines before any marker, or after "<menu>", are skipped. Rows past 40 per bar are dropped, and
  // subBarIds stays index-aligned with subBars.
  for (const std::string& line : config.sectionLines) {
    if (line == "<toolbar>") section = 0;
    else if (line == "<toolbar2>") section = 1;
    else if (line == "<menu>") section = -1;
    else if (section >= 0 && f.subBars[section].size() < FrameConfig::kMaxSubBarRows) {
      SubBarRow row = ParseSubBarRow(line);
      f.subBars[section].push_back(row);
      f.subBarIds[section].push_back(std::atoi(row.fields[1].c_str()));
    }
  }
  // Example: right "X" with edition 2 gives "X|PC|2".
  f.clientTag = f.right + "|PC|" + std::to_string(f.edition);
  return f;
}

void ReadDeployHomePages(FrameConfig& config, const std::string& systemIniPath) {
  const zv::ProfileFile ini(systemIniPath);
  config.homePages[0] = ini.GetString("Deploy", "HomePage");
  config.homePages[1] = ini.GetString("Deploy", "HomePage2");
}

bool WriteSubBarSections(const FrameConfig& config, const std::string& skinIniPath) {
  zv::ProfileFile ini(skinIniPath);
  for (int bar = 0; bar < 2; ++bar) {
    std::string lists[5];  // titles, files, widths, ids, half heights
    for (const SubBarRow& row : config.subBars[bar]) {
      const std::string items[5] = {row.fields[0], row.fields[3], row.fields[0] == "SEP" ? "0" : "1", row.fields[2],
                                    row.fields[4]};
      // Only the first row adds no comma. A list that is still empty gets a comma before every
      // later item, which keeps the positions of the five lists aligned.
      for (int k = 0; k < 5; ++k) lists[k] += (lists[k].empty() && &row == &config.subBars[bar].front() ? "" : ",") + items[k];
    }
    // Ids and half heights are written only for toolbar type 2; otherwise those keys are written
    // empty.
    if (config.toolbarType != 2) lists[3].clear(), lists[4].clear();
    const std::string section = "SubBar_" + std::to_string(bar + 1);
    const char* keys[5] = {"BtTitle", "BtFile", "BtWidth", "BtId", "BtHalfHeight"};
    for (int k = 0; k < 5; ++k) ini.WriteString(section, keys[k], lists[k]);
  }
  // The result of Save is the result of the whole write.
  return ini.Save();
}
