// "zorvan-tool formula SUBCOMMAND ...": compile and run formulas of the formula engine.
#include "formula_cmd.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "command.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klinecsv.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/records.h"
#include "datastore/stockkind.h"
#include "formula/formulaedit.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "readonly_stores.h"

namespace zvtool {

// A function-local static is built on first call, so registrations made from other files' static
// initializers find the vector ready whatever order those files initialize in.
std::vector<FormulaSubcommand>& FormulaRegistry() {
  static std::vector<FormulaSubcommand> subs;
  return subs;
}
// The true result lets the macro store the call in a static bool, which is what runs it at static
// initialization; names are not checked for duplicates, and Formula takes the first match in
// registration order.
bool RegisterFormulaSubcommand(FormulaSubcommand c) {
  FormulaRegistry().push_back(std::move(c));
  return true;
}
const std::vector<FormulaSubcommand>& FormulaSubcommands() { return FormulaRegistry(); }

}  // namespace zvtool

namespace {

using zvtool::Args;

// Status 2 is the same status Usage gives for a bad command line.
int FormulaUsage() {
  std::cerr << "usage: zorvan-tool [--root DIR] formula SUBCOMMAND ...\n";
  for (auto& s : zvtool::FormulaSubcommands()) std::cerr << "  formula " << s.usage << "\n";
  return 2;
}

// args are the words after "formula": the first is matched exactly against the registered names
// and the rest go to that subcommand, so "formula run --bars x" calls Run with {"--bars", "x"}.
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
  // Run also passes parameter names through this, so a name given as "N" matches the lowered "n"
  // in the formula text.
  std::string text = zv::Utf8ToGbk(utf8);
  zv::GbkAsciiLower(text);
  return text;
}

// Prints "ERROR POS TEXT" on stdout, the same shape EditorCheck uses, so one reader handles
// failures from both check paths.
void PrintError(const CFormularEngine& e) {
  std::string text;
  int pos;
  e.GetError(text, pos);
  std::cout << "ERROR " << pos << " " << zv::GbkToUtf8(text) << "\n";
}

// The editor's test: KIND names the formula's kind; parameters as the editor's rows.
int EditorCheck(const zvtool::Options& o) {
  // Only the editor's three kinds go on to the test; "trade" and any unknown word stop here with
  // status 2 before any parameter is read.
  const std::string kind = o.Get("kind");
  FormularEditFields f;
  if (kind == "indicator") f.editKind = EDIT_KIND_INDICATOR;
  else if (kind == "screening") f.editKind = EDIT_KIND_CONDITION;
  else if (kind == "pattern") f.editKind = EDIT_KIND_KLINEMODE;
  else if (kind == "trade") {
    std::cerr << "zorvan-tool formula check: trade formulas have no editor and no test\n";
    return 2;
  } else {
    std::cerr << "zorvan-tool formula check: --kind takes indicator, screening, trade or pattern\n";
    return 2;
  }
  // Each --param fills the next editor row in the order given; rows beyond the last one given keep
  // their default-constructed contents.
  const auto params = o.GetAll("param");
  if (params.size() > size_t(kEditParamRows)) {
    std::cerr << "zorvan-tool formula check: at most " << kEditParamRows << " --param\n";
    return 2;
  }
  for (size_t row = 0; row < params.size(); ++row) {
    // NAME,MIN,MAX,DEFAULT: the editor's columns as it shows them.
    std::vector<std::string> cells;
    size_t i = 0;
    // Every comma splits and empty cells are kept: "N,1,100,12" gives "N", "1", "100", "12";
    // "N,1,,12" gives four cells with an empty MAX; "N,1" gives two and is refused.
    for (;;) {
      const size_t comma = params[row].find(',', i);
      cells.push_back(params[row].substr(i, comma == std::string::npos ? std::string::npos : comma - i));
      if (comma == std::string::npos) break;
      i = comma + 1;
    }
    if (cells.size() != 4) {
      std::cerr << "zorvan-tool formula check: --param takes NAME,MIN,MAX,DEFAULT\n";
      return 2;
    }
    // Only the name is converted to GBK; MIN, MAX and DEFAULT go to the test as the raw text
    // given.
    f.params[row][PARAM_NAME] = zv::Utf8ToGbk(cells[0]);
    f.params[row][PARAM_MIN] = cells[1];
    f.params[row][PARAM_MAX] = cells[2];
    f.params[row][PARAM_DEFAULT] = cells[3];
  }
  // Without --lines this is the empty string from Get's default.
  f.lines = o.Get("lines");
  f.source = zv::Utf8ToGbk(o.Get("text"));
  // Passed status 0 prints the result text; otherwise the test's own error position and text are
  // printed with status 1.
  const FormularTestResult r = TestFormular(f);
  if (r.Passed()) {
    std::cout << "OK " << zv::GbkToUtf8(r.ResultText()) << "\n";
    return 0;
  }
  std::cout << "ERROR " << r.errorPos << " " << zv::GbkToUtf8(r.errorText) << "\n";
  return 1;
}

