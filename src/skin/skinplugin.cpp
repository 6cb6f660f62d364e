// The skin library's twenty exports, bound by name by the host. Texts cross as UTF-16 owned by
// the caller and are copied; windows cross as QWidget pointers.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>

#include "skin/skinattach.h"
#include "skin/skinexports.h"
#include "skin/skinmdi.h"
#include "skin/skinmessages.h"
#include "skin/skinparttwo.h"
#include "skin/skinstate.h"

// extern "C" with default visibility lets the host find each export by its plain name.
#define SKIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The folder that holds "plugin/": the library's own folder's parent.
QString FindHostFolder() {
  // dladdr on a function in this library yields the library's path. Only a library inside a folder
  // named exactly "plugin" yields a parent; otherwise the result is empty, which turns off on-disk
  // images and the log.
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&FindHostFolder), &info) && info.dli_fname) {
    QDir dir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir();
    if (dir.dirName() == QStringLiteral("plugin") && dir.cdUp()) return dir.absolutePath();
  }
  return QString();
}

// The day's log file under "<host>/Log", opened once and kept open; nothing is written to it.
void OpenSkinLog() {
  // A failed open leaves the pointer null, so the next call tries again. Month and day in the name
  // are not zero-padded.
  static QFile* log = nullptr;
  if (log || SkinHostFolder().isEmpty()) return;
  const QString folder = SkinHostFolder() + QStringLiteral("/Log");
  QDir().mkpath(folder);
  const QDate today = QDate::currentDate();
  log = new QFile(folder + QStringLiteral("/%1-%2-%3.log").arg(today.year()).arg(today.month()).arg(today.day()));
  if (!log->open(QIODevice::Append)) {
    delete log;
    log = nullptr;
  }
}

void RepaintMainFrame() {
  if (CSkinFrame* main = MainFrameSkin()) {
    main->ApplyMargins();
    main->RequestRedraw();
  }
}

// All kNavBarRoom entries are cleared before n is clamped, so a count of -3 leaves an empty bar
// and a count beyond the room is cut. A null ids array gives id -1, and a null enabled array gives
// 1.
void FillNavItems(NAVBARITEM* table, int32_t& count, int n, const char16_t* const* titles, const int32_t* ids,
                  const int32_t* enabled) {
  for (int i = 0; i < kNavBarRoom; ++i) table[i] = NAVBARITEM();
  n = std::clamp(n, 0, kNavBarRoom);
  count = n;
  for (int i = 0; i < n; ++i) {
    table[i].title = SkinCopyText(titles ? titles[i] : nullptr, kTitleChars);
    table[i].id = ids ? ids[i] : -1;
    table[i].enabled = enabled ? enabled[i] : 1;
  }
}

// Width defaults to 1 and halfHeight to 0. enabled is always reset to 1, so earlier EnableSubBar
// calls do not survive a refill.
void FillSubBar(int n, const char16_t* const* titles, const char16_t* const* files, const int32_t* widths,
                const int32_t* ids, const int32_t* half) {
  SkinBars& bars = SkinBarTables();
  for (auto& b : bars.sub) b = SUBBARITEM();
  n = std::clamp(n, 0, kSubBarRoom);
  bars.subCount = n;
  for (int i = 0; i < n; ++i) {
    SUBBARITEM& b = bars.sub[i];
    b.title = SkinCopyText(titles ? titles[i] : nullptr, kTitleChars);
    b.imageFile = SkinCopyText(files ? files[i] : nullptr, kImageChars);
    b.width = widths ? widths[i] : 1;
    b.id = ids ? ids[i] : -1;
    b.halfHeight = half ? half[i] : 0;
    b.enabled = 1;
  }
  RepaintMainFrame();
}

// Every skinned window lays out and paints again with the new colours or theme.
void ReLayout() {
  for (const auto& r : SkinWindowList()) {
    if (!r->window || !r->frame) continue;
    r->frame->ApplyMargins();
    r->frame->OnFrameSize(r->window->width(), r->window->height());
    r->window->update();
  }
  if (CMDIClient* client = MdiClientSkin()) client->Update();
  SkinInfoBoxRecolor();
}

}  // namespace

