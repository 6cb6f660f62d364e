#pragma once
// A swatch with a drop-down arrow; a press on the arrow opens a 4 x 4 popup of fixed colours
// that holds the mouse while open and closes on a choice, a press outside or a lost grab.
#include <QPointer>
#include <QWidget>

#include "controls/grid/gridtypes.h"

namespace zv {
// The sixteen colours, cell index = row * 4 + column.
extern const COLORREF PickerColors[16];
// The popup cell under a client point, -1 outside every cell and in the gaps.
int PickerHitTest(int x, int y);
// The table index of a colour, 0 when it is not in the table.
int PickerIndexOf(COLORREF colour);
}  // namespace zv

class CColorPickerCtrl;

class CCapturePopupWnd : public QWidget {
  Q_OBJECT

 public:
  explicit CCapturePopupWnd(QWidget* parent = nullptr);
  virtual bool IsOutside(int x, int y) const { return !rect().contains(x, y); }
  // The grab is lost: the popup closes and deletes itself.
  void OnCaptureChanged();

 protected:
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
};

class CColorPopupWnd : public CCapturePopupWnd {
  Q_OBJECT

 public:
  CColorPopupWnd(COLORREF colour, CColorPickerCtrl* owner);
  int HitTest(int x, int y) const { return zv::PickerHitTest(x, y); }
  void OnMouseMove(int x, int y);
  // Returns true when a colour was chosen (the popup then closes).
  bool OnLButtonUp(int x, int y);
  void Render(QImage& image);

  COLORREF m_color = 0;
  int m_selected = 0;
  int m_hot = 0;
  QPointer<CColorPickerCtrl> m_pOwner;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class CColorPickerCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CColorPickerCtrl(QWidget* parent = nullptr, int id = 0);
  COLORREF GetColor() const { return m_color; }
  CColorPickerCtrl& SetColorNoNotify(COLORREF c) {
    m_color = c;
    return *this;
  }
  // A different colour is stored, repainted and announced; an equal one changes nothing.
  virtual void SetColor(COLORREF colour);
  // A press on the arrow strip opens the popup; returns it (nullptr elsewhere).
  CColorPopupWnd* OnLButtonDown(int x, int y);
  void Render(QImage& image);
  int Id() const { return m_id; }

 signals:
  // The command to the parent: the control's id, notification code 1.
  void command(int id, int code);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void Draw(QPainter& p);
  COLORREF m_color = 0;
  int m_id = 0;
};
