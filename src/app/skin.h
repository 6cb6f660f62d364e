#pragma once
// The skin library "plugin/libFerralSkin.so", reached only through these wrappers. Every
// export is looked up by name at each call; a missing library or export makes the wrapper do
// nothing (0 where it returns a value), so the terminal runs unskinned. Settings come from
// "plugin\Skin.ini" at each call, so rows written there take effect at the next call.
#include <cstdint>
#include <string>
#include <vector>

extern void* g_hSkinLibrary;
extern uint32_t g_nSkinBkColor;
extern uint32_t g_nSkinBdColor;
extern uint32_t g_nSkinTitleColor;
extern int32_t g_nSkinBgStyle;

// One bar's buttons as the wrappers hand them to the library: titles and files in UTF-16.
struct SkinBar {
  int count = 0;
  int left = 0, top = 0;  // navigation bar only
  std::vector<std::u16string> titles, files;
  std::vector<int32_t> widths, ids, enabled, halfHeights;
};

// The bar read from Skin.ini as the wrappers show it (show = false gives a count of 0).
SkinBar ReadSkinSubBar(int bar, bool show);
SkinBar ReadSkinSideBar(const char* section, bool show);  // "LeftBar" / "RightBar"
SkinBar ReadSkinNavigationBar(bool show);

std::string SkinIniPath();
void SkinInstall();
void SkinUninstall();
void SkinSaveColors(void* frame, void* mdiClient, int64_t bk, int64_t bd, int64_t title, int64_t bgStyle);
void SkinSetBkImg(int themeCommand);
void SkinShowNavigationBar(int show);
void SkinShowSubBar(int show, int bar);
void SkinShowLeftBar(int show);
void SkinShowRightBar(int show);
void SkinEnableSubBar(int index, int enabled);
int SkinShowMenuBar(void* menu);
int SkinShowLeftDefaultBar(int index, int post);
int SkinPreTransMessage(void* message);
// False when no skin is loaded (nothing was shown).
bool SkinShowAdsInfo(int mode, const char* title, const char* text, const char* link);
// Texts of the system code page (GBK) as a UTF-16 copy.
std::u16string AnsiToWide(const std::string& gbk);
