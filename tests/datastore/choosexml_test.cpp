// Watch lists: cfg/CHOOSE.xml, the watch marks and what goes to the server's copy.
#include <gtest/gtest.h>

#include "block_fixture.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

using zvtest::BlockFixture;

// List names and prompts are compared in GBK, the encoding of CHOOSE.xml.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

std::string ChooseFile() {
  std::string s;
  zv::ReadWholeFile(zv::StorePath("cfg\\CHOOSE.xml"), s);
  return s;
}

// Each call is recorded as a string in order, so tests can compare the whole sequence of uploads
// and cloud updates.
struct SyncRecorder : IWatchListSync {
  void SendCloudStock(const std::string& code, int kind, int add) override {
    calls.push_back("cloud " + code + " " + std::to_string(kind) + " " + std::to_string(add));
  }
  void UploadChooseXml() override { calls.push_back("upload"); }
  std::vector<std::string> calls;
};

class WatchLists : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    // The recorder is installed after the fixture's SetUp, so calls made while the fixture opens
    // the store are not recorded.
    Store().SetWatchListSync(&sync);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    Store().GetChooseListNames(v);
    return v;
  }
  std::vector<std::string> Codes(const std::string& list) {
    std::vector<std::string> v;
    Store().GetChooseStockCodes(list, v);
    return v;
  }
  bool Marked(const char* code, int kind) {
    BlockStockRecord* r = nullptr;
    // A stock counts as marked only if it has a record whose watch mark is 63.
    return Store().FindBlockStock(code, kind, r) && r->watchMark == 63;
  }
  SyncRecorder sync;
};

TEST_F(WatchLists, AFreshRootHasTheFiveDefaultListsInGbk) {
  std::vector<std::string> expected;
  for (const char* n : {"自选股1", "自选股2", "自选股3", "自选股4", "自选股5"}) expected.push_back(G(n));
  EXPECT_EQ(Names(), expected);
  EXPECT_NE(ChooseFile().find("encoding=\"GBK\""), std::string::npos);
  EXPECT_NE(ChooseFile().find(G("自选股1")), std::string::npos);
  // CreateChooseXml returns 0 when the file already exists.
  EXPECT_EQ(Store().CreateChooseXml(), 0);  // present: left alone
}

TEST_F(WatchLists, ListNamesAreUniqueAndEveryChangeIsUploaded) {
  EXPECT_TRUE(Store().AddChooseList("A"));
  EXPECT_FALSE(Store().AddChooseList("A"));
  EXPECT_TRUE(Store().AddChooseList("a"));  // names are case-sensitive
  // The arguments are the new name, then the old one. Renaming to a name that already exists
  // fails, and so does renaming a missing list.
  EXPECT_FALSE(Store().RenameChooseList("A", "A"));
  EXPECT_FALSE(Store().RenameChooseList("B", "missing"));
  EXPECT_TRUE(Store().RenameChooseList("B", "A"));
  EXPECT_TRUE(Store().DeleteChooseList(G("自选股2")));
  EXPECT_FALSE(Store().DeleteChooseList(G("自选股2")));
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 6u);
  // After 自选股2 is deleted, "B" keeps the renamed list's place and "a" follows it.
  EXPECT_EQ(names[4], "B");
  EXPECT_EQ(names[5], "a");
  std::string name = "unchanged";
  // Index 6 is past the end, yet the call returns true and leaves the output as it was.
  EXPECT_TRUE(Store().GetChooseListName(6, name));
  EXPECT_EQ(name, "unchanged");
  EXPECT_TRUE(Store().GetChooseListName(5, name));
  EXPECT_EQ(name, "a");
  // Only the four calls that succeeded upload the file: the two adds, the rename and the delete.
  EXPECT_EQ(sync.calls, std::vector<std::string>(4, "upload"));  // the four changes
}

TEST_F(WatchLists, StocksAreAddedOnceAndMarked) {
  const std::string l1 = G("自选股1");
  EXPECT_TRUE(Store().AddChooseStock("600000", KIND_SH_A, l1));
  EXPECT_TRUE(Store().AddChooseStock("000001", KIND_SZ_A, l1));
  // A code already in the list under another kind is refused, as are a missing list name and a
  // code that is a path.
  EXPECT_FALSE(Store().AddChooseStockXml("600000", KIND_SH_FUND, l1));  // the same code, another kind
  EXPECT_FALSE(Store().AddChooseStockXml("600001", KIND_SH_A, "missing"));
  EXPECT_FALSE(Store().AddChooseStockXml("../x", KIND_SH_A, l1));
  EXPECT_EQ(Codes(l1), (std::vector<std::string>{"600000", "000001"}));
  EXPECT_TRUE(Marked("600000", KIND_SH_A));
  EXPECT_EQ(Store().GetChooseMarkCount(), 2);
  EXPECT_EQ(Store().GetChooseStockCount(l1), 2);

  // The page's list is the list's stocks in the list's order; a stock marked elsewhere is not on it.
  Store().SetChooseMark("600009", KIND_SH_A);
  std::vector<StockListItem> page;
  ASSERT_TRUE(Store().GetStockArrayXML(l1, page));
  ASSERT_EQ(page.size(), 2u);
  EXPECT_STREQ(page[0].code, "600000");
  EXPECT_STREQ(page[1].code, "000001");
  // A list with no stocks gives false.
  EXPECT_FALSE(Store().GetStockArrayXML(G("自选股2"), page));  // an empty list
}

