// The reading commands of zorvan-tool (formula run, render, taview export, pick, kline get, data
// export) leave every file of the data root as they found it, a damaged one included, and run
// while a writer holds the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/filesnapshot.h"
#include "support/rootholder.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

KlineRecord Bar(int32_t time, float close) {
  KlineRecord r{};
  r.time = time;
  r.open = close - 0.1f;
  r.high = close + 0.2f;
  r.low = close - 0.2f;
  r.close = close;
  r.volume = 1000;
  r.amount = 1000 * close;
  return r;
}

// A root with a stock table, company records, a sector store, settings, formula libraries, day
// bars of two stocks, five-minute bars of one and its ticks in the live tick file, all closed
// before the commands run.
class ReadingCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    CPlimoDoc doc;
    ASSERT_TRUE(doc.CreateFolders());
    doc.m_blockStore.Open("");
    ASSERT_TRUE(doc.m_blockStore.IsOpen());
    doc.m_blockStore.Close();
    doc.m_stockData.Open("");
    ASSERT_TRUE(doc.m_stockData.IsOpen());
    doc.m_stockData.AddOrRenameStock("600000", zv::Utf8ToGbk("浦发银行").c_str(), "PFYH", KIND_SH_A);
    doc.m_stockData.AddOrRenameStock("000001", zv::Utf8ToGbk("平安银行").c_str(), "PAYH", KIND_SZ_A);
    BaseInfoRecord* info = nullptr;
    ASSERT_TRUE(doc.m_stockData.BaseInfo().FindOrCreate("600000", KIND_SH_A, info));
    ASSERT_TRUE(doc.KlineFiles().Open());
    const int32_t day0 = static_cast<int32_t>(zv::MakeLocalTime(2024, 1, 2, 15));
    std::vector<KlineRecord> days, fives;
    for (int i = 0; i < 120; ++i) days.push_back(Bar(day0 + i * 86400, 10.0f + float(i % 9) * 0.1f));
    for (int i = 0; i < 48; ++i) fives.push_back(Bar(day0 + 119 * 86400 - 19500 + 300 * i, 11.0f));
    ASSERT_TRUE(WriteKline(doc.KlineFiles(), "600000", KIND_SH_A, days.data(), int(days.size()), true));
    ASSERT_TRUE(WriteKline(doc.KlineFiles(), "000001", KIND_SZ_A, days.data(), int(days.size()), true));
    ASSERT_TRUE(WriteKline(doc.KlineFiles(), "600000", KIND_SH_A, fives.data(), int(fives.size()), false));
    doc.KlineFiles().Close();
    CTickDataFile ticks(MARKET_SH, true);
    ASSERT_TRUE(ticks.Open(zv::StorePath("data\\sh\\tick.dat")));
    StockRecord quote{};
    std::strcpy(quote.code, "600000");
    quote.kind = KIND_SH_A;
    quote.tickSlot = -1;
    for (int i = 0; i < 5; ++i) {
      quote.price = 10.5f + 0.01f * float(i);
      quote.volume = 100.0f * float(i + 1);
      quote.quoteTime = day0 + 119 * 86400 - 19500 + 60 * i;
      ASSERT_TRUE(ticks.WriteTick(quote, false));
    }
    ticks.Close();
    for (int kind = 0; kind < 3; ++kind) {
      SerializeFormularLibrary(&doc, kind, true);
      ASSERT_TRUE(SerializeFormularLibrary(&doc, kind, false));
    }
    ClearFormularLists(&doc);
    doc.WriteSettings();
    doc.m_stockData.Close();
    std::ofstream(scratch.file("bars.csv")) << "time,open,high,low,close,volume,amount\n"
                                               "2024-01-02,10,10.2,9.8,10,1000,10000\n"
                                               "2024-01-03,10,10.4,9.9,10.3,1000,10300\n";
  }
  zvtest::TempRoot root;
  zvtest::TempDir scratch;
};

using Snapshot = std::map<std::string, std::string>;

// How many copies of file the root keeps aside ("<file>.bad.<stamp>"), each to hold bytes.
int KeptAside(const std::string& root, const std::string& file, const std::string& bytes) {
  int aside = 0;
  for (const auto& [name, kept] : zvtest::FileSnapshot(root))
    if (name.rfind(file + ".bad.", 0) == 0) {
      ++aside;
      EXPECT_TRUE(kept == bytes) << name;
    }
  return aside;
}

void ExpectRootAsBefore(const Snapshot& before, const std::string& root, const std::string& args) {
  const auto after = zvtest::FileSnapshot(root);
  EXPECT_EQ(after.size(), before.size()) << args;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      ADD_FAILURE() << args << ": " << name << " is gone";
      continue;
    }
    EXPECT_TRUE(it->second == bytes) << args << ": " << name << " changed";
  }
  for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << args << ": " << name << " was added";
}

