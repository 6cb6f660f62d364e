#pragma once
// A list of names drawn 30 pixels high over a horizontal gradient of the menu colour, in a
// heavy round font, each with an optional icon at its right.
#include <QFont>
#include <QIcon>
#include <QListWidget>

#include "controls/grid/gridtypes.h"

class CIconListBox : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 30;

  explicit CIconListBox(QWidget* parent = nullptr);
  ~CIconListBox() override;

  // The name is kept to 259 bytes (GBK) as the item record holds it.
  void AddItem(const QString& name, const QIcon& icon = QIcon());
  QString GetItemName(int index) const;
  void ResetContent();
  // Draws one item the way the list shows it.
  void DrawItem(QPainter& p, const QRect& r, int index, bool selected, bool focused) const;
  COLORREF Background() const { return m_background; }
  const QFont& ItemFont() const { return m_font; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  COLORREF m_background = 0;
  QFont m_font;
};