// A renamed list after a restart: its stocks lost their marks (the server's older copy), one code
// is marked under two kinds. The page still lists the list, in its order, each stock once.
TEST_F(WatchLists, APageListsItsListInOrderOneRowEachWhateverTheMarks) {
  const std::string wl5 = G("WL5");
  ASSERT_TRUE(Store().RenameChooseList(wl5, G("自选股5")));
  ASSERT_TRUE(Store().AddChooseStock("600015", KIND_SH_A, wl5));
  Reopen();
  // After the reopen the marks are cleared, as with an older server copy. The page must then come
  // from the list alone.
  Store().ClearChooseMarks();
  ASSERT_TRUE(Store().AddChooseStock("600018", KIND_SH_A, wl5));
  Store().SetChooseMark("600018", KIND_SH_FUND);
  ASSERT_TRUE(Store().AddChooseStock("000002", KIND_SZ_A, wl5));
  std::vector<StockListItem> page;
  ASSERT_TRUE(Store().GetStockArrayXML(wl5, page));
  std::vector<std::string> rows;
  for (const StockListItem& it : page) rows.push_back(std::string(it.code) + ":" + std::to_string(it.kind));
  // 600018 is marked under the fund kind as well, but it appears once, with the kind stored in the
  // list.
  EXPECT_EQ(rows, (std::vector<std::string>{"600015:1", "600018:1", "000002:4"}));
}

TEST_F(WatchLists, RemovingFromOneListKeepsTheMarkWhileAnotherListHoldsTheStock) {
  const std::string l1 = G("自选股1"), l2 = G("自选股2");
  Store().AddChooseStock("600000", KIND_SH_A, l1);
  Store().AddChooseStock("600000", KIND_SH_A, l2);
  sync.calls.clear();
  // Another list still holds the stock, so only the file is uploaded and the server's mark is left
  // alone.
  EXPECT_TRUE(Store().RemoveChooseStockFromList("600000", KIND_SH_A, l1));
  EXPECT_TRUE(Marked("600000", KIND_SH_A));
  EXPECT_TRUE(Codes(l1).empty());
  // The server's copy learns of the removal too, or the next log-in would undo it.
  EXPECT_EQ(sync.calls, (std::vector<std::string>{"upload"}));
  EXPECT_TRUE(Store().RemoveChooseStockFromList("600000", KIND_SH_A, l2));
  EXPECT_FALSE(Marked("600000", KIND_SH_A));
}

TEST_F(WatchLists, RemovingFromTheWatchListTakesTheStockOutOfEveryList) {
  const std::string l1 = G("自选股1"), l3 = G("自选股3");
  Store().AddChooseStock("600000", KIND_SH_A, l1);
  Store().AddChooseStock("600000", KIND_SH_A, l3);
  Store().AddChooseStock("600001", KIND_SH_A, l3);
  Store().DeleteChooseList(G("自选股2"));
  sync.calls.clear();
  // Removing the stock from the watch list clears the mark and takes the stock out of every list.
  // That costs one upload and one cloud call with add set to 0.
  EXPECT_TRUE(Store().RemoveChooseStock("600000", KIND_SH_A));
  EXPECT_FALSE(Marked("600000", KIND_SH_A));
  EXPECT_TRUE(Codes(l1).empty());
  EXPECT_EQ(Codes(l3), (std::vector<std::string>{"600001"}));
  EXPECT_EQ(sync.calls, (std::vector<std::string>{"upload", "cloud 600000 1 0"}));
  // A deleted list leaves its stocks marked.
  EXPECT_TRUE(Store().DeleteChooseList(l3));
  EXPECT_TRUE(Marked("600001", KIND_SH_A));
}