// The whole state is reset to defaults before the nine values are set, so the theme, key and
// corners are dropped. The host folder is looked up only once. The function always returns 1.
SKIN_EXPORT int InstallFerralSkinEx(uint32_t bkColor, uint32_t bdColor, uint32_t titleColor, int32_t bgStyle,
                                    int32_t cyCaption, int32_t cxFrame, int32_t cyFrame, int32_t capLeft,
                                    uint32_t skinFlags) {
  SKINSTATE& s = SkinState();
  // Read before the reset clears it.
  const QPointer<QWidget> main = s.hMainFrame;
  s = SKINSTATE();
  s.bkColor = bkColor, s.bdColor = bdColor, s.titleColor = titleColor, s.bgStyle = bgStyle;
  s.cyCaption = cyCaption, s.cxFrame = cxFrame, s.cyFrame = cyFrame, s.capLeft = capLeft;
  s.crKey = -1;
  // A main frame already taken over stays the main frame.
  if (MainFrameSkin()) s.hMainFrame = main;
  SkinFlags() = skinFlags;
  if (SkinHostFolder().isEmpty()) SkinHostFolder() = FindHostFolder();
  OpenSkinLog();
  CSkinHook::Install();
  SkinInstallControlStyle();
  SkinInfoBoxUpdate();
  return 1;
}

// The border and title colours are read as arguments before InstallFerralSkinEx resets the state,
// so they carry over.
SKIN_EXPORT int InstallFerralSkin(uint32_t bkColor, int32_t bgStyle, int32_t cyCaption, int32_t cxFrame,
                                  int32_t cyFrame, int32_t capLeft, uint32_t skinFlags) {
  const SKINSTATE& s = SkinState();
  return InstallFerralSkinEx(bkColor, s.bdColor, s.titleColor, bgStyle, cyCaption, cxFrame, cyFrame, capLeft,
                             skinFlags);
}

// The box is hidden before the skins are detached, and the hook is removed before the control
// style goes.
SKIN_EXPORT int UninstallFerralSkin() {
  SkinInfoTexts().shown = false;
  SkinInfoBoxUpdate();
  DetachAllSkins();
  CSkinHook::Remove();
  CSkinHook::SetAltRepaint(false);
  SkinRemoveControlStyle();
  return 1;
}

// Colours are set and the theme and key are cleared. The frame is attached only when no main frame
// is skinned yet, the hook is installed and the frame is a QMainWindow. MainFrameSkin then comes
// from the window list, so it is null when the frame is not skinned.
SKIN_EXPORT int InitFerralSkin(uint32_t bkColor, uint32_t bdColor, uint32_t titleColor, int32_t bgStyle,
                               void* mainFrame, void* mdiClient) {
  SKINSTATE& s = SkinState();
  s.bkColor = bkColor, s.bdColor = bdColor, s.titleColor = titleColor, s.bgStyle = bgStyle;
  s.crKey = -1;
  s.themeImage.clear();
  auto* frame = static_cast<QWidget*>(mainFrame);
  s.hMDIClient = qobject_cast<QMdiArea*>(static_cast<QWidget*>(mdiClient));
  if (frame && !MainFrameSkin() && CSkinHook::Installed() && qobject_cast<QMainWindow*>(frame)) {
    s.hMainFrame = frame;
    AttachSkin(frame);
  }
  if (frame) s.hMainFrame = frame;
  SKINWNDINFO* r = FindSkinWnd(frame);
  MainFrameSkin() = r ? r->frame.get() : nullptr;
  // The area is the frame's: taken over only with a skinned main frame.
  if (MainFrameSkin() && s.hMDIClient) AttachMdiClient(s.hMDIClient);
  ReLayout();
  return 1;
}

// The theme name is copied up to 259 characters. A crKey of -1 means no colour key, and each
// corner value packs width and height as read by CornerW and CornerH. This export returns 0.
SKIN_EXPORT int SetBkImg(const char16_t* theme, int32_t crKey, uint32_t bkColor, int32_t leftTop, int32_t rightTop,
                         int32_t leftBottom, int32_t rightBottom) {
  SKINSTATE& s = SkinState();
  s.themeImage = SkinCopyText(theme, 259);
  s.crKey = crKey;
  s.bkColor = bkColor;
  s.leftTop = static_cast<uint32_t>(leftTop), s.rightTop = static_cast<uint32_t>(rightTop);
  s.leftBottom = static_cast<uint32_t>(leftBottom), s.rightBottom = static_cast<uint32_t>(rightBottom);
  ReLayout();
  return 0;
}

SKIN_EXPORT int ShowNavigationBarEx(int32_t left, int32_t top, int count, const char16_t* const* titles,
                                    const int32_t* ids, const int32_t* enabled) {
  SkinBars& bars = SkinBarTables();
  bars.navLeft = left, bars.navTop = top;
  FillNavItems(bars.nav, bars.navCount, count, titles, ids, enabled);
  // With more than one item, the selection returns to the first; a single item keeps the earlier
  // selection.
  if (CSkinFrame* main = MainFrameSkin(); main && count > 1) main->m_selectedNav = SkinHit::NavFirst;
  RepaintMainFrame();
  return 1;
}