// Without --kind only --text is read: --param and --lines are parsed but ignored, and any bare
// word brings the usage text.
int Check(const Args& args) {
  auto o = zvtool::ParseOptions(args, {"text", "kind", "param", "lines"});
  if (!o.Has("text") || !o.words.empty())
    return zvtool::Usage(
        "formula check [--kind indicator|screening|trade|pattern [--param NAME,MIN,MAX,DEFAULT ...] "
        "[--lines 'N;N']] --text 'FORMULA'");
  if (o.Has("kind")) return EditorCheck(o);
  // Only Compile is called here, over one zero-initialized record; an error position of -1 is the
  // engine's mark for success.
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
ZORVAN_FORMULA_SUBCOMMAND("check",
                          "check [--kind indicator|screening|trade|pattern [--param NAME,MIN,MAX,DEFAULT ...] "
                          "[--lines 'N;N']] --text 'FORMULA'",
                          Check);

// The bar CSV of the shared reader; each bar keeps the time form it was given in.
bool ReadBars(const std::string& path, std::vector<KlineRecord>& bars, std::vector<bool>& minuteForm,
              std::string& error) {
  // The whole file is read before parsing; minuteForm gets one flag per bar so Run can print each
  // time back in the form it was read.
  std::string text;
  if (!zv::ReadWholeFile(path, text)) {
    error = "cannot open " + path;
    return false;
  }
  zv::KlineCsvError err;
  if (!zv::ParseKlineCsvAnyTime(text, &bars, &minuteForm, &err)) {
    error = path + ":" + std::to_string(err.line) + ": " + err.message;
    return false;
  }
  return true;
}

// The stock MARKET:CODE of the data root's stock table: its kind, or -1 with a message.
int FindToolStock(CPlimoDoc& doc, const std::string& stockArg, std::string& code) {
  // The split is at the first colon: "SH:600000" gives market "SH" and code "600000"; "600000" or
  // "SH:" leave an empty part and are refused, as is any market other than upper-case SH or SZ.
  const size_t colon = stockArg.find(':');
  const std::string market = colon == std::string::npos ? "" : stockArg.substr(0, colon);
  code = colon == std::string::npos ? "" : stockArg.substr(colon + 1);
  if ((market != "SH" && market != "SZ") || code.empty()) {
    std::cerr << "zorvan-tool formula run: --stock takes SH:CODE or SZ:CODE\n";
    return -1;
  }
  // Without the table file, or when Open does not return 1, no kind can be found, so the command
  // stops with -1.
  if (!zv::FileExists(zv::StorePath("cfg\\stockdat.dat")) || doc.m_stockData.Open("") != 1) {
    std::cerr << "zorvan-tool formula run: no stock table in " << zv::DataRoot() << "\n";
    return -1;
  }
  const uint16_t m = market == "SH" ? MARKET_SH : MARKET_SZ;
  // The kind guessed from market and code is tried first, then every kind from 0 to KIND_SECTOR; a
  // guess of -1 is skipped, only kinds of the same market are searched, and the first kind whose
  // table holds the code wins.
  std::vector<int> kinds = {GetStockKind(m, code)};
  for (int k = 0; k <= KIND_SECTOR; ++k) kinds.push_back(k);
  for (int k : kinds) {
    StockRecord* rec = nullptr;
    if (k >= 0 && GetMarketOfKind(k) == m && doc.m_stockData.FindStock(code.c_str(), rec, k)) return k;
  }
  std::cerr << "zorvan-tool formula run: " << stockArg << " is not in the stock table\n";
  return -1;
}

// The document a run reads: the data root's formula libraries (references), and with a
// stock its stock table and K-line files (quote, base information, index and other stocks).
struct RunDocument {
  CPlimoDoc doc;
  // Set only from KlineFiles().Open(), so the destructor closes the K-line files only when they
  // were opened.
  bool klineFiles = false;
  RunDocument() {
    // Passing true loads each of the three libraries; a load failure is not checked here.
    zvtool::OpenStoresReadOnly(doc);
    for (int kind = 0; kind < 3; ++kind) SerializeFormularLibrary(&doc, kind, true);
  }
  ~RunDocument() {
    if (klineFiles) doc.KlineFiles().Close();
    doc.m_stockData.Close();
    ClearFormularLists(&doc);
  }
};

// Bars are read and checked before RunDocument opens any store, so a bad or empty CSV ends the run
// without opening the root's files.
int Run(const Args& args) {
  const char* usage =
      "formula run --bars FILE.csv --text 'FORMULA' [--param NAME=VALUE ...] [--stock MARKET:CODE] "
      "[--period N]";
  auto o = zvtool::ParseOptions(args, {"bars", "text", "param", "stock", "period"});
  if (!o.Has("bars") || !o.Has("text") || !o.words.empty()) return zvtool::Usage(usage);
  // Used when --period is absent; a given value must be a whole number in 0..1000000 that
  // PeriodToIndex accepts.
  int period = 5;
  if (o.Has("period")) {
    const std::string p = o.Get("period");
    if (!zvtool::ParseWholeOption(p, 0, 1000000, period) || PeriodToIndex(period) < 0) {
      std::cerr << "zorvan-tool formula run: bad --period '" << p << "'\n";
      return 2;
    }
  }
  std::vector<KlineRecord> bars;
  std::vector<bool> minuteForm;
  std::string error;
  if (!ReadBars(o.Get("bars"), bars, minuteForm, error)) {
    std::cerr << "zorvan-tool formula run: " << error << "\n";
    return 1;
  }
  // An empty file would give the engine the range 0..-1, so it is refused here.
  if (bars.empty()) {
    std::cerr << "zorvan-tool formula run: no bars\n";
    return 1;
  }
  RunDocument run;
  std::string code;
  // Without --stock the engine gets kind 0 and an empty code.
  int kind = 0;
  if (o.Has("stock")) {
    kind = FindToolStock(run.doc, o.Get("stock"), code);
    if (kind < 0) return 1;
    // A failed Open leaves klineFiles false and the run goes on without the K-line files.
    run.klineFiles = run.doc.KlineFiles().Open();
  }
  CFormularContent formula;
  formula.m_source = zv::Utf8ToGbk(o.Get("text"));
  // The engine keeps pointers to bars, formula and run.doc; all three are declared before e and so
  // outlive it.
  CFormularEngineExt e(0, int(bars.size()) - 1, bars.data(), &formula, code, kind, nullptr, period, 0, &run.doc);
  // The split is at the first '=': "n=5" adds n as 5; "=5" has an empty name, "n=" an empty value
  // and "a=b=1" the value "b=1", and each is refused with status 2.
  for (const std::string& p : o.GetAll("param")) {
    size_t eq = p.find('=');
    float value;
    if (eq == std::string::npos || eq == 0 || !zvtool::ParseRealOption(p.substr(eq + 1), -FLT_MAX, FLT_MAX, value)) {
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
  // A failure with a position prints the ERROR line on stdout; one without prints the engine's
  // text and return code on stderr; both give status 1.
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
  // first 0 and last -1 make an empty range, so a line whose GetLine fails prints empty cells on
  // every row while its name still heads a column.
  std::vector<int> first(size_t(n), 0), last(size_t(n), -1);
  std::cout << "time";
  for (int i = 0; i < n; ++i) {
    CFormularLine line;
    // GetLine writes the line's values straight into this preallocated buffer of count floats.
    line.m_values = values[size_t(i)].data();
    std::string name;
    // A copy is passed so that the loop counter i stays as it is whatever GetLine does with its
    // argument.
    int idx = i;
    if (e.GetLine(idx, line, name) == 0) {
      first[size_t(i)] = line.m_first;
      last[size_t(i)] = line.m_last;
    }
    std::cout << "," << zv::GbkToUtf8(name);
  }
  std::cout << "\n";
  // Each row is the bar's time in the form it was read, then one cell per line, filled only inside
  // that line's [first, last]: with three bars and a line valid on 1..2, row 0 leaves that cell
  // empty.
  for (int b = 0; b < count; ++b) {
    std::cout << zv::FormatKlineCsvTime(bars[size_t(b)].time, minuteForm[size_t(b)]);
    for (int i = 0; i < n; ++i) {
      std::cout << ",";
      if (b >= first[size_t(i)] && b <= last[size_t(i)]) std::cout << zvtool::FloatText(values[size_t(i)][size_t(b)]);
    }
    std::cout << "\n";
  }
  return 0;
}
ZORVAN_FORMULA_SUBCOMMAND("run",
                          "run --bars FILE.csv --text 'FORMULA' [--param NAME=VALUE ...] "
                          "[--stock MARKET:CODE] [--period N]",
                          Run);

}  // namespace