TEST_F(WatchLists, TheServersCopyReplacesTheFileOnlyWhenItIsSoundWatchLists) {
  const std::string good =
      "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root>\n  <CHOOSE name=\"" + G("自选股1") +
      "\">\n    <STOCK kind=\"1\">600000</STOCK>\n    <STOCK kind=\"4\">000001</STOCK>\n  </CHOOSE>\n"
      "  <CHOOSE name=\"B\"/>\n</root>";
  std::vector<ChooseList> lists;
  // Text after the closing root tag is dropped, and the file saved is exactly the sound document.
  // Each stock in it gets a mark.
  ASSERT_TRUE(Store().ReplaceChooseXml(good + "\r\nrest", &lists));
  EXPECT_EQ(ChooseFile(), good);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].name, G("自选股1"));
  ASSERT_EQ(lists[0].stocks.size(), 2u);
  EXPECT_EQ(lists[0].stocks[1].code, "000001");
  EXPECT_EQ(lists[0].stocks[1].kind, 4);
  EXPECT_TRUE(Marked("600000", KIND_SH_A));
  EXPECT_TRUE(Marked("000001", KIND_SZ_A));

  // Refused here: any DOCTYPE or entity, a stock outside a list, a list without a name, a path as
  // a code, a kind that is not a number, markup inside a stock, another root, an unclosed list,
  // and text over kMaxChooseXmlBytes.
  const std::string bad[] = {
      "<!DOCTYPE root [<!ENTITY x \"600001\">]><root><CHOOSE name=\"a\"><STOCK>&x;</STOCK></CHOOSE></root>",
      "<!DOCTYPE root SYSTEM \"http://127.0.0.1:1/x.dtd\"><root><CHOOSE name=\"a\"/></root>",
      "<root><CHOOSE name=\"a\"><STOCK>&ext;</STOCK></CHOOSE></root>",
      "<root><STOCK kind=\"1\">600001</STOCK></root>",
      "<root><CHOOSE><STOCK kind=\"1\">600001</STOCK></CHOOSE></root>",
      "<root><CHOOSE name=\"a\"><STOCK kind=\"1\">../../x</STOCK></CHOOSE></root>",
      "<root><CHOOSE name=\"a\"><STOCK kind=\"x\">600001</STOCK></CHOOSE></root>",
      "<root><CHOOSE name=\"a\"><STOCK kind=\"1\"><b/>600001</STOCK></CHOOSE></root>",
      "<other><CHOOSE name=\"a\"/></other>",
      "<root><CHOOSE name=\"a\"></root>",
      "<root><CHOOSE name=\"a\"/>" + std::string(CBlockStore::kMaxChooseXmlBytes, ' ') + "</root>",
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(Store().ReplaceChooseXml(text)) << text.substr(0, 80);
    // Each refusal leaves the saved file byte for byte as it was.
    EXPECT_EQ(ChooseFile(), good) << text.substr(0, 80);
  }
  BlockStockRecord* r = nullptr;
  // No refused document created a record, so the 600001 that appears in several of them is still
  // unknown.
  EXPECT_FALSE(Store().FindBlockStock("600001", KIND_SH_A, r));
}

// The file on disk gets the server copy's structure check, element by element: what is not a
// list or not a stock is skipped, never read as a stock with an empty or foreign code.
TEST_F(WatchLists, TheFileOnDiskSkipsWhatIsNotAListOrAStock) {
  const std::string text =
      "<root><CHOOSE name=\"a\"><STOCK kind=\"1\">600000</STOCK><NOTE>x</NOTE><STOCK/>"
      "<STOCK kind=\"1\"><b/>600001</STOCK><STOCK kind=\"1\">../x</STOCK><STOCK kind=\"99\">600002</STOCK>"
      "<STOCK kind=\"4\">000001</STOCK></CHOOSE><OTHER name=\"b\"><STOCK>600003</STOCK></OTHER>"
      "<CHOOSE><STOCK>600004</STOCK></CHOOSE></root>";
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath("cfg\\CHOOSE.xml"), text.data(), text.size()));
  // Only the named CHOOSE survives. Within it, only the stocks with a valid code and a known kind
  // are kept (600000 and 000001); the others are skipped.
  EXPECT_EQ(Names(), std::vector<std::string>{"a"});
  EXPECT_EQ(Codes("a"), (std::vector<std::string>{"600000", "000001"}));
  EXPECT_TRUE(Codes("b").empty());
  std::vector<ChooseList> lists;
  ASSERT_TRUE(Store().ReadChooseLists(lists));
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].stocks.size(), 2u);
  EXPECT_EQ(lists[0].stocks[1].kind, KIND_SZ_A);
  std::string name = "unchanged";
  // Only index 0 exists here, so index 1 leaves the name unchanged.
  EXPECT_TRUE(Store().GetChooseListName(1, name));
  EXPECT_EQ(name, "unchanged");
  EXPECT_FALSE(Store().AddChooseStockXml("600005", KIND_SH_A, "b"));  // no list of that name
  Store().RemoveChooseStockXml("x", "a");  // the NOTE's text is no stock to remove
  // The skipped elements and the calls above leave the file untouched.
  EXPECT_EQ(ChooseFile(), text);
}

TEST_F(WatchLists, AFileThatIsNotWatchListsLeavesTheOperationsFailingCleanly) {
  // A file with a DOCTYPE is read as having no lists. Every change then fails without writing the
  // file or sending anything to the server.
  const std::string doctype = "<!DOCTYPE root [<!ENTITY x \"1\">]><root><CHOOSE name=\"&x;\"/></root>";
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath("cfg\\CHOOSE.xml"), doctype.data(), doctype.size()));
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(Store().AddChooseList("A"));
  EXPECT_FALSE(Store().AddChooseStockXml("600000", 1, "1"));
  EXPECT_EQ(ChooseFile(), doctype);
  EXPECT_TRUE(sync.calls.empty());
}

}  // namespace
