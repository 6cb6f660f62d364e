#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/commandids.h"

namespace {

struct Entry {
  std::string name;
  std::string value;  // as written: a number, or anything else (an alias, an implicit value)
  int line = 0;
};

// The enumerators of the id header as written: menus, skins and saved tool bars carry these
// numbers, so two names on one number (or a name without its own number) is what goes wrong
// when several people add ids at once.
std::vector<Entry> HeaderEntries() {
  std::ifstream in(ZORVAN_TEST_DATA "/../../src/platform/commandids.h");
  std::vector<Entry> out;
  std::string line;
  bool inside = false;
  const std::regex entry(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*(=\s*([^,/]*?))?\s*,)");
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.find("enum CommandId") != std::string::npos) inside = true;
    else if (inside && line.rfind("};", 0) == 0) inside = false;
    else if (std::smatch m; inside && std::regex_search(line, m, entry)) out.push_back({m[1], m[3], n});
  }
  return out;
}

}  // namespace

TEST(CommandIds, EveryNumberHasOneName) {
  const std::vector<Entry> entries = HeaderEntries();
  ASSERT_GT(entries.size(), 250u) << "the header was not read";
  std::map<std::string, const Entry*> byName, byValue;
  for (const Entry& e : entries) {
    const auto [n, newName] = byName.emplace(e.name, &e);
    EXPECT_TRUE(newName) << e.name << " twice";
    if (!std::regex_match(e.value, std::regex("[0-9]+"))) {
      ADD_FAILURE() << e.name << " (line " << e.line << ") needs a number of its own, not '" << e.value << "'";
      continue;
    }
    const std::string value = std::to_string(std::stoi(e.value));
    const auto [v, newValue] = byValue.emplace(value, &e);
    EXPECT_TRUE(newValue) << value << " is both " << v->second->name << " (line " << v->second->line << ") and "
                          << e.name << " (line " << e.line << ")";
  }
}

TEST(CommandIds, ParsedNumbersAreTheCompiledOnes) {
  // Ties the text the other test reads to the enum the code compiles.
  std::map<std::string, int> parsed;
  for (const Entry& e : HeaderEntries()) parsed[e.name] = std::atoi(e.value.c_str());
  const std::pair<const char*, int> compiled[] = {
      {"ID_DATA_DOWNLOAD", ID_DATA_DOWNLOAD},     {"ID_TECH_ANALYSIS", ID_TECH_ANALYSIS},
      {"ID_KV_MULTI_DAY", ID_KV_MULTI_DAY},       {"ID_BTN_WATCH_LIST", ID_BTN_WATCH_LIST},
      {"IDR_KLINE_TEMPLATE", IDR_KLINE_TEMPLATE}, {"ID_KV_TOOL_DELETE", ID_KV_TOOL_DELETE},
  };
  for (const auto& [name, value] : compiled) EXPECT_EQ(parsed[name], value) << name;
}