// The reading uses of the tool over the fixture's root; out is the folder their files go to.
std::vector<std::string> ReadingRuns(const std::string& out) {
  return {
      "formula run --bars " + out + "bars.csv --text 'a:c+dynainfo(3);b:finance(1);' --stock SH:600000",
      "formula run --bars " + out + "bars.csv --text 'c' --stock SZ:000001",
      "render kline SH:600000 --sub VOL,MACD --size 600x400 --out " + out + "k.png",
      "render kline SH:600001 --size 600x400 --out " + out + "none.png",
      "render kline SH:600000 --period 1 --size 600x400 --out " + out + "k5.png",
      "render minute SH:600000 --size 600x400 --out " + out + "m.png",
      "render multi SH:600000,SZ:000001 --size 600x400 --out " + out + "multi.png",
      "taview export SH:600000 --period 5 --out " + out + "t.xls",
      "pick --formula 'cross(ma(c,5),ma(c,20))' --kind 1 --kind 4",
      "pick --formula 'c>10.3' --codes SH:600000,SZ:000001,SH:600001 --period min5",
      "pick --formula 'c>10.5' --codes SH:600000 --history 20240102 20240430",
      "pick --formula 'c>0' --codes SH:600000,SZ:000001 --period min1",  // the live tick files
      "render board --size 640x240 --out " + out + "board.png",
      "render grid --kind 1 --size 640x240 --out " + out + "grid.png",
      "kline get SH 600000 day",
      "ticks SH 600000",
      "ticks SH 600999",  // no ticks: the reader adds no symbol to the file
      "data export --kind day --out " + out + "x.day",
      "stocks",
      "formula list",
      "settings dump",
  };
}

TEST_F(ReadingCommands, WriteNothingIntoTheRoot) {
  const auto before = zvtest::FileSnapshot(root.path());
  ASSERT_TRUE(before.count("cfg/stockdat.dat"));
  ASSERT_TRUE(before.count("cfg/company.dat"));
  ASSERT_TRUE(before.count("cfg/block.dat"));
  for (const std::string& args : ReadingRuns(scratch.path() + "/")) {
    const zvtest::ToolRun r = zvtest::RunTool("--root " + root.path() + " " + args);
    EXPECT_EQ(r.rc, 0) << args << "\n" << r.err;
    ExpectRootAsBefore(before, root.path(), args);
  }
}

// A writer (the terminal, a writing command) holds the root: the reading commands take no lock
// and run as before, and still write nothing.
TEST_F(ReadingCommands, RunWhileAWriterHoldsTheRoot) {
  zvtest::RootHolder writer("zorvan");
  ASSERT_TRUE(writer.Holding());
  const auto before = zvtest::FileSnapshot(root.path());
  for (const std::string& args : ReadingRuns(scratch.path() + "/")) {
    const zvtest::ToolRun r = zvtest::RunTool("--root " + root.path() + " " + args);
    EXPECT_EQ(r.rc, 0) << args << "\n" << r.err;
    EXPECT_EQ(r.err.find("in use"), std::string::npos) << args << "\n" << r.err;
    ExpectRootAsBefore(before, root.path(), args);
  }
}

// A day file whose index names one block in two series needs a repair that cuts bars. The
// reading commands read the repaired series, say what they left out, and neither write the
// repair nor set the file aside; a writing command makes it, keeping a copy aside first, and
// says so on standard error.
TEST_F(ReadingCommands, WriteNothingOverADamagedFile) {
  const std::string day = root.file("data/sh/day_kline.dat");
  {
    CKlineDataFile f(KLINE_FILE_DAY, MARKET_SH);
    ASSERT_TRUE(f.Open(day));
    std::vector<KlineRecord> bars;
    for (int i = 0; i < 30; ++i)
      bars.push_back(Bar(static_cast<int32_t>(zv::MakeLocalTime(2024, 1, 2, 15)) + i * 86400, 20));
    ASSERT_TRUE(f.WriteKlines("600001", bars.data(), int(bars.size())));
    KlineIndexEntry first{}, second{};
    const int n = f.LookupIndexEntry("600001");
    ASSERT_TRUE(f.ReadIndexEntry(f.LookupIndexEntry("600000"), &first));
    ASSERT_TRUE(f.ReadIndexEntry(n, &second));
    second.blocks[0] = first.blocks[0];
    ASSERT_TRUE(f.WriteIndexEntry(n, &second));
  }
  std::string damaged;
  ASSERT_TRUE(zv::ReadWholeFile(day, damaged));
  const auto before = zvtest::FileSnapshot(root.path());
  const std::string out = scratch.path() + "/";
  const std::string runs[] = {
      "kline get SH 600001 day",
      "kline get SH 600000 week --adjust back",
      "data export --kind day --out " + out + "x.day",
      "data export --kind min5 --market sh --out " + out + "x.min",
      "data fin export " + out + "x.fin",
      "render kline SH:600001 --size 600x400 --out " + out + "k.png",
  };
  for (const std::string& args : runs) {
    const zvtest::ToolRun r = zvtest::RunTool("--root " + root.path() + " " + args);
    EXPECT_EQ(r.rc, 0) << args << "\n" << r.err;
    ExpectRootAsBefore(before, root.path(), args);
    if (args == runs[0]) {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;  // the heading only
      EXPECT_NE(r.err.find("1 只股票的 30 根K线（600001），文件未改动"), std::string::npos) << r.err;
    }
  }

  const zvtest::ToolRun put =
      zvtest::RunTool("--root " + root.path() + " kline put SH 600002 day < " + out + "bars.csv");
  EXPECT_EQ(put.rc, 0) << put.err;
  EXPECT_NE(put.err.find("修复截去了 1 只股票的 30 根K线（600001）；修复前的文件已另存为 " + day + ".bad."),
            std::string::npos)
      << put.err;
  EXPECT_EQ(KeptAside(root.path(), "data/sh/day_kline.dat", damaged), 1);
}

