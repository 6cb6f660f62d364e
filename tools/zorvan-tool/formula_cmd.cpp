// "zorvan-tool formula SUBCOMMAND ...": compile and run formulas of the formula engine.
#include "formula_cmd.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "datastore/records.h"
#include "formula/formularengine.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace zvtool {

std::vector<FormulaSubcommand>& FormulaRegistry() {
  static std::vector<FormulaSubcommand> subs;
  return subs;
}
bool RegisterFormulaSubcommand(FormulaSubcommand c) {
  FormulaRegistry().push_back(std::move(c));
  return true;
}
const std::vector<FormulaSubcommand>& FormulaSubcommands() { return FormulaRegistry(); }

}  // namespace zvtool

namespace {

using zvtool::Args;

int FormulaUsage() {
  std::cerr << "usage: zorvan-tool [--root DIR] formula SUBCOMMAND ...\n";
  for (auto& s : zvtool::FormulaSubcommands()) std::cerr << "  formula " << s.usage << "\n";
  return 2;
}

int Formula(const Args& args) {
  if (args.empty()) return FormulaUsage();
  for (auto& s : zvtool::FormulaSubcommands())
    if (s.name == args[0]) return s.run(Args(args.begin() + 1, args.end()));
  std::cerr << "zorvan-tool formula: unknown subcommand '" << args[0] << "'\n";
  return FormulaUsage();
}
ZORVAN_TOOL_COMMAND("formula", "formula SUBCOMMAND ... (formula with no arguments lists them)",
                    Formula);

// Formula text from the command line (UTF-8) in the engine's form: GBK, ASCII lower case.
std::string EngineText(const std::string& utf8) {
  std::string text = zv::Utf8ToGbk(utf8);
  zv::GbkAsciiLower(text);
  return text;
}

void PrintError(const CFormularEngine& e) {
  std::string text;
  int pos;
  e.GetError(text, pos);
  std::cout << "ERROR " << pos << " " << zv::GbkToUtf8(text) << "\n";
}

int Check(const Args& args) {
  auto o = zvtool::ParseOptions(args, {"text"});
  if (!o.Has("text")) return zvtool::Usage("formula check --text 'FORMULA'");
  KlineRecord dummy{};
  CFormularEngine e(0, 999, &dummy, EngineText(o.Get("text")));
  e.Compile();
  if (e.m_errorPos != -1) {
    PrintError(e);
    return 1;
  }
  std::cout << "OK\n";
  return 0;
}
ZORVAN_FORMULA_SUBCOMMAND("check", "check --text 'FORMULA'", Check);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM", Beijing time.
bool ParseBarTime(const std::string& s, int32_t& t) {
  int y, mo, d, h = 0, mi = 0;
  char tail;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d%c", &y, &mo, &d, &h, &mi, &tail) == 5 ||
      std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) == 3) {
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59) return false;
    t = int32_t(zv::MakeLocalTime(y, mo, d, h, mi));
    return true;
  }
  return false;
}

bool ParseFloat(const std::string& s, float& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtof(s.c_str(), &end);
  return end && *end == '\0';
}

// The bar CSV "time,open,high,low,close,volume,amount" with a header line.
bool ReadBars(const std::string& path, std::vector<KlineRecord>& bars,
              std::vector<std::string>& times, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (lineNo == 1 && line.rfind("time", 0) == 0) continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) f.push_back(cell);
    KlineRecord k{};
    float v[6];
    bool ok = f.size() == 7 && ParseBarTime(f[0], k.time);
    for (int i = 0; ok && i < 6; ++i) ok = ParseFloat(f[size_t(i) + 1], v[i]);
    if (!ok) {
      error = path + ":" + std::to_string(lineNo) + ": not a bar line";
      return false;
    }
    k.open = v[0];
    k.high = v[1];
    k.low = v[2];
    k.close = v[3];
    k.volume = v[4];
    k.amount = v[5];
    bars.push_back(k);
    times.push_back(f[0]);
  }
  return true;
}

int Run(const Args& args) {
  const char* usage = "formula run --bars FILE.csv --text 'FORMULA' [--param NAME=VALUE ...]";
  auto o = zvtool::ParseOptions(args, {"bars", "text", "param"});
  if (!o.Has("bars") || !o.Has("text") || !o.words.empty()) return zvtool::Usage(usage);
  std::vector<KlineRecord> bars;
  std::vector<std::string> times;
  std::string error;
  if (!ReadBars(o.Get("bars"), bars, times, error)) {
    std::cerr << "zorvan-tool formula run: " << error << "\n";
    return 1;
  }
  if (bars.empty()) {
    std::cerr << "zorvan-tool formula run: no bars\n";
    return 1;
  }
  CFormularEngineExt e(0, int(bars.size()) - 1, bars.data(), EngineText(o.Get("text")));
  for (const std::string& p : o.GetAll("param")) {
    size_t eq = p.find('=');
    float value;
    if (eq == std::string::npos || eq == 0 || !ParseFloat(p.substr(eq + 1), value)) {
      std::cerr << "zorvan-tool formula run: bad --param '" << p << "'\n";
      return 2;
    }
    int r = e.AddParameter(EngineText(p.substr(0, eq)), value);
    if (r != 0) {
      std::cerr << "zorvan-tool formula run: parameter '" << p.substr(0, eq)
                << (r == 1 ? "' is past the eighth\n" : "' is a keyword or used twice\n");
      return 2;
    }
  }
  int rc = e.Calculate();
  if (rc != FORMULAR_OK) {
    if (e.m_errorPos != -1) {
      PrintError(e);
    } else {
      std::cerr << "zorvan-tool formula run: " << zv::GbkToUtf8(e.m_errorText) << " (" << rc
                << ")\n";
    }
    return 1;
  }
  const int n = e.GetLineCount();
  const int count = int(bars.size());
  std::vector<std::vector<float>> values(size_t(n), std::vector<float>(size_t(count), 0.0f));
  std::vector<int> first(size_t(n), 0), last(size_t(n), -1);
  std::cout << "time";
  for (int i = 0; i < n; ++i) {
    CFormularLine line;
    line.m_values = values[size_t(i)].data();
    std::string name;
    int idx = i;
    if (e.GetLine(idx, line, name) == 0) {
      first[size_t(i)] = line.m_first;
      last[size_t(i)] = line.m_last;
    }
    std::cout << "," << zv::GbkToUtf8(name);
  }
  std::cout << "\n";
  char buf[64];
  for (int b = 0; b < count; ++b) {
    std::cout << times[size_t(b)];
    for (int i = 0; i < n; ++i) {
      std::cout << ",";
      if (b >= first[size_t(i)] && b <= last[size_t(i)]) {
        std::snprintf(buf, sizeof buf, "%.9g", double(values[size_t(i)][size_t(b)]));
        std::cout << buf;
      }
    }
    std::cout << "\n";
  }
  return 0;
}
ZORVAN_FORMULA_SUBCOMMAND("run",
                          "run --bars FILE.csv --text 'FORMULA' [--param NAME=VALUE ...]", Run);

}  // namespace
