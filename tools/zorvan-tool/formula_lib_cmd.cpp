// "formula list", "formula export", "formula import": the root's formula libraries and the
// exchange files.
#include <filesystem>
#include <iostream>

#include "command.h"
#include "formula/formulaexchange.h"
#include "formula/formulalib.h"
#include "formula_cmd.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"

namespace {

// Export indexes a three-entry vector by these values, so each must be below 3.
const int kLibraryKinds[] = {FORMULAR_INDICATOR, FORMULAR_CONDITION, FORMULAR_KLINEMODE};

// Loads the three libraries of the root; false (with a message) when one is damaged.
bool LoadAll(FormularList* lists) {
  // All three loads are attempted even after one fails, so every damaged library is named and the
  // lists keep whatever did load.
  bool ok = true;
  for (int k : kLibraryKinds) {
    if (!SerializeFormularLibrary(lists, k, true)) {
      std::cerr << "zorvan-tool: formula library damaged: " << FormularLibraryName(k) << "\n";
      ok = false;
    }
  }
  return ok;
}

// Gives the same answer to every overwrite question and logs each question on stderr with the
// outcome.
class AnswerAll : public IImportFormularPrompt {
 public:
  explicit AnswerAll(int answer) : m_answer(answer) {}
  int AskOverwrite(const std::string& text) override {
    std::cerr << zv::GbkToUtf8(text) << (m_answer ? " -> overwrite\n" : " -> kept\n");
    return m_answer;
  }

 private:
  int m_answer;
};

// Messages of the cores go to stderr in UTF-8.
class StderrNotifier : public zv::INotifier {
 public:
  void Notify(int, const std::string& text) override { std::cerr << zv::GbkToUtf8(text) << "\n"; }
};

// Prints kind number, group and name separated by tabs; a damaged library still lets the rest
// print, but the status is 1.
int List(const zvtool::Args& args) {
  if (!args.empty()) return zvtool::Usage("formula list");
  FormularList lists[FORMULAR_KIND_COUNT];
  bool ok = LoadAll(lists);
  for (int k : kLibraryKinds)
    for (auto& f : lists[k])
      std::cout << k << "\t" << zv::GbkToUtf8(f->m_group) << "\t" << zv::GbkToUtf8(f->m_name) << "\n";
  return ok ? 0 : 1;
}

// Only --password takes a value; --protect and --overwrite are flags, and any other option brings
// the usage text.
int Export(const zvtool::Args& args) {
  const char* usage = "formula export FILE.ts NAME... [--protect] [--password PW] [--overwrite]";
  zvtool::Options o = zvtool::ParseOptions(args, {"password"});
  for (auto& [k, v] : o.options)
    if (k != "protect" && k != "password" && k != "overwrite") return zvtool::Usage(usage);
  if (o.words.size() < 2) return zvtool::Usage(usage);
  FormularList lists[FORMULAR_KIND_COUNT];
  if (!LoadAll(lists)) return 1;
  std::vector<std::vector<const CFormularContent*>> chosen(3);
  // Every library is searched, so a name present in several kinds exports each of them; any name
  // not found stops the export before the file is touched.
  for (size_t i = 1; i < o.words.size(); ++i) {
    std::string name = zv::Utf8ToGbk(o.words[i]);
    bool found = false;
    for (int k : kLibraryKinds)
      for (auto& f : lists[k])
        if (f->m_name == name) {
          chosen[static_cast<size_t>(k)].push_back(f.get());
          found = true;
        }
    if (!found) {
      std::cerr << "zorvan-tool: no formula named '" << o.words[i] << "'\n";
      return 1;
    }
  }
  if (!o.Has("overwrite") && std::filesystem::exists(o.words[0])) {
    std::cerr << "zorvan-tool: '" << o.words[0] << "' exists; --overwrite replaces it\n";
    return 1;
  }
  StderrNotifier notes;
  // The notifier is a local object, so it is set only around the export and cleared before it goes
  // out of scope.
  zv::SetNotifier(&notes);
  zv::Notices told;
  zv::Confirm overwrite;
  // With --overwrite the export's own confirmations are all answered yes; without it this is left
  // empty.
  if (o.Has("overwrite")) overwrite = [](const std::string&, const std::string&) { return true; };
  bool ok = ExportFormularFile(chosen, o.words[0], o.Has("protect"), o.Has("password"),
                               zv::Utf8ToGbk(o.Get("password")), told, overwrite);
  zv::ShowNotices(told);
  zv::SetNotifier(nullptr);
  if (!ok) std::cerr << "zorvan-tool: '" << o.words[0] << "' could not be written\n";
  return ok ? 0 : 1;
}

int Import(const zvtool::Args& args) {
  const char* usage = "formula import FILE.ts [--overwrite] [--server]";
  zvtool::Options o = zvtool::ParseOptions(args, {});
  for (auto& [k, v] : o.options)
    if (k != "overwrite" && k != "server") return zvtool::Usage(usage);
  if (o.words.size() != 1) return zvtool::Usage(usage);
  FormularList lists[FORMULAR_KIND_COUNT];
  if (!LoadAll(lists)) return 1;  // saving now would drop what a damaged library still holds
  // Counting before and after reports only formulas added; one that overwrites an existing formula
  // adds nothing to the count.
  size_t before = 0, after = 0;
  for (int k : kLibraryKinds) before += lists[k].size();
  AnswerAll answer(o.Has("overwrite") ? IImportFormularPrompt::OVERWRITE_ALL : IImportFormularPrompt::KEEP_OLD);
  StderrNotifier notes;
  zv::SetNotifier(&notes);
  zv::Notices told;
  bool ok = ImportFormularFile(o.words[0], true, o.Has("server"), lists, told, &answer);
  // Take empties told here, so the notices from saving are shown separately afterwards.
  zv::ShowNotices(told.Take());
  bool saved = true;
  // All three libraries are saved even when the import read only part of the file, and any failed
  // save makes the status 1.
  for (int k : kLibraryKinds) saved &= SerializeFormularLibrary(lists, k, false, &told);
  zv::ShowNotices(told);
  zv::SetNotifier(nullptr);
  for (int k : kLibraryKinds) after += lists[k].size();
  std::cout << "imported: " << (after - before) << " new formulas\n";
  if (!ok) std::cerr << "zorvan-tool: '" << o.words[0] << "' could not be read whole\n";
  return ok && saved ? 0 : 1;
}

ZORVAN_FORMULA_SUBCOMMAND("list", "list", List);
ZORVAN_FORMULA_SUBCOMMAND("export", "export FILE.ts NAME... [--protect] [--password PW] [--overwrite]", Export);
ZORVAN_FORMULA_SUBCOMMAND("import", "import FILE.ts [--overwrite] [--server]", Import);

}  // namespace