// A damaged formula library, company file or stock table meets the reading commands while a
// writer holds the root (the library may be the one it has just saved): each reads what it can,
// says on standard error what is damaged and leaves the file where it is, name and bytes. A
// writing command sets the library aside, as before.
TEST_F(ReadingCommands, LeaveADamagedFileWhereItIs) {
  const std::string out = scratch.path() + "/";
  const auto cut = [](std::string& b) { b.resize(b.size() - 3); };  // the last formula read short
  const auto magic = [](std::string& b) { std::memset(b.data(), 0x42, 4); };
  const std::string formulaRun = "formula run --bars " + out + "bars.csv --text 'c' --stock SH:600000";
  const std::string pick = "pick --formula 'c>0' --codes SH:600000";
  const std::string kline = "render kline SH:600000 --size 600x400 --out " + out + "k.png";
  const struct {
    const char* file;
    void (*damage)(std::string&);
    const char* told;  // the name the message gives
    std::vector<std::string> runs;
  } cases[] = {
      {"cfg/index.dat", cut, "index.dat",
       {"formula list", "formula export " + out + "x.ts MA", formulaRun, pick, kline,
        "render multi SH:600000,SZ:000001 --size 600x400 --out " + out + "multi.png",
        "taview export SH:600000 --out " + out + "t.xls"}},
      {"cfg/scr.dat", cut, "scr.dat",
       {"formula list", pick, "render kline SH:600000 --panel 6 --size 600x400 --out " + out + "k6.png"}},
      {"cfg/klinegrp.dat", cut, "klinegrp.dat", {"formula list", formulaRun}},
      {"cfg/company.dat", magic, "cfg/company.dat", {kline, formulaRun, pick, "data fin export " + out + "x.fin"}},
      {"cfg/stockdat.dat", magic, "cfg/stockdat.dat", {kline, "pick --formula 'c>0' --kind 1"}},
  };
  zvtest::RootHolder writer("zorvan");
  ASSERT_TRUE(writer.Holding());
  for (const auto& c : cases) {
    const std::string path = root.file(c.file);
    std::string sound;
    ASSERT_TRUE(zv::ReadWholeFile(path, sound)) << c.file;
    std::string damaged = sound;
    c.damage(damaged);
    ASSERT_TRUE(zv::WriteFileAtomic(path, damaged.data(), damaged.size()));
    const auto before = zvtest::FileSnapshot(root.path());
    for (const std::string& args : c.runs) {
      // Each run meets the root as the writer left it, whatever a run before it did.
      const auto now = zvtest::FileSnapshot(root.path());
      for (const auto& [name, bytes] : now)
        if (!before.count(name)) std::filesystem::remove(root.file(name));
      for (const auto& [name, bytes] : before)
        if (!now.count(name) || now.at(name) != bytes) {
          ASSERT_TRUE(zv::WriteFileAtomic(root.file(name), bytes.data(), bytes.size()));
        }
      const zvtest::ToolRun r = zvtest::RunTool("--root " + root.path() + " " + args);
      ExpectRootAsBefore(before, root.path(), std::string(c.file) + ": " + args);
      EXPECT_NE(r.err.find(std::string(c.told) + " 已损坏；只读使用，文件留在原处未改动。"), std::string::npos)
          << c.file << ": " << args << "\n" << r.err;
      if (args == "formula list") {
        EXPECT_NE(r.out.find("\tMA\n"), std::string::npos) << c.file << "\n" << r.out;
      }
    }
    ASSERT_TRUE(zv::WriteFileAtomic(path, sound.data(), sound.size()));
  }

  std::string damaged;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("cfg/index.dat"), damaged));
  cut(damaged);
  ASSERT_TRUE(zv::WriteFileAtomic(root.file("cfg/index.dat"), damaged.data(), damaged.size()));
  writer.Kill();
  const zvtest::ToolRun import = zvtest::RunTool("--root " + root.path() + " formula import " + out + "x.ts");
  EXPECT_EQ(import.rc, 1) << import.err;
  EXPECT_NE(import.err.find("formula library damaged: cfg\\index.dat"), std::string::npos) << import.err;
  EXPECT_FALSE(zv::FileExists(root.file("cfg/index.dat")));
  EXPECT_EQ(KeptAside(root.path(), "cfg/index.dat", damaged), 1);
}

}  // namespace
