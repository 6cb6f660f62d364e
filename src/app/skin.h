#pragma once
// The skin library "plugin/libFerralSkin.so", reached only through these wrappers. Every
// export is looked up by name at each call; a missing library or export makes the wrapper do
// nothing (0 where it returns a value), so the terminal runs unskinned. Settings come from
// "plugin\Skin.ini" at each call, so rows written there take effect at the next call.
#include <cstdint>
#include <string>
#include <vector>

// The skin's colours and background style ("plugin\Skin.ini"): the frame keeps its own and
// hands them to what paints in them.
struct SkinColors {
  uint32_t bk = 0x333333;  // "bkColor", or the theme's "bgColor"
  uint32_t bd = 0x333333;  // "bdColor", the outline of round and tab buttons
  uint32_t title = 0;      // "titleColor"
  int32_t bgStyle = 0;     // "bgStyle"
};
// The colours Skin.ini holds (the defaults above where it has none).
SkinColors ReadSkinColors();
// True once SkinInstall loaded the library; SkinForgetLibrary makes the wrappers do nothing
// again (the library stays mapped: its hooks may still run).
bool SkinLibraryLoaded();
void SkinForgetLibrary();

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
// -1 keeps a stored value and reads it again into colours; any other value is stored.
void SkinSaveColors(void* frame, void* mdiClient, int64_t bk, int64_t bd, int64_t title, int64_t bgStyle,
                    SkinColors& colours);
// A theme's background colour goes into colours.bk.
void SkinSetBkImg(int themeCommand, SkinColors& colours);
void SkinShowNavigationBar(int show);
void SkinShowSubBar(int show, int bar);
void SkinShowLeftBar(int show);
void SkinShowRightBar(int show);
void SkinEnableSubBar(int index, int enabled);
int SkinShowMenuBar(void* menu);
int SkinShowLeftDefaultBar(int index, int post);
// The left-bar button the terminal selected last (-1 none yet); a click on the bar itself
// selects without telling.
int SkinLeftDefaultBar();
int SkinPreTransMessage(void* message);
// False when no skin is loaded (nothing was shown).
bool SkinShowAdsInfo(int mode, const char* title, const char* text, const char* link);
// Texts of the system code page (GBK) as a UTF-16 copy.
std::u16string AnsiToWide(const std::string& gbk);