SKIN_EXPORT int ShowNavigationBar(int32_t left, int32_t top, int count, const char16_t* const* titles) {
  return ShowNavigationBarEx(left, top, count, titles, nullptr, nullptr);
}

SKIN_EXPORT int ShowSubBarEx(int count, const char16_t* const* titles, const char16_t* const* files,
                             const int32_t* widths, const int32_t* ids, const int32_t* halfHeights) {
  FillSubBar(count, titles, files, widths, ids, halfHeights);
  return 1;
}

SKIN_EXPORT int ShowSubBar(int count, const char16_t* const* titles, const char16_t* const* files,
                           const int32_t* widths) {
  FillSubBar(count, titles, files, widths, nullptr, nullptr);
  return 1;
}

SKIN_EXPORT int EnableSubBar(int index, int enabled) {
  // Only the table changes; the button looks different at the next paint.
  if (index >= 0 && index < kSubBarRoom) SkinBarTables().sub[index].enabled = enabled;
  return 1;
}

SKIN_EXPORT int ShowMenuBar(void* menu) {
  SKINSTATE& s = SkinState();
  // A replaced menu bar is shown again. The new one is hidden only while a main frame is skinned,
  // and DrawFrame then paints the menu through PaintMenuBar.
  if (s.hMenuBar && s.hMenuBar != menu) s.hMenuBar->show();
  s.hMenuBar = qobject_cast<QMenuBar*>(static_cast<QWidget*>(menu));
  if (MainFrameSkin() && s.hMenuBar) s.hMenuBar->hide();
  RepaintMainFrame();
  return 1;
}

SKIN_EXPORT int ShowLeftBarEx(int count, const char16_t* const* titles, const int32_t* ids, const int32_t* enabled) {
  SkinBars& bars = SkinBarTables();
  FillNavItems(bars.left, bars.leftCount, count, titles, ids, enabled);
  if (CSkinFrame* main = MainFrameSkin(); main && count > 1) main->m_selectedLeft = SkinHit::LeftBarFirst;
  RepaintMainFrame();
  return 1;
}

SKIN_EXPORT int ShowLeftBar(int count, const char16_t* const* titles) {
  return ShowLeftBarEx(count, titles, nullptr, nullptr);
}

SKIN_EXPORT int ShowRightBarEx(int count, const char16_t* const* titles, const int32_t* ids, const int32_t* enabled) {
  SkinBars& bars = SkinBarTables();
  FillNavItems(bars.right, bars.rightCount, count, titles, ids, enabled);
  if (CSkinFrame* main = MainFrameSkin(); main && count > 1) main->m_selectedRight = 0;
  RepaintMainFrame();
  return 1;
}

SKIN_EXPORT int ShowRightBar(int count, const char16_t* const* titles) {
  return ShowRightBarEx(count, titles, nullptr, nullptr);
}

// Selects the left-bar button at index. When post is nonzero, a command event with id 30001 +
// index is queued to the main frame, and Qt takes ownership of the event.
SKIN_EXPORT int ShowLeftDefaultBar(int index, int post) {
  if (CSkinFrame* main = MainFrameSkin()) {
    main->m_selectedLeft = SkinHit::LeftBarFirst + index;
    main->RequestRedraw();
  }
  if (post && SkinState().hMainFrame)
    QCoreApplication::postEvent(SkinState().hMainFrame, new SkinCommandEvent(30001 + index));
  return 1;
}

// The host's pre-translation of an event (a QEvent*); the skin's own filter already sees
// every event, so a host that calls this changes nothing twice.
SKIN_EXPORT int PreTransMessage(void* event) {
  if (event) SkinPreTranslate(nullptr, static_cast<QEvent*>(event));
  return 1;
}

// Mode 5 stores the three texts and shows the box; any other mode resets the box, which hides it.
// Title and link are both capped at kInfoTitleChars.
SKIN_EXPORT int ShowAdsInfo(int mode, const char16_t* title, const char16_t* text, const char16_t* link) {
  SkinInfoBox& box = SkinInfoTexts();
  if (mode == 5) {
    box.title = SkinCopyText(title, kInfoTitleChars);
    box.text = SkinCopyText(text, kInfoTextChars);
    box.link = SkinCopyText(link, kInfoTitleChars);
    box.shown = true;
  } else {
    box = SkinInfoBox();
  }
  SkinInfoBoxUpdate();
  return 1;
}

// The argument is ignored; the call only turns the alternate repaint on.
SKIN_EXPORT int InstallMouseHook(void*) {
  CSkinHook::SetAltRepaint(true);
  return 1;
}

SKIN_EXPORT int UninstallMouseHook() {
  CSkinHook::SetAltRepaint(false);
  return 1;
}
