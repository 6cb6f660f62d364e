/*
 * A QMenu that lays out and paints its items itself. The constructor installs a proxy style that,
 * for this menu only, sizes items with MeasureItem and sets the panel width and margins to one
 * pixel. AppendItem adds a QAction whose data holds the command id, and records the item's caption
 * and image index. paintEvent maps each action back through that id to DrawItem, and a triggered
 * item emits command with its id.
 */
#include "controls/menus/ownerdrawmenu.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include "controls/draw/syscolor.h"

namespace {

// Reports the menu's own item sizes to Qt's layout.
class OwnerDrawStyle : public QProxyStyle {
 public:
  explicit OwnerDrawStyle(const COwnerDrawMenu* menu) : m_menu(menu) {}
  // Every non-separator item is measured with id 0, so all such items share one size.
  QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                         const QWidget* w) const override {
    if (type == CT_MenuItem && w == m_menu) {
      if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt))
        return m_menu->MeasureItem(mi->menuItemType == QStyleOptionMenuItem::Separator ? COwnerDrawMenu::kSeparatorId : 0);
    }
    return QProxyStyle::sizeFromContents(type, opt, size, w);
  }
  int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
    if (w == m_menu && (m == PM_MenuPanelWidth || m == PM_MenuHMargin || m == PM_MenuVMargin)) return 1;
    return QProxyStyle::pixelMetric(m, opt, w);
  }

 private:
  const COwnerDrawMenu* m_menu;
};

}  // namespace

COwnerDrawMenu::COwnerDrawMenu(QWidget* parent) : QMenu(parent) {
  // Parented to the menu because setStyle does not take ownership, so the style is deleted along
  // with the menu.
  auto* st = new OwnerDrawStyle(this);
  st->setParent(this);
  setStyle(st);
}

COwnerDrawMenu::~COwnerDrawMenu() = default;

void COwnerDrawMenu::SetItemImages(int cx, int itemHeight, const std::vector<QImage>& images) {
  m_imageWidth = cx;
  // Takes the item height from before this call, then sets the new one.
  m_imageHeight = m_itemHeight;
  m_itemHeight = itemHeight;
  m_textIndent = 21;
  m_images = images;
}

bool COwnerDrawMenu::SetSecondImages(int cx, int cy) {
  // Only cy is kept; a non-positive size is refused.
  if (cx <= 0 || cy <= 0) return false;
  m_secondImageSize = cy;
  return true;
}

void COwnerDrawMenu::AppendItem(int id, const QString& caption) {
  QAction* a = id == kSeparatorId ? addSeparator() : addAction(caption);
  a->setData(id);
  if (id != kSeparatorId) connect(a, &QAction::triggered, this, [this, id] { emit command(id); });
  m_captions.push_back(caption);
  // The image index is the number of items appended before this one, separators included. A
  // repeated id replaces the hash entry, while ActionOf still finds the first action carrying that
  // id.
  m_items.insert(id, Item{caption, m_itemCount});
  m_order.push_back(id);
  ++m_itemCount;
}

QSize COwnerDrawMenu::MeasureItem(int id) const {
  // Separators are 10 pixels high; the width is always the fixed m_itemWidth.
  return QSize(m_itemWidth, id == kSeparatorId ? 10 : m_itemHeight);
}

int COwnerDrawMenu::ImageIndexOf(int id) const {
  auto it = m_items.find(id);
  return it == m_items.end() ? -1 : it->image;
}

QAction* COwnerDrawMenu::ActionOf(int id) const {
  for (QAction* a : actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

void COwnerDrawMenu::DrawItem(QPainter& p, const QRect& R, int id, bool selected, bool drawEntire) const {
  const Item item = m_items.value(id);
  // r and b are exclusive edges.
  const int l = R.left(), t = R.top(), r = R.left() + R.width(), b = R.top() + R.height();
  p.save();
  if (id == kSeparatorId) {
    // An etched line across the middle, right of the image column.
    const int y = t + (b - t) / 2;
    p.setPen(QPen(zv::ToQColor(zv::GetSysColor(zv::COLOR_BTNSHADOW)), 0));
    p.drawLine(l + m_textIndent, y, r - 1, y);
    p.setPen(QPen(zv::ToQColor(zv::GetSysColor(zv::COLOR_BTNHIGHLIGHT)), 0));
    p.drawLine(l + m_textIndent, y + 1, r - 1, y + 1);
  } else {
    p.setBackgroundMode(Qt::TransparentMode);
    // The frame starts right of the image column. A selected item gets shadow on the top and left
    // and highlight on the bottom and right, which looks sunken. An unselected item draws both in
    // the menu colour, so its frame does not show.
    const QRect F(QPoint(l + m_textIndent + 2, t), QPoint(r - 1, b - 1));
    const QColor tl = zv::ToQColor(zv::GetSysColor(selected ? zv::COLOR_BTNSHADOW : zv::COLOR_MENU));
    const QColor br = zv::ToQColor(zv::GetSysColor(selected ? zv::COLOR_BTNHIGHLIGHT : zv::COLOR_MENU));
    p.setPen(QPen(tl, 0));
    p.drawLine(F.topLeft(), F.topRight());
    p.drawLine(F.topLeft(), F.bottomLeft());
    p.setPen(QPen(br, 0));
    p.drawLine(F.bottomLeft(), F.bottomRight());
    p.drawLine(F.topRight(), F.bottomRight());
    p.setPen(zv::ToQColor(zv::GetSysColor(zv::COLOR_WINDOWTEXT)));
    p.drawText(F.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, item.caption);
  }
  // The image sits at the item's top-left, in the column left of the text indent, and is drawn
  // only when its index lies within m_images.
  if (drawEntire && item.image >= 0 && item.image < static_cast<int>(m_images.size()))
    p.drawImage(QPoint(l, t), m_images[static_cast<size_t>(item.image)]);
  p.restore();
}

void COwnerDrawMenu::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // The exposed area is filled first, then only the actions it touches are drawn, with the active
  // action drawn as selected.
  p.fillRect(e->rect(), zv::ToQColor(zv::GetSysColor(zv::COLOR_MENU)));
  for (QAction* a : actions()) {
    const QRect r = actionGeometry(a);
    if (!r.intersects(e->rect())) continue;
    DrawItem(p, r, a->data().toInt(), a == activeAction(), true);
  }
}
