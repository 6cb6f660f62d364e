#pragma once
// The skin of one captioned window: the window becomes frameless and the skin paints its
// caption, borders, bars and menu bar around the client area, answers the mouse on them and
// sends the host its commands. Element codes are the hit codes (see SkinHit).
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QMargins>
#include <functional>

#include "skin/skindraw.h"
#include "skin/skinstate.h"

class QWidget;
class QMenu;
class QEvent;
class QMouseEvent;

namespace SkinHit {
enum : int {
  Nowhere = 0,
  Client = 1,
  Caption = 2,
  MinButton = 8,
  MaxButton = 9,
  Left = 10,
  Right = 11,
  TopLeft = 13,
  TopRight = 14,
  Bottom = 15,
  BottomLeft = 16,
  BottomRight = 17,
  Border = 18,
  Close = 20,
  Settings = 22,
  NavFirst = 23,
  NavLast = 40,
  SubFirst = 141,
  SubLast = 180,
  MenuFirst = 181,
  MenuLast = 199,
  LeftBarFirst = 201,
  LeftBarLast = 219,
  RightBarFirst = 221,
  RightBarLast = 239,
  Icon = 240,
  ChildMin = 241,
  ChildRestore = 242,
  ChildClose = 243,
};
}

// The title as the caption shows it. The main frame's is cut at the first "-", then at the last
// space before it (its document part goes); any other window shows its whole title, since its
// dash is part of the name ("综合排名-上证A股").
QString SkinCaptionTitle(const QString& windowText, bool mainFrame);
// Cuts `text` until measure(text) fits `room`; a cut text of more than 3 characters ends in
// "...". Returns the width measured before the dots were put in.
int SkinFitTitle(QString& text, int room, const std::function<int(const QString&)>& measure);

class CSkinFrame : public QObject {
 public:
  // How the window is framed; read from the widget at Attach, settable for tests.
  struct Traits {
    bool main = false;      // the skinned main frame
    bool minimizeBox = true;
    bool maximizeBox = true;
    bool thickFrame = true;  // resizable
  };

  CSkinFrame();
  ~CSkinFrame() override;

  void Attach(QWidget* window, bool mainFrame);
  void Detach();  // gives the window its own frame back
  QWidget* Window() const { return m_window; }
  Traits& WindowTraits() { return m_traits; }
  const Traits& WindowTraits() const { return m_traits; }

  // Geometry, window coordinates of `w` (the window rectangle; (0,0,width,height) on screen).
  SkinRect GetItemRect(int code, SkinRect w) const;
  // The picture at the caption's left: the styles' logos, else the caption icon. The bars
  // begin right of it.
  SkinRect LogoRect(SkinRect w) const;
  // Where the caption's title stands, as wide as the text that fits (put in *text when given).
  SkinRect TitleRect(SkinRect w, QString* text = nullptr) const;
  int HitTest(int x, int y) const;  // window coordinates
  SkinRect ClientRect() const;       // where the host's widgets lie
  void ApplyMargins();               // lays the client out inside the frame
  void MeasureTitle();
  int TitleWidth() const { return m_titleWidth; }
  // The theme picture of the window's size; null without a theme (the flat colour then).
  const QImage& BackBuffer() const { return m_backBuffer; }
  int MenuWidth() const;
  QStringList MenuCaptions() const;
  // Caption widths in the menu font, 0 for an empty caption; measured again only when the
  // bar's items change.
  const QList<int>& MenuCaptionWidths() const;

  // Painting.
  void DrawFrame(QPainter& p, const QRegion& clip);
  void OnFrameSize(int width, int height);
  void RequestRedraw();
  void RedrawRegion(const QRegion& r);

  // Element painters that need no frame: the caption icon, a caption button (kind 0 settings,
  // 1 minimise, 2 maximise, 3 close, 4 restore, 5 close greyed; state 1 = hot) and the window's
  // background gradient, whose bands lie in the top `fraction` of r.
  static void PaintCaptionIcon(QPainter& p, SkinRect r);
  static void PaintCaptionButton(QPainter& p, SkinRect r, int kind, int state);
  static void DrawBackground(QPainter& p, double fraction, SkinRect r);

  // Input: window coordinates.
  void OnNcLButtonDown(int code, QPoint pos, QPoint globalPos);
  void OnNcLButtonUp(int code, QPoint pos);
  void OnNcDblClk(int code);
  void OnNcMouseMove(int code);
  void OnNcMouseLeave();
  void OnMenuKey(int key);  // Qt::Key_F... or Qt::Key_Left/Right; Qt::Key_Alt only repaints
  int FindMenuBarItemByKey(int key);
  void OpenMenuBarItem(int code, bool fromHover);

  // Handles one event of the skinned window; true when the skin consumed it.
  bool HandleWindowEvent(QEvent* e);

  int m_selectedNav = 0, m_pressedSub = 0, m_selectedLeft = 0, m_selectedRight = 0;
  int m_hotItem = 0;
  int m_lastSizeState = 0;  // 0 restored, 2 maximised
  int m_decorationOffset = 0;
  QFont m_captionFont, m_menuFont, m_verticalFont;

 private:
  void PaintCaptionDecoration(QPainter& p, SkinRect w);
  void PaintNavButton(QPainter& p, SkinRect r, const NAVBARITEM& item, bool hotOrSelected);
  void PaintSubBarButton(QPainter& p, SkinRect r, const SUBBARITEM& item, bool hot);
  void PaintBarButton(QPainter& p, SkinRect r, const NAVBARITEM& item, bool leftBar, int state);
  void PaintMenuBar(QPainter& p, SkinRect w, const QRegion& region);
  bool ActiveChildMaximized() const;
  void SendCommand(int id);
  void StartMoveOrSize(int code, QPoint globalPos);
  bool ManualDrag(QMouseEvent* e);
  void Send(int code);
  bool MenuFilter(QObject* o, QEvent* e);
  bool eventFilter(QObject* o, QEvent* e) override;

  QPointer<QWidget> m_window;
  Traits m_traits;
  mutable QString m_menuKey;
  mutable QStringList m_menuCaptions;
  mutable QList<int> m_menuWidths;
  mutable int m_menuWidth = 0;
  void RefreshMenuCache() const;
  QImage m_backBuffer;  // theme picture of the window's size
  QImage m_background;  // background and caption decoration without a theme
  QString m_backgroundKey;
  int m_titleWidth = 0;
  bool m_leaveTracking = false;
  // A move or resize the window system would not run: dragged here instead.
  int m_dragCode = 0;
  QPoint m_dragStart;
  QRect m_dragGeometry;
  Qt::WindowFlags m_oldFlags;
  QMargins m_oldMargins;
  QPointer<QMenu> m_openPopup;
  bool m_attached = false;
};

// Library-wide menu-bar state.
struct SkinMenuState {
  int openItem = 0;     // menu mode: code of the open (or last open) menu-bar item
  int trackedItem = 0;  // code whose popup is tracked now
  int lastKeyItem = 0;
};
SkinMenuState& MenuBarState();
QImage LoadSkinImage(const QString& folder, const QString& name);  // "Img" / "Theme"
