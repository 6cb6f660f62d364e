#pragma once
// The skin inside the main frame's MDI area: the children's captions and borders, drawn by the
// control style in the look of the skinned frames, and the area itself (`CMDIClient`), which
// shows the part of the main frame's background that lies behind it.
#include <QBrush>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStyle>

class QMdiArea;
class QPainter;
class QStyleOptionTitleBar;
class QStyleOptionFrame;
class QWidget;

// Height of a child's caption and width of its border.
constexpr int kSkinChildCaption = 30;
constexpr int kSkinChildBorder = 4;

// A caption element of an MDI child `width` wide (caption coordinates): the buttons sit where
// the skinned dialogs have them; a minimised child shows restore in the minimise slot. An empty
// rectangle for an element the child does not have.
QRect SkinChildCaptionPart(QStyle::SubControl sc, int width, bool minBox, bool maxBox, bool minimized);

void DrawSkinChildCaption(const QStyleOptionTitleBar& o, QPainter& p, const QWidget* child);
void DrawSkinChildBorder(const QStyleOptionFrame& o, QPainter& p);

// Keeps the MDI area's background equal to the main frame's back buffer behind it; gives the
// area its own background back when it goes.
class CMDIClient : public QObject {
 public:
  explicit CMDIClient(QMdiArea* area);
  ~CMDIClient() override;
  void Update();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QPointer<QMdiArea> m_area;
  QBrush m_oldBackground;
};
