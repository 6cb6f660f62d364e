// The watch-list dialogs: marked stocks added and removed, categories added, renamed and deleted
// with their checks, and each change of CHOOSE.xml uploaded once to zorvan-testserver.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>
#include <sstream>

#include "controls/stockselect/stockselect.h"
#include "datastore/document/plimodoc.h"
#include "net/qt/qtsockettransport.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "settings/watchlistdlg.h"
#include "support/qtwait.h"
#include "support/scriptedprompt.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

using WatchPrompt = zvtest::ScriptedPrompt;

// Overrides nothing, so the session gets whatever ISessionUi provides by default.
struct SilentUi : ISessionUi {};

// Answers the category-name dialog with the names queued; an empty queue cancels.
struct NameScript {
  std::vector<std::string> names;
  std::vector<std::string> shown;  // what the dialog showed when it opened
  // The dialog's starting name is recorded before any answer, even when the queue is empty and the
  // dialog is cancelled.
  int operator()(CWatchTypeNameDlg& dlg) {
    shown.push_back(dlg.GetName());
    if (names.empty()) return QDialog::Rejected;
    dlg.SetName(names.front());
    names.erase(names.begin());
    dlg.accept();
    return QDialog::Accepted;
  }
};

// Reads the watch-list file from the store directory as raw text, so tests can search it for name
// attributes.
std::string ChooseXml() {
  std::string s;
  zv::ReadWholeFile(zv::StorePath("cfg\\CHOOSE.xml"), s);
  return s;
}

class WatchDialogs : public ::testing::Test {
 protected:
  // The Qt socket transport is installed before any session exists. The stores open under the
  // temporary root, which is declared earlier and so is constructed first.
  void SetUp() override {
    zv::net::InstallQtSocketTransport();
    ASSERT_TRUE(stores.Open());
    CPlimoDoc& doc = stores.Doc();
    doc.m_stockData.AddOrRenameStock("600000", "PF", "", KIND_SH_A);
    doc.m_stockData.AddOrRenameStock("000001", "PF", "", KIND_SZ_A);  // the same name, another kind
    doc.m_stockData.AddOrRenameStock("600004", "BY", "", KIND_SH_A);
  }
  // The timer goes first because it holds a reference to the session, and both go before the
  // stores close.
  void TearDown() override {
    timer.reset();
    session.reset();
    stores.Close();
  }
  CPlimoDoc& Doc() { return stores.Doc(); }
  std::vector<std::string> Names(const CWatchTypeDlg& dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg.TypeList()->count(); ++i) out.push_back(dlg.TypeList()->item(i)->text().toStdString());
    return out;
  }

  zvtest::TempRoot root;
  WatchPrompt prompt;
  CSessionStores stores;
  SilentUi ui;
  std::unique_ptr<CQuoteSession> session;
  std::unique_ptr<zv::net::QuoteSessionTimer> timer;
};

TEST_F(WatchDialogs, AddingCategoryAThenRenamingItBLeavesOneBAndTwoUploads) {
  // The local test server runs with its tick option set to 0.
  zvtest::TestServer server({"--tick-ms", "0"});
  ASSERT_TRUE(server.Running());
  session = std::make_unique<CQuoteSession>(Doc(), stores.Compute(), &ui);
  timer = std::make_unique<zv::net::QuoteSessionTimer>(*session, 10);
  ASSERT_TRUE(session->ConnectServer("127.0.0.1", server.Port(), "demo", "demo"));
  // The login is complete once the first init package has been counted.
  ASSERT_TRUE(zvtest::WaitFor([&] { return session->Counters().initPackages == 1; }));
  server.Command("requests");  // forget the login's requests

  CWatchTypeDlg dlg(&Doc());
  NameScript names;
  dlg.runNameDialog = [&](CWatchTypeNameDlg& d) { return names(d); };
  names.names = {"A"};
  dlg.OnAddType();
  // The category just added is the last row.
  dlg.TypeList()->setCurrentRow(dlg.TypeList()->count() - 1);
  names.names = {"B"};
  dlg.OnRenameType();
  EXPECT_EQ(names.shown.back(), "A");  // the rename starts from the old name
  EXPECT_TRUE(prompt.asked.empty());

  const std::string xml = ChooseXml();
  EXPECT_NE(xml.find("name=\"B\""), std::string::npos);
  EXPECT_EQ(xml.find("name=\"A\""), std::string::npos);
  std::vector<std::string> lists;
  Doc().m_blockStore.GetChooseListNames(lists);
  EXPECT_EQ(std::count(lists.begin(), lists.end(), "B"), 1);

  // The first word of each reply is skipped, and each later word equal to "55" counts as an
  // upload. The count accumulates across polls because each "requests" command returns only what
  // arrived since the previous one.
  int uploads = 0;
  auto count = [&] {
    std::istringstream in(server.Command("requests"));
    std::string w;
    in >> w;
    while (in >> w) uploads += w == "55";
    return uploads >= 2;
  };
  // Waits up to 10000 for one upload per change, then briefly for a third; exactly two must have
  // arrived.
  ASSERT_TRUE(zvtest::WaitFor(count, 10000));
  zvtest::WaitFor([&] { return count() && uploads > 2; }, 300);  // no third one follows
  EXPECT_EQ(uploads, 2);
}

