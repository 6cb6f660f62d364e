/*
 * Tests the exchange of formula files: formulas are exported from lists into a file and imported
 * back into lists or into a document, in the plain layout and the fully protected layout. The
 * tests also cover the overwrite questions, server-side imports, refused inputs and damaged files.
 * ExportShown and ImportShown call the library with a local notice list and show it only
 * afterwards, so CapturedNotes sees what a user would see. The two scripted prompts give canned
 * answers and record each question they are asked. Make builds a one-parameter formula, and View
 * turns an array of FormularList into the pointer lists that export takes.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <random>

#include "datastore/document/plimodoc.h"
#include "formula/formulaexchange.h"
#include "formula/formulalib.h"
#include "formula/systemformulas.h"
#include "formula_test_support.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "support/tempdir.h"

using zvtest::Bytes;

namespace {

// Answers overwrite questions from a queue, in order, and keeps each question text in asked so a
// test can check which names were asked about.
class ScriptedImportPrompt : public IImportFormularPrompt {
 public:
  explicit ScriptedImportPrompt(std::deque<int> answers) : m_answers(std::move(answers)) {}
  int AskOverwrite(const std::string& text) override {
    asked.push_back(text);
    // Once the queue is used up, every further question gets 0. For example, a queue of {1}
    // answers 1 and then 0, 0 and so on.
    int a = m_answers.empty() ? 0 : m_answers.front();
    if (!m_answers.empty()) m_answers.pop_front();
    return a;
  }
  std::vector<std::string> asked;

 private:
  std::deque<int> m_answers;
};

// Installs itself as the global prompt in its constructor and removes it in its destructor, so its
// scope decides which calls see its answer. Nesting two of them would leave no prompt installed
// after the inner one is destroyed.
class ScriptedPrompt : public zv::IPrompt {
 public:
  explicit ScriptedPrompt(int answer) : m_answer(answer) { zv::SetPrompt(this); }
  ~ScriptedPrompt() override { zv::SetPrompt(nullptr); }
  // The title and the two integer arguments are ignored: every question gets the same fixed
  // answer.
  int Ask(const std::string& text, const std::string&, int, int) override {
    asked.push_back(text);
    return m_answer;
  }
  std::vector<std::string> asked;

 private:
  int m_answer;
};

// As the formula dialogs do: the question through the installed prompt, the notices shown
// after the call.
bool ExportShown(const std::vector<std::vector<const CFormularContent*>>& lists, const std::string& path,
                 bool fullProtect, bool setPassword, const std::string& password) {
  zv::Notices told;
  // PromptConfirm routes the question about replacing an existing file to whichever prompt is
  // installed at that moment.
  const bool ok = ExportFormularFile(lists, path, fullProtect, setPassword, password, told, zv::PromptConfirm());
  zv::ShowNotices(told);
  return ok;
}
// Templated on the target so that the same helper serves both a FormularList array and a CPlimoDoc
// pointer. With interactive set and no askOverwrite, clashing names keep the old formula (see
// HeadlessImportKeepsTheOld).
template <class Target>
bool ImportShown(const std::string& path, bool interactive, bool serverSide, Target target,
                 IImportFormularPrompt* askOverwrite = nullptr, const FormularAddedFn& indicatorAdded = {}) {
  zv::Notices told;
  const bool ok = ImportFormularFile(path, interactive, serverSide, target, told, askOverwrite, indicatorAdded);
  zv::ShowNotices(told);
  return ok;
}

// Sets one parameter N with default 5 and maximum 100 in group "g", so that the parameter block
// and the period rows have values to compare after a round trip.
std::unique_ptr<CFormularContent> Make(const std::string& name, const std::string& source) {
  auto f = std::make_unique<CFormularContent>();
  f->m_name = name;
  f->m_source = source;
  f->m_group = "g";
  f->m_block.paramCount = 1;
  f->m_paramNames[0] = "N";
  f->m_block.defaultValue[0] = 5;
  f->m_block.maxValue[0] = 100;
  // Runs after the block values are set, because the tests compare m_periodParams of the exported
  // and the imported formula.
  f->ResetPeriodParams();
  return f;
}

// Borrows raw pointers from the first n lists (3 by default), so the fourth list of a four-list
// array is never exported. The pointers are valid only while the lists live.
std::vector<std::vector<const CFormularContent*>> View(FormularList* lists, int n = 3) {
  std::vector<std::vector<const CFormularContent*>> v(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k)
    for (auto& f : lists[k]) v[static_cast<size_t>(k)].push_back(f.get());
  return v;
}

std::string ReadFile(const std::string& path) {
  std::string s;
  zv::ReadWholeFile(path, s);
  return s;
}

// Suffix that follows a formula's name in each overwrite question; the tests compare questions as
// name + kExists.
const std::string kExists = "\xB9\xAB\xCA\xBD\xD2\xD1\xB4\xE6\xD4\xDA\xA3\xAC\xCA\xC7\xB7\xF1\xD2\xAA\xB8\xB2\xB8\xC7\xA3\xBF";

}  // namespace

// From the cases: a group of seven bytes is reversed only when at least one byte follows it. So
// "abcdefgh" becomes "gfedcba" + "h", while a lone "abcdefg" stays as it is. With 15 bytes both
// groups are reversed and "o" stays. Scrambling twice restores the input.
TEST(FormulaExchange, ScrambleGroupsOfSeven) {
  struct C {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abcdefg", "abcdefg"},
      {"abcdefgh", "gfedcbah"},
      {"abcdefghijklmn", "gfedcbahijklmn"},
      {"abcdefghijklmno", "gfedcbanmlkjiho"},
  };
  for (auto& c : cases) {
    std::string s = c.in;
    ScrambleFormularBody(s);
    EXPECT_EQ(s, c.out) << c.in;
    ScrambleFormularBody(s);
    EXPECT_EQ(s, c.in);
  }
}

// Plain layout: a 12-byte header whose third integer is the formula count, then an integer 0, then
// the formulas, then a 16-byte trailer of 0,1,0,2.
TEST(FormulaExchange, PlainExportLayoutAndImportGivesSameFormula) {
  zvtest::TempRoot root;
  zvtest::CapturedNotes notes;
  FormularList src[4];
  src[0].push_back(Make("ONE", "X:CLOSE;"));
  // The path has no extension; export adds ".ts", which is why the file is read back as path +
  // ".ts".
  const std::string path = root.file("one");
  ASSERT_TRUE(ExportShown(View(src), path, false, false, ""));
  const std::string file = ReadFile(path + ".ts");
  // An export with no formulas is exactly 32 bytes (header, the zero integer and the trailer, as
  // in again.ts below), so anything longer has a body.
  ASSERT_GT(file.size(), 32u);
  EXPECT_EQ(file.substr(0, 12), Bytes().i32(0).i32(0).i32(1).s);
  EXPECT_EQ(file.substr(12, 4), Bytes().i32(0).s);
  EXPECT_EQ(file.substr(file.size() - 16), Bytes().i32(0).i32(1).i32(0).i32(2).s);
  EXPECT_EQ(file.find("X:CLOSE;") == std::string::npos, false);
  FormularList dst[4];
  ASSERT_TRUE(ImportShown(path + ".ts", true, false, dst));
  ASSERT_EQ(dst[0].size(), 1u);
  // Compares the 240-byte fixed parameter block byte for byte; the library tests build the same
  // 240-byte block by hand.
  EXPECT_EQ(0, std::memcmp(&dst[0][0]->m_block, &src[0][0]->m_block, 240));
  EXPECT_EQ(dst[0][0]->m_source, "X:CLOSE;");
  EXPECT_EQ(dst[0][0]->m_periodParams, src[0][0]->m_periodParams);
  ASSERT_EQ(notes.notes.size(), 1u);  // "一共在文件里写了1个公式"
  EXPECT_EQ(notes.notes[0], "\xD2\xBB\xB9\xB2\xD4\xDA\xCE\xC4\xBC\xFE\xC0\xEF\xD0\xB4\xC1\xCB" "1" "\xB8\xF6\xB9\xAB\xCA\xBD");
}

TEST(FormulaExchange, ImportThenExportIsByteIdentical) {
  zvtest::TempRoot root;
  // Fixes the random source so that two exports of the same formulas can give equal bytes.
  zvtest::FixedRandom fixed(9);
  FormularList src[4];
  AppendSystemFormulas(0, src[0]);
  // Gives one system formula a password so that the byte comparison also covers a stored password.
  src[0][3]->m_block.passwordFlag = 1;
  src[0][3]->m_password = "pw";
  src[1].push_back(Make("COND", "CROSS(MA(C,5),MA(C,10));"));
  src[2].push_back(Make("PAT", "C>O;"));
  ASSERT_TRUE(ExportShown(View(src), root.file("a.ts"), false, false, ""));
  FormularList dst[4];
  ASSERT_TRUE(ImportShown(root.file("a.ts"), false, false, dst));
  EXPECT_EQ(dst[0].size(), src[0].size());
  EXPECT_EQ(dst[0][3]->m_password, "pw");
  ASSERT_TRUE(ExportShown(View(dst), root.file("b.ts"), false, false, ""));
  EXPECT_EQ(ReadFile(root.file("b.ts")), ReadFile(root.file("a.ts")));
}

TEST(FormulaExchange, FullProtectionRoundTrip) {
  zvtest::TempRoot root;
  zvtest::CapturedNotes notes;
  FormularList src[4];
  src[0].push_back(Make("NOPW", "SECRETSRC:CLOSE*2;"));
  src[0].push_back(Make("WITHPW", "B:OPEN;"));
  src[0][1]->m_block.passwordFlag = 1;
  src[0][1]->m_password = "mine";
  // fullProtect is true and setPassword is false: the protection comes from the export alone.
  ASSERT_TRUE(ExportShown(View(src), root.file("p.ts"), true, false, ""));
  // The formulas in memory are unchanged.
  EXPECT_EQ(src[0][0]->m_block.passwordFlag, 0);
  EXPECT_TRUE(src[0][0]->m_password.empty());
  EXPECT_TRUE(src[0][0]->m_fullProtect.empty());
  const std::string file = ReadFile(root.file("p.ts"));
  // A protected file starts with an 18-byte text tag that is zero-padded to 32 bytes. The
  // scrambled body follows, and unscrambling it shows the plain header with a count of 2.
  EXPECT_EQ(file.substr(0, 18), "QVB SECRET FILE1.0");
  EXPECT_EQ(file.substr(18, 14), std::string(14, '\0'));
  EXPECT_EQ(file.find("SECRETSRC"), std::string::npos);
  std::string body = file.substr(32);
  ScrambleFormularBody(body);
  EXPECT_EQ(body.substr(0, 12), Bytes().i32(0).i32(0).i32(2).s);
  FormularList dst[4];
  ASSERT_TRUE(ImportShown(root.file("p.ts"), true, false, dst));
  ASSERT_EQ(dst[0].size(), 2u);
  const CFormularContent& a = *dst[0][0];
  EXPECT_EQ(a.m_name, "NOPW");
  EXPECT_EQ(a.m_source, "SECRETSRC:CLOSE*2;");
  // On import, a formula that had no password comes back flagged with a password, the full-protect
  // marker, and a generated 108-byte password that contains no zero byte. A formula that already
  // had a password keeps its own.
  EXPECT_EQ(a.m_block.passwordFlag, 1);
  EXPECT_EQ(a.m_fullProtect, kFormularFullProtectMarker);
  ASSERT_EQ(a.m_password.size(), 108u);
  for (char c : a.m_password) EXPECT_NE(c, '\0');
  EXPECT_EQ(dst[0][1]->m_password, "mine");
  EXPECT_EQ(a.GetNoteText(), "");
  // Fully protected formulas are never exported again.
  notes.notes.clear();
  // Both formulas are fully protected and neither is written, so export reports failure and gives
  // two notices. The file holds only the 32 bytes of an empty export.
  EXPECT_FALSE(ExportShown(View(dst), root.file("again.ts"), false, false, ""));
  EXPECT_EQ(notes.notes.size(), 2u);
  EXPECT_EQ(ReadFile(root.file("again.ts")), Bytes().i32(0).i32(0).i32(0).i32(0).i32(0).i32(1).i32(0).i32(2).s);
}

// The generated password and the padding come from the installed random source.
TEST(FormulaExchange, GeneratedPasswordFromTheRandomSource) {
  zvtest::TempRoot root;
  FormularList src[4];
  src[0].push_back(Make("NOPW", "A:C;"));
  {
    // Every random byte is 0x41, so the generated password is 108 copies of 'A'.
    zvtest::FixedRandom letters(0x41);
    ASSERT_TRUE(ExportShown(View(src), root.file("g.ts"), true, false, ""));
    FormularList dst[4];
    ASSERT_TRUE(ImportShown(root.file("g.ts"), false, false, dst));
    EXPECT_EQ(dst[0][0]->m_password, std::string(108, 'A'));
  }
  // A source that only gives zero bytes cannot make a password: nothing is written.
  zvtest::FixedRandom zeros(0);
  // Export fails before any file is created, so no partial file is left behind.
  EXPECT_FALSE(ExportShown(View(src), root.file("z.ts"), true, false, ""));
  EXPECT_FALSE(zv::FileExists(root.file("z.ts")));
}

// setPassword gives "newpw" only to formula A, which had no password. B keeps "old", and neither
// the in-memory flag of A nor its source changes.
TEST(FormulaExchange, SetPasswordOptionOnlyForUnprotected) {
  zvtest::TempRoot root;
  FormularList src[4];
  src[0].push_back(Make("A", "A:C;"));
  src[0].push_back(Make("B", "B:C;"));
  src[0][1]->m_block.passwordFlag = 1;
  src[0][1]->m_password = "old";
  ASSERT_TRUE(ExportShown(View(src), root.file("s.ts"), false, true, "newpw"));
  EXPECT_EQ(src[0][0]->m_block.passwordFlag, 0);
  FormularList dst[4];
  ASSERT_TRUE(ImportShown(root.file("s.ts"), false, false, dst));
  EXPECT_EQ(dst[0][0]->m_password, "newpw");
  EXPECT_EQ(dst[0][0]->m_block.passwordFlag, 1);
  EXPECT_EQ(dst[0][1]->m_password, "old");
  EXPECT_EQ(dst[0][0]->m_source, "A:C;");
}

TEST(FormulaExchange, OverwriteAllAsksOnceAndReplacesAll) {
  zvtest::TempRoot root;
  FormularList src[4];
  for (const char* n : {"F1", "F2", "F3"}) src[0].push_back(Make(n, std::string(n) + "NEW:C;"));
  ASSERT_TRUE(ExportShown(View(src), root.file("x.ts"), false, false, ""));
  FormularList lib[4];
  for (const char* n : {"F1", "F2", "F3"}) lib[0].push_back(Make(n, "OLD:C;"));
  // Answering OVERWRITE_ALL to the first clash replaces F1, F2 and F3 with no further questions.
  ScriptedImportPrompt prompt({IImportFormularPrompt::OVERWRITE_ALL});
  ASSERT_TRUE(ImportShown(root.file("x.ts"), true, false, lib, &prompt));
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0], "F1" + kExists);
  ASSERT_EQ(lib[0].size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lib[0][i]->m_source, "F" + std::to_string(i + 1) + "NEW:C;");
}

TEST(FormulaExchange, KeepOldAsksAgainForTheNextName) {
  zvtest::TempRoot root;
  FormularList src[4];
  for (const char* n : {"A", "B", "C", "D"}) src[0].push_back(Make(n, std::string(n) + "NEW:C;"));
  ASSERT_TRUE(ExportShown(View(src), root.file("x.ts"), false, false, ""));
  FormularList lib[4];
  for (const char* n : {"A", "B", "D"}) lib[0].push_back(Make(n, "OLD:C;"));
  std::vector<std::string> added;
  // The trace: A is asked and answered 0, so the old formula stays and the next clash is asked
  // again. B is answered 1 and replaced. C is new, so it is not asked and is reported through
  // indicatorAdded. D is answered 0 and kept.
  ScriptedImportPrompt prompt({0, 1, 0});
  ASSERT_TRUE(ImportShown(root.file("x.ts"), true, false, lib, &prompt, [&](const std::string& n) { added.push_back(n); }));
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"A" + kExists, "B" + kExists, "D" + kExists}));
  ASSERT_EQ(lib[0].size(), 4u);
  std::vector<std::string> got;
  for (auto& f : lib[0]) got.push_back(f->m_name + "=" + f->m_source);
  // C ends up between B and D, so the new formula is placed by name rather than appended.
  EXPECT_EQ(got, (std::vector<std::string>{"A=OLD:C;", "B=BNEW:C;", "C=CNEW:C;", "D=OLD:C;"}));
  EXPECT_EQ(added, std::vector<std::string>{"C"});
}

TEST(FormulaExchange, HeadlessImportKeepsTheOld) {
  zvtest::TempRoot root;
  FormularList src[4];
  src[0].push_back(Make("A", "NEW:C;"));
  ASSERT_TRUE(ExportShown(View(src), root.file("x.ts"), false, false, ""));
  FormularList lib[4];
  lib[0].push_back(Make("A", "OLD:C;"));
  // Interactive with no prompt: the clash has nobody to answer it, and the old source stays.
  ASSERT_TRUE(ImportShown(root.file("x.ts"), true, false, lib));
  EXPECT_EQ(lib[0][0]->m_source, "OLD:C;");
  // Not interactive: replaced without a question.
  ASSERT_TRUE(ImportShown(root.file("x.ts"), false, false, lib));
  EXPECT_EQ(lib[0][0]->m_source, "NEW:C;");
}

// Builds an older plain exchange file by hand: header integers 1,1, then one formula object in the
// plain layout. The import puts it into the second list.
TEST(FormulaExchange, OldPlainFileImportsItsOneBlock) {
  zvtest::TempRoot root;
  Bytes b;
  b.i32(1).i32(1).newClass();
  // The first float after the empty string is read as the default of parameter 0, which the test
  // checks as 3.
  b.str("").f32(3).f32(0).f32(0).f32(0).str("d").str("C>REF(C,N);").str("");
  b.u8(0).i32(0).i32(0).i32(0);
  for (int k = 0; k < 8; ++k) b.f32(k < 4 ? 9 : 1);
  b.str("UPX").str("N").str("").str("").str("").u8(1).str("").u8(0);
  for (int k = 0; k < 7; ++k) b.f32(-1e21f);
  b.str("").f32(1).f32(1).f32(1).f32(1);
  ASSERT_TRUE(zv::WriteFileAtomic(root.file("old.ts"), b.s.data(), b.s.size()));
  FormularList lib[4];
  ASSERT_TRUE(ImportShown(root.file("old.ts"), false, false, lib));
  ASSERT_EQ(lib[1].size(), 1u);
  EXPECT_EQ(lib[1][0]->m_name, "UPX");
  EXPECT_EQ(lib[1][0]->m_source, "C>REF(C,N);");
  EXPECT_EQ(lib[1][0]->m_block.defaultValue[0], 3);
}

// A server-side import appends the formula with a fixed group, the server id, a password flag and
// a set password. The save and reload below show that such a formula is left out of the library
// file, while MINE is kept.
TEST(FormulaExchange, ServerSideImportIsNeverSaved) {
  zvtest::TempRoot root;
  FormularList src[4];
  src[0].push_back(Make("SRV", "S:C;"));
  ASSERT_TRUE(ExportShown(View(src), root.file("s.ts"), false, false, ""));
  FormularList lib[4];
  lib[0].push_back(Make("MINE", "M:C;"));
  ASSERT_TRUE(ImportShown(root.file("s.ts"), false, true, lib));
  ASSERT_EQ(lib[0].size(), 2u);
  const CFormularContent& s = *lib[0][1];
  EXPECT_EQ(s.m_group, "\xB7\xFE\xCE\xF1\xB6\xCB\xCC\xD8\xC9\xAB\xD6\xB8\xB1\xEA");
  EXPECT_EQ(s.m_block.serverId, FORMULAR_SERVER_ID);
  EXPECT_EQ(s.m_block.passwordFlag, 1);
  EXPECT_EQ(s.m_password, "70528166qzt");
  // Saving with load=false writes the library of kind 0 under the temporary root. Loading into
  // empty lists then shows what was stored.
  ASSERT_TRUE(SerializeFormularLibrary(lib, 0, false));
  FormularList back[4];
  ASSERT_TRUE(SerializeFormularLibrary(back, 0, true));
  ASSERT_EQ(back[0].size(), 1u);
  EXPECT_EQ(back[0][0]->m_name, "MINE");
}

TEST(FormulaExchange, ExistingFileIsReplacedOnlyOnYes) {
  zvtest::TempRoot root;
  FormularList src[4];
  src[0].push_back(Make("A", "A:C;"));
  // A non-exchange file already sits at the target, so export must ask before replacing it.
  ASSERT_TRUE(zv::WriteFileAtomic(root.file("e.ts"), "keep", 4));
  {
    ScriptedPrompt no(zv::PA_NO);
    // Answered no: export returns false after exactly one question, and the old bytes stay.
    EXPECT_FALSE(ExportShown(View(src), root.file("e.ts"), false, false, ""));
    EXPECT_EQ(no.asked.size(), 1u);
    EXPECT_EQ(ReadFile(root.file("e.ts")), "keep");
  }
  ScriptedPrompt yes(zv::PA_YES);
  EXPECT_TRUE(ExportShown(View(src), root.file("e.ts"), false, false, ""));
  EXPECT_NE(ReadFile(root.file("e.ts")), "keep");
}

TEST(FormulaExchange, RefusedInputs) {
  zvtest::TempRoot root;
  zvtest::CapturedNotes notes;
  FormularList lists[4];
  // All lists are empty: there is nothing to export and no file is created.
  EXPECT_FALSE(ExportShown(View(lists), root.file("none.ts"), false, false, ""));
  EXPECT_FALSE(zv::FileExists(root.file("none.ts")));
  // A missing file fails silently when not interactive and gives one notice when interactive.
  EXPECT_FALSE(ImportShown(root.file("missing.ts"), false, false, lists));
  EXPECT_TRUE(notes.notes.empty());
  EXPECT_FALSE(ImportShown(root.file("missing.ts"), true, false, lists));
  EXPECT_EQ(notes.notes.size(), 1u);
  // A header-only file whose fourth integer is 3 instead of the 2 of a real trailer is refused.
  std::string badKind = Bytes().i32(0).i32(0).i32(0).i32(3).s;
  ASSERT_TRUE(zv::WriteFileAtomic(root.file("k.ts"), badKind.data(), badKind.size()));
  EXPECT_FALSE(ImportShown(root.file("k.ts"), false, false, lists));
}

// Truncated and bit-flipped exchange files, plain and protected: the import ends cleanly and
// the formulas already in the lists stay as they were, or are replaced by whole formulas.
TEST(FormulaExchange, RandomCorruptionFailsCleanly) {
  zvtest::TempRoot root;
  zvtest::FixedRandom fixed(5);
  FormularList src[4];
  AppendSystemFormulas(0, src[0]);
  // Keeps five system formulas so that each of the 600 imports stays small.
  src[0].resize(5);
  src[1].push_back(Make("COND", "C>O;"));
  ASSERT_TRUE(ExportShown(View(src), root.file("plain.ts"), false, false, ""));
  ASSERT_TRUE(ExportShown(View(src), root.file("prot.ts"), true, false, ""));
  std::mt19937 rng(777);
  for (const char* name : {"plain.ts", "prot.ts"}) {
    const std::string file = ReadFile(root.file(name));
    for (int iter = 0; iter < 300; ++iter) {
      std::string bad = file;
      if (iter % 2 == 0) {
        // Even iterations truncate to a length below the full size (0 to size-1), so the import
        // must fail. Odd iterations flip 1 to 4 random bits, and such an import may still succeed.
        bad.resize(rng() % file.size());
      } else {
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i)
          bad[rng() % bad.size()] ^= static_cast<char>(1u << (rng() % 8));
      }
      std::ofstream(root.file("bad.ts"), std::ios::binary | std::ios::trunc) << bad;
      FormularList lib[4];
      // ZZZ is not in the exchange file, so no overwrite can touch it. Its unchanged source shows
      // that a failed or partial import keeps existing formulas.
      lib[0].push_back(Make("ZZZ", "KEEP:C;"));
      bool ok = ImportShown(root.file("bad.ts"), false, false, lib);
      if (iter % 2 == 0) {
        EXPECT_FALSE(ok) << name << " " << bad.size();
      }
      auto z = std::find_if(lib[0].begin(), lib[0].end(), [](auto& f) { return f->m_name == "ZZZ"; });
      ASSERT_NE(z, lib[0].end());
      EXPECT_EQ((*z)->m_source, "KEEP:C;");
      // No corrupted parameter count may reach a formula beyond FORMULAR_MAX_PARAMS.
      for (auto& l : lib)
        for (auto& f : l) EXPECT_LE(f->m_block.paramCount, FORMULAR_MAX_PARAMS);
    }
  }
}

// The document's own lists: start-up load, import with "overwrite all", save, close.
TEST(FormulaExchange, DocumentListsLoadImportSave) {
  zvtest::TempRoot root;
  CPlimoDoc doc;
  // Loading from a new root finds no files and fills the document's lists with the system
  // formulas.
  ASSERT_TRUE(SerializeFormularLibrary(&doc, FORMULAR_INDICATOR, true));
  ASSERT_TRUE(SerializeFormularLibrary(&doc, FORMULAR_CONDITION, true));
  ASSERT_EQ(static_cast<int>(doc.m_formulaLists[0].size()), SystemFormulaCount(0));
  FormularList src[4];
  for (const char* n : {"KDJ", "MACD", "RSI"}) src[0].push_back(Make(n, std::string(n) + ":C;"));
  src[0].push_back(Make("ZNEW", "Z:C;"));
  ASSERT_TRUE(ExportShown(View(src), root.file("d.ts"), false, false, ""));
  ScriptedImportPrompt prompt({IImportFormularPrompt::OVERWRITE_ALL});
  // Passes the document itself as the target, so the import goes into doc.m_formulaLists.
  ASSERT_TRUE(ImportShown(root.file("d.ts"), true, false, &doc, &prompt));
  EXPECT_EQ(prompt.asked.size(), 1u);
  auto& list = doc.m_formulaLists[0];
  // KDJ, MACD and RSI already exist among the system formulas and are replaced, while ZNEW is
  // added, so the count grows by exactly one.
  EXPECT_EQ(static_cast<int>(list.size()), SystemFormulaCount(0) + 1);
  int replaced = 0;
  // Counts formulas whose source is the name followed by ":C;", the source pattern Make gave the
  // imported ones.
  for (auto* f : list)
    if (f->m_source == f->m_name + ":C;") ++replaced;
  EXPECT_EQ(replaced, 3);
  EXPECT_EQ(list.back()->m_name, "ZNEW");
  ASSERT_TRUE(SerializeFormularLibrary(&doc, FORMULAR_INDICATOR, false));
  ClearFormularLists(&doc);
  EXPECT_TRUE(doc.m_formulaLists[0].empty());
  // The saved file, reloaded after ClearFormularLists, gives back the system formulas plus ZNEW.
  ASSERT_TRUE(SerializeFormularLibrary(&doc, FORMULAR_INDICATOR, true));
  EXPECT_EQ(static_cast<int>(doc.m_formulaLists[0].size()), SystemFormulaCount(0) + 1);
  ClearFormularLists(&doc);
  // A null document makes the load report failure.
  EXPECT_FALSE(SerializeFormularLibrary(static_cast<CPlimoDoc*>(nullptr), 0, true));
}
