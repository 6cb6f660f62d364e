// The shipped skin bars: plugin/Skin.ini as the build ships it and the sub-bar rows scripts/run
// writes into the client configuration. Every command that only a skin bar reaches has a button.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/framecommands.h"
#include "app/frameconfig.h"
#include "app/mainmenu.h"
#include "app/skin.h"
#include "net/encryptedlinefile.h"
#include "platform/commandids.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "quoteboard/reportpage.h"
#include "support/tempdir.h"

namespace {

const std::string kSourceRoot = ZORVAN_TEST_DATA "/../..";

// The rows scripts/run passes to "config write", read as the frame reads them.
FrameConfig ShippedToolbars() {
  ClientConfig config;
  config.keys.push_back({"toolbartype", "2"});
  std::ifstream in(kSourceRoot + "/scripts/client-toolbars.txt");
  std::string line;
  while (std::getline(in, line)) config.sectionLines.push_back(line);
  return ApplyClientConfig(config, 1);
}

void MenuIds(const std::vector<MainMenuRow>& rows, std::set<int>& ids) {
  for (const MainMenuRow& r : rows) ids.insert(r.id);
}

}  // namespace

TEST(SkinBars, EveryCommandOnlyABarReachesHasAShippedButton) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  std::filesystem::copy_file(ZORVAN_BINARY_DIR "/plugin/Skin.ini", SkinIniPath());
  const FrameConfig toolbars = ShippedToolbars();
  ASSERT_TRUE(WriteSubBarSections(toolbars, SkinIniPath()));

  std::set<int> shipped;
  auto take = [&](const SkinBar& b, const char* what, int count) {
    EXPECT_EQ(b.count, count) << what;  // titles, ids and flags all read, GBK titles included
    for (int i = 0; i < b.count; ++i) shipped.insert(b.ids[static_cast<size_t>(i)]);
  };
  take(ReadSkinNavigationBar(true), "navigation bar", 17);
  take(ReadSkinSideBar("LeftBar", true), "left bar", 11);
  take(ReadSkinSideBar("RightBar", true), "right bar", 11);
  take(ReadSkinSubBar(1, true), "sub bar 1", 19);
  take(ReadSkinSubBar(2, true), "sub bar 2", 13);
  // The left bar's buttons are the default bar numbers the frame selects (30001 + index).
  const SkinBar left = ReadSkinSideBar("LeftBar", true);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(left.ids[static_cast<size_t>(i)], ID_BTN_BOARD + i);

  std::set<int> menu;
  MenuIds(MainMenuRows(), menu);
  std::vector<int> barOnly = {ID_SCHEME_DOVREL, ID_SCHEME_ULMARO, ID_SCHEME_PYRRIN, ID_SCHEME_SASKEL,
                              ID_SCHEME_TOVENAR, ID_CHART_MINUTE,   ID_CLOSE_CHILD,   ID_PERIOD_MENU,
                              ID_CLOSE_FRAME,   ID_REFRESH_PAGE};
  for (int id = 1001; id <= 1014; ++id) {
    int64_t bk, bd, title;
    if (SkinColorCommand(id, &bk, &bd, &title) || (id >= 1005 && id <= 1007) || id >= 1011) barOnly.push_back(id);
  }
  for (int id :
       {ID_BTN_TOOL_MENU, ID_BTN_MIN1_KLINE, ID_BTN_WATCH_ALL, ID_BTN_BOARD, ID_BTN_INFO_INDUSTRY, ID_BTN_ALL_A_SHARES})
    for (int k = id; k < id + 30; ++k)
      if (BarButtonAction(k).kind != ButtonAction::None) barOnly.push_back(k);
  for (int id : barOnly) {
    if (menu.count(id) || id == ID_BTN_TOOL_MENU) continue;  // 101 is the skin's own settings button
    EXPECT_TRUE(shipped.count(id)) << id << " has no button";
  }
}

// A board button of the shipped left bar is labelled with the page its short code opens on the
// board (the board's own caption of that page).
TEST(SkinBars, BoardButtonsSayWhatTheyOpen) {
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  std::filesystem::copy_file(ZORVAN_BINARY_DIR "/plugin/Skin.ini", SkinIniPath());
  const SkinBar left = ReadSkinSideBar("LeftBar", true);
  int boardButtons = 0;
  for (int i = 0; i < left.count; ++i) {
    const ButtonAction action = BarButtonAction(left.ids[static_cast<size_t>(i)]);
    if (action.kind != ButtonAction::ShortCode) continue;
    ++boardButtons;
    const ShortCodeAction opens = DescribeShortCode(action.text);
    ASSERT_TRUE(opens.kind == ShortCodeKind::MarketPage || opens.kind == ShortCodeKind::ListPage) << action.text;
    EXPECT_EQ(left.titles[static_cast<size_t>(i)], AnsiToWide(ReportTabCaption(opens.tab)))
        << "button " << i << " runs short code " << action.text;
  }
  EXPECT_EQ(boardButtons, 6);
}