TEST_F(WatchDialogs, CategoryNamesAreCheckedAndRefusalsOfferAnotherTry) {
  CWatchTypeDlg dlg(&Doc());
  ASSERT_EQ(dlg.TypeList()->count(), 5);  // the default lists
  NameScript names;
  dlg.runNameDialog = [&](CWatchTypeNameDlg& d) { return names(d); };

  const struct {
    const char* what;
    std::vector<std::string> typed;
    std::vector<int> answers;
    std::vector<std::string> messages;
    int added;
  } cases[] = {
      {"cancelled at once", {}, {}, {}, 0},
      {"empty, then given up", {""}, {zv::PA_CANCEL}, {"你输入的自选股分类名称不能为空，请重新输入一个！"}, 0},
      {"a path, then a good name",
       {"x/y", "长线"},
       {zv::PA_OK},
       {"名称不能含有路径分隔符、\":\"、控制字符，也不能是\".\"或\"..\"，请重新输入一个！"},
       1},
      {"in use, then given up", {"长线"}, {zv::PA_CANCEL}, {"你输入的自选股分类名称有冲突，请重新输入一个！"}, 0},
  };
  // A refusal answered OK reopens the name dialog with the next queued name, a refusal answered
  // Cancel gives up, and an empty name queue cancels the dialog itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = dlg.TypeList()->count();
    prompt.asked.clear();
    prompt.answers = c.answers;
    names.names = c.typed;
    dlg.OnAddType();
    EXPECT_EQ(prompt.asked, c.messages);
    EXPECT_EQ(dlg.TypeList()->count(), before + c.added);
  }
  // A refused name is shown again in the next try.
  names.shown.clear();
  prompt.answers = {zv::PA_OK};
  names.names = {"长线"};
  dlg.OnAddType();
  ASSERT_EQ(names.shown.size(), 2u);
  EXPECT_EQ(names.shown[1], "长线");

  // Renaming a category to its own name is a conflict.
  dlg.TypeList()->setCurrentRow(0);
  const std::string first = dlg.TypeList()->item(0)->text().toStdString();
  prompt.asked.clear();
  prompt.answers = {zv::PA_CANCEL};
  names.names = {first};
  dlg.OnRenameType();
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"你输入的自选股分类名称有冲突，请重新输入一个！"}));
  EXPECT_EQ(Names(dlg)[0], first);
}

TEST_F(WatchDialogs, DeletingACategoryWithStocksAsksFirst) {
  CBlockStore& store = Doc().m_blockStore;
  ASSERT_TRUE(store.AddChooseList("full"));
  ASSERT_TRUE(store.AddChooseStock("600000", KIND_SH_A, "full"));
  CWatchTypeDlg dlg(&Doc());
  // The newly added "full" category is the last row.
  const int full = dlg.TypeList()->count() - 1;
  dlg.TypeList()->setCurrentRow(full);
  prompt.answers = {zv::PA_CANCEL};
  dlg.OnDeleteType();
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"该自选股分类下有自选股票，你确认需要删除此自选股分类吗？"}));
  EXPECT_EQ(dlg.TypeList()->count(), full + 1);
  dlg.OnDeleteType();  // OK
  EXPECT_EQ(dlg.TypeList()->count(), full);
  // The deleted category no longer appears in the watch-list file.
  EXPECT_EQ(ChooseXml().find("name=\"full\""), std::string::npos);
  // An empty category goes without a question; afterwards nothing is selected.
  prompt.asked.clear();
  dlg.TypeList()->setCurrentRow(0);
  dlg.OnDeleteType();
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(dlg.TypeList()->count(), full - 1);
  // Nothing is selected after a deletion, so delete and rename both do nothing and the count
  // stays.
  dlg.OnDeleteType();
  dlg.OnRenameType();
  EXPECT_EQ(dlg.TypeList()->count(), full - 1);
}

TEST_F(WatchDialogs, WatchedStocksAreAddedOnceAndRemovedAfterTheQuestion) {
  CBlockStore& store = Doc().m_blockStore;
  // One stock is marked before the dialog opens, so it starts with one row.
  ASSERT_TRUE(store.SetChooseMark("600004", KIND_SH_A));
  CWatchListDlg dlg(&Doc());
  ASSERT_EQ(dlg.WatchList()->topLevelItemCount(), 1);
  // The entries are 600000 twice, 000001 (same name, other kind), the unknown 688888 and a
  // non-stock entry packed with a plain 3.
  dlg.OnAddStocks({PackChosenEntry("600000", ~KIND_SH_A), PackChosenEntry("600000", ~KIND_SH_A),
                   PackChosenEntry("000001", ~KIND_SZ_A), PackChosenEntry("688888", ~KIND_SH_A),
                   PackChosenEntry("x", 3)});
  // The same name under another kind is a second row; the repeat and the unknown stock add nothing.
  EXPECT_EQ(dlg.WatchList()->topLevelItemCount(), 3);
  EXPECT_EQ(store.GetChooseMarkCount(), 3);

  dlg.WatchList()->clearSelection();
  dlg.OnDeleteStock();  // the question comes first, then nothing is selected
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"是否确实进行这一删除操作?"}));
  EXPECT_EQ(store.GetChooseMarkCount(), 3);
  dlg.WatchList()->topLevelItem(1)->setSelected(true);
  // A No keeps the mark; the next delete runs with the queue empty and removes row 1 only.
  prompt.answers = {zv::PA_NO};
  dlg.OnDeleteStock();
  EXPECT_EQ(store.GetChooseMarkCount(), 3);
  dlg.WatchList()->topLevelItem(1)->setSelected(true);
  dlg.OnDeleteStock();
  EXPECT_EQ(store.GetChooseMarkCount(), 2);
  EXPECT_EQ(dlg.WatchList()->topLevelItemCount(), 2);
}

}  // namespace
