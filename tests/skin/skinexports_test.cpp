/*
 * Loads the built plugin to check that every C name the host binds is exported and that internal
 * C++ symbols are not, then drives those exports on a real QMainWindow through SkinWindowFixture.
 * Each fixture test calls Install() first; the checks then read the shared bar tables, theme
 * state, info texts, window list and frame selection fields the exports write.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

#include "skinfixture.h"

TEST(SkinPlugin, TheBuiltLibraryExportsEveryNameTheHostBinds) {
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here with dlerror's
  // text; RTLD_LOCAL keeps the library's symbols out of the global scope.
  void* lib = ::dlopen(ZORVAN_BINARY_DIR "/plugin/libFerralSkin.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  for (const char* name :
       {"InstallFerralSkinEx", "InstallFerralSkin", "UninstallFerralSkin", "InitFerralSkin", "SetBkImg",
        "ShowNavigationBar", "ShowNavigationBarEx", "ShowSubBar", "ShowSubBarEx", "EnableSubBar", "ShowMenuBar",
        "ShowLeftBar", "ShowLeftBarEx", "ShowRightBar", "ShowRightBarEx", "ShowLeftDefaultBar", "PreTransMessage",
        "ShowAdsInfo", "InstallMouseHook", "UninstallMouseHook"})
    EXPECT_NE(::dlsym(lib, name), nullptr) << name;
  // Nothing but the exports leaves the library.
  EXPECT_EQ(::dlsym(lib, "_Z16SkinLightenColorjd"), nullptr);
  ::dlclose(lib);
}

using SkinExports = SkinWindowFixture;

TEST_F(SkinExports, BarsCopyCutTextsAndSelectTheirFirstButton) {
  Install(0, 0);
  // The first title has 14 characters; the table keeps only its first 9.
  const std::vector<std::u16string> titles = {u"一二三四五六七八九十十一十二", u"B"};
  auto t = Ptrs(titles);
  EXPECT_EQ(ShowNavigationBar(0, 0, 1, t.data()), 1);
  EXPECT_EQ(Frame()->m_selectedNav, 0);  // one button selects nothing
  EXPECT_EQ(ShowNavigationBar(0, 0, 2, t.data()), 1);
  EXPECT_EQ(Frame()->m_selectedNav, SkinHit::NavFirst);
  EXPECT_EQ(SkinBarTables().nav[0].title, QString::fromUtf16(u"一二三四五六七八九"));
  EXPECT_EQ(SkinBarTables().nav[0].id, -1);

  // A 35-character image name is stored as its first 29.
  const std::u16string longFile(35, u'x');
  const std::vector<std::u16string> files = {longFile, u"b.png"};
  auto f = Ptrs(files);
  const int32_t widths[] = {1, 2};
  ShowSubBar(2, t.data(), f.data(), widths);
  EXPECT_EQ(SkinBarTables().sub[0].imageFile.size(), 29);
  EXPECT_EQ(SkinBarTables().sub[1].enabled, 1);
  EXPECT_EQ(EnableSubBar(1, 0), 1);
  EXPECT_EQ(SkinBarTables().sub[1].enabled, 0);
  EXPECT_EQ(EnableSubBar(40, 0), 1);  // outside the table: nothing written

  // A selection set beforehand is cleared to 0 once the right bar is refilled.
  Frame()->m_selectedRight = SkinHit::RightBarFirst + 1;
  const std::vector<std::u16string> three = {u"甲", u"乙", u"丙"};
  auto t3 = Ptrs(three);
  const int32_t ids[] = {5, 6, 7}, enabled[] = {1, 0, 1};
  ShowRightBarEx(3, t3.data(), ids, enabled);
  EXPECT_EQ(Frame()->m_selectedRight, 0);
  EXPECT_EQ(SkinBarTables().right[1].enabled, 0);
  // A shorter call empties the slots it does not fill.
  ShowRightBarEx(1, t3.data(), ids, enabled);
  EXPECT_EQ(SkinBarTables().rightCount, 1);
  EXPECT_TRUE(SkinBarTables().right[2].title.isEmpty());
}

TEST_F(SkinExports, ThemeInitAndTheDefaultLeftButton) {
  Install(0, 0);
  // SetBkImg returns 0 and stores the image name and key; InitFerralSkin then clears both, leaving
  // the key at -1, and a key of -1 still lets SetBkImg take the image.
  EXPECT_EQ(SetBkImg(u"blue.png", 0xFF00FF, 0x112233, 0, 0, 0, 0), 0);
  EXPECT_EQ(SkinState().themeImage, QStringLiteral("blue.png"));
  EXPECT_EQ(SkinState().crKey, 0xFF00FF);
  EXPECT_EQ(InitFerralSkin(1, 2, 3, 0, win.get(), nullptr), 1);
  EXPECT_TRUE(SkinState().themeImage.isEmpty());
  EXPECT_EQ(SkinState().crKey, -1);
  SetBkImg(u"blue.png", -1, 0x112233, 0, 0, 0, 0);
  EXPECT_EQ(SkinState().themeImage, QStringLiteral("blue.png"));

  EXPECT_EQ(ShowLeftDefaultBar(4, 1), 1);
  EXPECT_EQ(Frame()->m_selectedLeft, SkinHit::LeftBarFirst + 4);
  // The command reaches the window as a posted event, so the recorder sees 30005 only after the
  // queue runs.
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.ids, std::vector<int>{30005});
  ShowLeftDefaultBar(2, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(recorder.ids, std::vector<int>{30005});  // no post without the flag
}

TEST_F(SkinExports, InformationTextsAreCutAndCleared) {
  Install(0, 0);
  const std::u16string text(6000, u'字');
  // 6000 characters are cut to 5059; a null link becomes empty, and a first argument of 0 hides
  // the block and empties its title and text.
  EXPECT_EQ(ShowAdsInfo(5, u"标题", text.c_str(), u"http://x"), 1);
  EXPECT_TRUE(SkinInfoTexts().shown);
  EXPECT_EQ(SkinInfoTexts().text.size(), 5059);
  ShowAdsInfo(5, u"第二", u"短", nullptr);
  EXPECT_EQ(SkinInfoTexts().title, QStringLiteral("第二"));
  EXPECT_TRUE(SkinInfoTexts().link.isEmpty());
  ShowAdsInfo(0, u"x", u"y", u"z");
  EXPECT_FALSE(SkinInfoTexts().shown);
  EXPECT_TRUE(SkinInfoTexts().title.isEmpty() && SkinInfoTexts().text.isEmpty());
}

TEST_F(SkinExports, OnlyTheFirstMainWindowIsSkinnedAndUninstallGivesItBack) {
  Install(0, 0);
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(win->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(win->minimumSize(), QSize(850, 650));
  // A second main window shown after the first is skinned is left alone: it gets no entry and no
  // frameless flag.
  QMainWindow second;
  second.show();
  EXPECT_EQ(FindSkinWnd(&second), nullptr);
  EXPECT_FALSE(second.windowFlags().testFlag(Qt::FramelessWindowHint));
  // Uninstall empties the window list and gives the main window back its frame flags and zero
  // margins.
  UninstallFerralSkin();
  EXPECT_TRUE(SkinWindowList().empty());
  EXPECT_FALSE(win->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(win->contentsMargins(), QMargins());
}
