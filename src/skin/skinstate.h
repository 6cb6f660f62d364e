#pragma once
// The skin's one global state, the bar tables and the information-box texts, as the exports
// fill them and every painter reads them. GUI thread only, not locked.
#include <QPointer>
#include <QString>
#include <cstdint>

class QWidget;
class QMdiArea;
class QMenuBar;
class CSkinFrame;

struct SKINSTATE {
  uint32_t bkColor = 0;
  int64_t crKey = -1;  // -1 = the theme has no transparent colour
  uint32_t bdColor = 0;
  uint32_t titleColor = 0;
  QString themeImage;  // file under "plugin/Theme/"; empty = no theme
  uint32_t leftTop = 0, rightTop = 0, leftBottom = 0, rightBottom = 0;  // width | height << 16
  int32_t capLeft = 0;
  int32_t bgStyle = 0;
  QPointer<QWidget> hMainFrame;
  QPointer<QMdiArea> hMDIClient;
  QPointer<QMenuBar> hMenuBar;
  int32_t cyCaption = 0;
  int32_t cxFrame = 0, cyFrame = 0;
};

struct NAVBARITEM {
  QString title;  // at most 9 characters
  int32_t id = 0;  // -1 = the default id of the element
  int32_t enabled = 0;
};

struct SUBBARITEM {
  QString title;  // at most 9 characters
  QString imageFile;  // at most 29 characters, under "plugin/Img/"
  int32_t width = 0;  // in units of 32 pixels; 0 = separator
  int32_t id = 0;
  int32_t enabled = 0;
  int32_t halfHeight = 0;
};

constexpr int kNavBarRoom = 20;
constexpr int kSubBarRoom = 40;
constexpr int kTitleChars = 9;
constexpr int kImageChars = 29;
constexpr int kInfoTitleChars = 259;
constexpr int kInfoTextChars = 5059;

struct SkinBars {
  int32_t navLeft = 0, navTop = 0, navCount = 0;
  NAVBARITEM nav[kNavBarRoom];
  int32_t leftCount = 0;
  NAVBARITEM left[kNavBarRoom];
  int32_t rightCount = 0;
  NAVBARITEM right[kNavBarRoom];
  int32_t subCount = 0;
  SUBBARITEM sub[kSubBarRoom];
};

struct SkinInfoBox {
  QString title, text, link;
  bool shown = false;
};

SKINSTATE& SkinState();
SkinBars& SkinBarTables();
SkinInfoBox& SkinInfoTexts();
uint32_t& SkinFlags();
// Folder that holds "plugin/": images are looked up under it before the built-in ones.
QString& SkinHostFolder();
// The main frame's skin, set by InitFerralSkin.
CSkinFrame*& MainFrameSkin();

// Copies a caller's UTF-16 text, cut to `room` characters; null gives an empty text.
QString SkinCopyText(const char16_t* text, int room);

// Resets state and tables to the values a freshly loaded library has.
void ResetSkinState();
