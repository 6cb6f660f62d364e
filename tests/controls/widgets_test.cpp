// The small reusable widgets: hover button, colour picker, scrolling text, hyperlink,
// owner-drawn menu, colour rich edit, drag list and tree, folder dialog and
// icon list.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <functional>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "../datastore/prompt_recorder.h"
#include "controls/buttons/hoverbutton.h"
#include "controls/colorpicker/colorpicker.h"
#include "controls/dragdrop/draglistctrl.h"
#include "controls/dragdrop/dragtreectrl.h"
#include "controls/draw/gradient.h"
#include "controls/draw/syscolor.h"
#include "controls/edits/colorrichedit.h"
#include "controls/menus/ownerdrawmenu.h"
#include "controls/misc/iconlistbox.h"
#include "controls/statics/linkstatic.h"
#include "controls/statics/scrolltextstatic.h"
#include "controls/uitext.h"

namespace {

// Converts a pixel to COLORREF, so it can be compared directly with the widgets' COLORREF
// constants and system colours.
COLORREF Px(const QImage& img, int x, int y) { return zv::ToColorRef(img.pixelColor(x, y)); }

// The image is pre-filled with magenta, so any pixel DrawItem does not paint stays recognisable.
// Every call here passes false as the last DrawItem argument.
QImage Draw(const CHoverButton& b, bool pressed, bool focused) {
  QImage img(60, 24, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter p(&img);
  b.DrawItem(p, QRect(0, 0, 60, 24), pressed, focused, false);
  return img;
}

TEST(HoverButton, StatesAndColours) {
  CHoverButton b(QString::fromUtf8("增加"));
  b.resize(60, 24);
  // Normal: the face colour inside; hovering or pressed: the hover colour.
  EXPECT_EQ(Px(Draw(b, false, false), 10, 12), b.NormalBackground());
  EXPECT_EQ(Px(Draw(b, true, false), 10, 12), CHoverButton::kHoverBackground);
  // As the calls below read, the first argument is whether a button is held and the second whether
  // the point is inside. Entering with no button held lights the button and captures the mouse.
  b.OnMouseMove(false, true);
  ASSERT_TRUE(b.IsHovering());
  EXPECT_TRUE(b.HasCapture());
  EXPECT_EQ(Px(Draw(b, false, false), 10, 12), CHoverButton::kHoverBackground);
  // Leaving with the button held clears the light but keeps the capture until the release.
  b.OnMouseMove(true, false);
  EXPECT_FALSE(b.IsHovering());
  EXPECT_TRUE(b.HasCapture());
  // Releasing while outside is what finally drops the capture.
  b.OnMouseMove(false, false);
  EXPECT_FALSE(b.HasCapture());
  // A press that started elsewhere does not light it.
  b.OnMouseMove(true, true);
  EXPECT_FALSE(b.IsHovering());
  // Focus or the default flag: a black outer frame.
  EXPECT_NE(Px(Draw(b, false, false), 0, 12), 0x000000u);
  EXPECT_EQ(Px(Draw(b, false, true), 0, 12), 0x000000u);
  CHoverButton def(QStringLiteral("OK"));
  def.setDefault(true);
  // PreSubclassWindow records the default flag at that moment. Clearing the flag afterwards does
  // not remove the frame.
  def.PreSubclassWindow();
  def.setDefault(false);  // another button became the default later: the frame stays
  EXPECT_TRUE(def.IsDefaultFramed());
  EXPECT_EQ(Px(Draw(def, false, false), 0, 12), 0x000000u);
  EXPECT_STREQ(CHoverButton::GetVersionText(), "2.6");
  EXPECT_EQ(CHoverButton::GetVersionNumber(), 26);
}

// The table reads as 16-pixel cells starting at (3, 3) on a 19-pixel pitch, with four cells per
// row. For example, x 18 is in cell 0, x 19 falls in the gap, x 22 starts cell 1, x 75 = 3+19*3+15
// is the last pixel of cell 3, (3, 22) is cell 4 and (60, 60) is cell 15.
TEST(ColorPicker, TableHitTestAndNotification) {
  struct Hit {
    int x, y, cell;
  } hits[] = {{3, 3, 0}, {18, 18, 0}, {19, 3, -1}, {22, 3, 1}, {60, 60, 15}, {3 + 19 * 3 + 15, 3, 3},
              {2, 2, -1}, {78, 78, -1}, {3, 22, 4}, {10, 20, -1}};
  for (const Hit& h : hits) EXPECT_EQ(zv::PickerHitTest(h.x, h.y), h.cell) << h.x << "," << h.y;
  EXPECT_EQ(zv::PickerColors[6], 0xFFFFFFu);
  EXPECT_EQ(zv::PickerColors[15], 0x3F3F3Fu);

  CColorPickerCtrl picker(nullptr, 1234);
  picker.resize(60, 20);
  picker.show();
  std::vector<std::pair<int, int>> commands;
  QObject::connect(&picker, &CColorPickerCtrl::command, [&](int id, int code) { commands.emplace_back(id, code); });
  // In the 60-wide control, x 20 hits the swatch and opens nothing, while x 55 hits the arrow
  // strip and returns the popup.
  EXPECT_EQ(picker.OnLButtonDown(20, 10), nullptr);  // the swatch, not the arrow strip
  // With a colour that is not in the table, the popup opens with cell 0 both selected and hot.
  picker.SetColorNoNotify(0x123456);                  // not in the table
  QPointer<CColorPopupWnd> popup = picker.OnLButtonDown(55, 10);
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->m_selected, 0);
  EXPECT_EQ(popup->m_hot, 0);
  // (10, 20) is a vertical gap per the hit table, so the release returns false and the popup stays
  // open.
  EXPECT_FALSE(popup->OnLButtonUp(10, 20));  // a gap: stays open
  popup->OnMouseMove(22, 3);
  EXPECT_EQ(popup->m_hot, 1);
  // Releasing on cell 1 sets the picker's colour and emits exactly one command carrying the
  // control id 1234 and code 1.
  EXPECT_TRUE(popup->OnLButtonUp(22, 3));
  EXPECT_EQ(picker.GetColor(), 0x00FF00u);
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{1234, 1}}));
  // The popup is deleted later. Running the event loop and flushing DeferredDelete lets the
  // QPointer turn null.
  QTest::qWait(1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
  // Setting the colour the picker already has emits no second command.
  picker.SetColor(0x00FF00);  // the same colour: no command
  EXPECT_EQ(commands.size(), 1u);
  QImage img;
  picker.Render(img);
  EXPECT_EQ(Px(img, 10, 10), 0x00FF00u);  // the swatch
}

TEST(ScrollText, PartsColoursAndReentry) {
  CScrollTextStatic s;
  s.resize(200, 24);
  s.SetText(QStringLiteral("|AAA|BBB|"));
  s.SetColors(0x0000FF, 0x00FF00);
  s.SetScrollStep(5);
  // StartScroll places the text at the control's right edge, so m_scrollX starts at the width,
  // 200.
  s.StartScroll(2);
  EXPECT_EQ(s.m_scrollX, 200);
  // m_scrollX is set directly so the rendered text starts at a known x.
  s.m_scrollX = 10;
  QImage img;
  s.Render(img);
  // AAA in the first colour from x 10, BBB in the second, three pixels lower.
  int firstTop = -1, secondTop = -1, firstRight = -1, secondLeft = 1000;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF c = Px(img, x, y);
      if (c == 0x0000FF) {
        if (firstTop < 0) firstTop = y;
        firstRight = std::max(firstRight, x);
      }
      if (c == 0x00FF00) {
        if (secondTop < 0) secondTop = y;
        secondLeft = std::min(secondLeft, x);
      }
    }
  ASSERT_GE(firstTop, 0);
  ASSERT_GE(secondTop, 0);
  // The second part is drawn exactly three pixels lower than the first.
  EXPECT_EQ(secondTop - firstTop, 3);
  // The second part starts at most one pixel left of the first part's rightmost pixel, so the
  // parts follow each other rather than overlap.
  EXPECT_GT(secondLeft, firstRight - 2);
  // Stepping moves left; once the whole text is gone it comes in from the right edge.
  s.m_scrollX = 0;
  // One timer step subtracts the scroll step: 0 - 5 = -5.
  s.OnTimer();
  EXPECT_EQ(s.m_scrollX, -5);
  s.m_scrollX = -1000;
  // At -1000 the whole text is off the left edge, so Render restarts it at the width, 200.
  s.Render(img);
  EXPECT_EQ(s.m_scrollX, 200);
  // A mouse move freezes it.
  EXPECT_TRUE(s.IsScrolling());
  s.OnMouseMove();
  EXPECT_FALSE(s.IsScrolling());
  EXPECT_FALSE(s.Timer().isActive());
  s.ResumeScroll();
  EXPECT_EQ(s.Timer().interval(), 40);
}

TEST(LinkStatic, OpensOnlyWebLinksAndReportsFailures) {
  zvtest::PromptRecorder prompts;
  struct Case {
    const char* url;
    bool reachesOpener;
  } cases[] = {{"https://example.org/a", true}, {"http://example.org", true},   {"file:///etc/passwd", false},
               {"javascript:alert(1)", false}, {"ftp://example.org", false},   {"", false},
               {"http:///nohost", false},       {"calc.exe", false}};
  // Only the two http(s) links with a host reach the opener. The scheme-less, empty, host-less and
  // other-scheme cases are refused before the opener is called, and each refusal shows a prompt.
  for (const Case& c : cases) {
    CLinkStatic link(QString::fromLatin1(c.url));
    // PreSubclassWindow runs before the click, as it would for a subclassed control.
    link.PreSubclassWindow();
    std::vector<QUrl> opened;
    // Replacing the opener records the URL instead of launching anything, and reports success.
    link.SetOpener([&](const QUrl& u) {
      opened.push_back(u);
      return true;
    });
    const int r = link.OnClicked();
    EXPECT_EQ(opened.size(), c.reachesOpener ? 1u : 0u) << c.url;
    // A result above 32 is what this test counts as success. It must agree with both the opener
    // call and the visited flag.
    EXPECT_EQ(r > 32, c.reachesOpener) << c.url;
    EXPECT_EQ(link.GetVisited(), c.reachesOpener) << c.url;
  }
  // Six refused cases, six prompts, each beginning with the "Unable to open hyperlink" line.
  EXPECT_EQ(prompts.asked.size(), 6u);
  EXPECT_EQ(zv::UiText(prompts.asked[0]).left(26), QStringLiteral("Unable to open hyperlink:\n"));
  EXPECT_EQ(CLinkStatic::ErrorText(4), QStringLiteral("Unknown Error (4) occurred."));
  EXPECT_EQ(CLinkStatic::ErrorText(2), QStringLiteral("The specified file was not found."));
}

TEST(LinkStatic, HoverColourAndUnderlineByMode) {
  // Three underline modes: -1 and 1 underline while hovering, 0 never underlines, and only 1 keeps
  // the underline after the hover ends.
  for (int mode : {-1, 1, 0}) {
    CLinkStatic link(QStringLiteral("https://example.org"));
    link.resize(200, 20);
    link.SetUnderline(mode);
    link.PreSubclassWindow();
    // One colour before hovering and another while hovering, the same in every mode.
    EXPECT_EQ(link.TextColour(), 0xEE0000u);
    link.OnMouseMove();
    EXPECT_EQ(link.TextColour(), 0x0000FFu);
    EXPECT_EQ(link.IsUnderlined(), mode != 0) << mode;
    // The hover timer checks the given point: inside keeps the hover, outside ends it and restores
    // the mode's resting underline.
    link.OnHoverTimer(QPoint(5, 5));  // still inside
    EXPECT_TRUE(link.IsHovering());
    link.OnHoverTimer(QPoint(-5, 5));
    EXPECT_FALSE(link.IsHovering());
    EXPECT_EQ(link.IsUnderlined(), mode == 1) << mode;
  }
  // A link made without a URL ends up with neither a URL nor a tooltip after PreSubclassWindow.
  CLinkStatic empty;
  empty.PreSubclassWindow();
  EXPECT_TRUE(empty.GetURL().isEmpty());
  EXPECT_TRUE(empty.toolTip().isEmpty());
}

TEST(OwnerDrawMenu, MetricsImagesAndHighlight) {
  COwnerDrawMenu m;
  m.AppendItem(100, QStringLiteral("One"));
  m.AppendItem(COwnerDrawMenu::kSeparatorId, QString());
  m.AppendItem(101, QStringLiteral("Two"));
  // With no images, an item measures 70x20 and a separator 70x10.
  EXPECT_EQ(m.MeasureItem(100), QSize(70, 20));
  EXPECT_EQ(m.MeasureItem(COwnerDrawMenu::kSeparatorId), QSize(70, 10));
  // Image indices follow the item's position, separator included, so item 101 at position 2 maps
  // to image 2.
  EXPECT_EQ(m.ImageIndexOf(100), 0);
  EXPECT_EQ(m.ImageIndexOf(101), 2);
  EXPECT_EQ(m.TextIndent(), 0);
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(Qt::red);
  m.SetItemImages(16, 24, {red, red, red});
  // 16-pixel images in 24-pixel rows move the text to indent 21 and raise item height to 24, while
  // separators stay at 10.
  EXPECT_EQ(m.TextIndent(), 21);
  EXPECT_EQ(m.MeasureItem(101).height(), 24);
  // Qt lays the menu out with the reported sizes.
  m.ensurePolished();
  EXPECT_EQ(m.actionGeometry(m.ActionOf(100)).height(), 24);
  EXPECT_EQ(m.actionGeometry(m.actions().at(1)).height(), 10);
  auto draw = [&](bool selected) {
    QImage img(70, 24, QImage::Format_RGB32);
    // Pre-filled with the menu colour, so an unselected item leaves x 23 untouched while a
    // selected one draws its frame there.
    img.fill(zv::ToQColor(zv::GetSysColor(zv::COLOR_MENU)));
    QPainter p(&img);
    m.DrawItem(p, QRect(0, 0, 70, 24), 100, selected, true);
    return img;
  };
  const QImage on = draw(true), off = draw(false);
  EXPECT_EQ(Px(on, 23, 10), zv::GetSysColor(zv::COLOR_BTNSHADOW));  // the sunken frame's left edge
  EXPECT_EQ(Px(off, 23, 10), zv::GetSysColor(zv::COLOR_MENU));
  // The image's red fill reads back as COLORREF 0x0000FF.
  EXPECT_EQ(Px(on, 3, 3), 0x0000FFu);  // the image (red) at the left
}

TEST(ColorRichEdit, ColourOnlyChangeAndCommands) {
  CColorRichEdit e;
  e.setPlainText(QStringLiteral("MA(CLOSE,5)"));
  QTextCursor c = e.textCursor();
  c.select(QTextCursor::Document);
  QTextCharFormat f;
  f.setFontWeight(QFont::Bold);
  f.setFontPointSize(15);
  f.setFontFamilies({QStringLiteral("Courier")});
  // The whole text gets bold, 15 point Courier before the colour change, so the test can see those
  // properties survive.
  c.mergeCharFormat(f);
  c.setPosition(0);
  // Selects only the first two characters, "MA".
  c.setPosition(2, QTextCursor::KeepAnchor);
  e.setTextCursor(c);
  const COLORREF red = 0x0000FF;
  // Only the foreground changes: weight and size of the selection are kept, as the next checks
  // show.
  e.SetSelColor(&red);
  const QTextCharFormat got = e.GetSelCharFormat();
  EXPECT_EQ(got.foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(got.fontWeight(), QFont::Bold);
  EXPECT_EQ(got.fontPointSize(), 15);
  // The rest keeps its automatic colour.
  QTextCursor rest(e.document());
  // Position 5 is outside the coloured selection and still has no foreground property, so it keeps
  // the automatic colour.
  rest.setPosition(5);
  EXPECT_FALSE(rest.charFormat().hasProperty(QTextFormat::ForegroundBrush));
  // Every edit command counts as handled; others go on.
  for (int id : {CColorRichEdit::kCopy, CColorRichEdit::kPaste, CColorRichEdit::kCut}) EXPECT_TRUE(e.OnCmdMsg(id));
  EXPECT_FALSE(e.OnCmdMsg(1));
  // The caller owns the returned menu. Its three actions put the paste label in the middle.
  std::unique_ptr<QMenu> menu(e.BuildContextMenu());
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[1]->text(), QString::fromUtf8("粘贴(&P)"));
  e.resize(300, 100);
  e.show();
  // The edit must be shown and laid out before positions and characters can be mapped.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  QPoint pt;
  // A point one pixel right of and two below character 3's position maps back to character 3.
  e.PosFromChar(&pt, 3);
  EXPECT_EQ(e.CharFromPos(pt.x() + 1, pt.y() + 2), 3);
}

// A window that takes drops the way the technical-analysis view does.
class RecordingView : public QWidget, public IKlineDropTarget {
 public:
  // Records each delivered drop's code and text in order. Returning 0 is all the drag list needs
  // from it.
  std::vector<std::pair<int, std::string>> drops;
  int OnKlineShowCode(int code, const std::string& text) override {
    drops.emplace_back(code, text);
    return 0;
  }
};

TEST(DragList, DeliversToTheViewOnly) {
  QWidget owner;
  owner.setGeometry(0, 0, 200, 200);
  // Only the list is a child of owner. view and other are separate top-level windows placed apart,
  // so global points pick one of them.
  auto* list = new CDragListCtrl(&owner);
  list->setGeometry(0, 0, 200, 200);
  list->addItem(QStringLiteral("600000"));
  RecordingView view;
  view.setGeometry(400, 0, 300, 300);
  QWidget other;
  other.setGeometry(800, 0, 100, 100);
  owner.show();
  view.show();
  other.show();
  std::vector<int> commits;
  // Commit 0 is emitted at each drop. The handler then sets the text and code that a delivered
  // drop hands to the view. Commit 1 follows only when the drop is delivered.
  QObject::connect(list, &CDragListCtrl::kbWizardCommit, [&](int w) {
    commits.push_back(w);
    if (w == 0) {
      list->m_dragText = " 1600000";
      list->m_dropCode = KBWIZARD_DROP_STOCK;
    }
  });
  const QPoint inView = view.mapToGlobal(QPoint(150, 150)), inOwner = owner.mapToGlobal(QPoint(50, 50));
  struct Case {
    QWidget* target;
    QPoint at;
    bool ctrl;
    int cursor;
    // The drop must land inside m_dropTarget, which must be an IKlineDropTarget. Ctrl switches to
    // the copy cursor, a point in the owner or a null target gives the no-drop cursor, and a plain
    // widget gives -1.
    bool delivered;
  } cases[] = {
      {&view, inView, false, CDragListCtrl::kCursorDrop, true},
      {&view, inView, true, CDragListCtrl::kCursorDropCopy, true},
      {&view, inOwner, false, CDragListCtrl::kCursorNoDrop, false},
      {nullptr, inView, false, CDragListCtrl::kCursorNoDrop, false},
      {&other, other.mapToGlobal(QPoint(5, 5)), false, -1, false},
  };
  for (const Case& c : cases) {
    commits.clear();
    view.drops.clear();
    list->m_dropTarget = c.target;
    // Item 0 is dragged afresh in every case, after the recorded commits and drops are cleared.
    list->OnBeginDrag(0, QPoint(5, 5));
    EXPECT_EQ(list->OnMouseMove(c.at, c.ctrl), c.cursor);
    list->EndDrag(c.at);
    // EndDrag always ends the drag, whether or not anything was delivered.
    EXPECT_FALSE(list->IsDragging());
    if (c.delivered) {
      EXPECT_EQ(commits, (std::vector<int>{0, 1}));
      ASSERT_EQ(view.drops.size(), 1u);
      EXPECT_EQ(view.drops[0], std::make_pair(KBWIZARD_DROP_STOCK, std::string(" 1600000")));
    } else {
      EXPECT_EQ(commits, std::vector<int>{0});
      EXPECT_TRUE(view.drops.empty());
    }
  }
  const QString edited = QStringLiteral("new");
  // A null label means the edit was cancelled, so the item keeps its text. Only a non-null label
  // replaces it.
  list->OnEndLabelEdit(0, nullptr);  // cancelled
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("600000"));
  list->OnEndLabelEdit(0, &edited);
  EXPECT_EQ(list->item(0)->text(), edited);
}

class GroupTree : public CDragTreeCtrl {
 public:
  bool CanBeginDrag() override { return true; }
  // Only top-level items accept drops. The two hooks below record view drops and moves for the
  // checks.
  bool CanDropOn(QTreeWidgetItem* target) override { return target && target->parent() == nullptr; }
  void DropOnView(QWidget* v, QTreeWidgetItem* item) override { viewDrops.emplace_back(v, item->text(0)); }
  void OnItemMoved(QTreeWidgetItem* item) override { moved.push_back(item->text(0)); }
  std::vector<std::pair<QWidget*, QString>> viewDrops;
  std::vector<QString> moved;
};

// Writes an item as its text followed by its children in parentheses, recursively. For example, A
// with a1(x,y) and a2 becomes "A(a1(x,y),a2)".
QString Shape(QTreeWidgetItem* item) {
  QString s = item->text(0);
  if (item->childCount() == 0) return s;
  s += QLatin1Char('(');
  for (int i = 0; i < item->childCount(); ++i) s += (i ? QStringLiteral(",") : QString()) + Shape(item->child(i));
  return s + QLatin1Char(')');
}

QString Shape(QTreeWidget& t) {
  QString s;
  for (int i = 0; i < t.topLevelItemCount(); ++i) s += (i ? QStringLiteral(" ") : QString()) + Shape(t.topLevelItem(i));
  return s;
}

TEST(DragTree, MovesSubtreesAndRefusesOwnSubtree) {
  GroupTree tree;
  tree.resize(300, 400);
  auto* a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("A")});
  auto* b = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("B")});
  auto* a1 = new QTreeWidgetItem(a, QStringList{QStringLiteral("a1")});
  new QTreeWidgetItem(a1, QStringList{QStringLiteral("x")});
  new QTreeWidgetItem(a1, QStringList{QStringLiteral("y")});
  new QTreeWidgetItem(a, QStringList{QStringLiteral("a2")});
  tree.expandAll();
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  // a1 gets a colour tag before the move, to show later that the look does not travel with the
  // moved item.
  tree.SetItemTag(a1, 0x0000FF);
  const QString before = Shape(tree);
  // Performs one whole drag: begin on from, a single move to the centre of onto over the given
  // widget (the tree's viewport by default), then release.
  auto dragTo = [&](QTreeWidgetItem* from, QTreeWidgetItem* onto, QWidget* under) {
    tree.OnBeginDrag(from);
    ASSERT_TRUE(tree.IsDragging());
    tree.OnDragMove(tree.visualItemRect(onto).center(), under ? under : tree.viewport());
    tree.OnDragRelease();
  };
  dragTo(a, a, nullptr);  // onto itself
  EXPECT_EQ(Shape(tree), before);
  EXPECT_EQ(Shape(tree), QStringLiteral("A(a1(x,y),a2) B"));
  // a1 moves under B together with x and y. OnItemMoved reports it once, and the new item becomes
  // current.
  dragTo(a1, b, nullptr);
  EXPECT_EQ(Shape(tree), QStringLiteral("A(a2) B(a1(x,y))"));
  EXPECT_EQ(tree.moved, std::vector<QString>{QStringLiteral("a1")});
  QTreeWidgetItem* movedItem = tree.currentItem();
  ASSERT_NE(movedItem, nullptr);
  EXPECT_EQ(movedItem->text(0), QStringLiteral("a1"));
  QFont f;
  QColor c;
  // Deselected first, because LookOf also returns false for selected items. A false result here
  // therefore means the tag stayed behind.
  movedItem->setSelected(false);
  EXPECT_FALSE(tree.LookOf(movedItem, f, c));  // the look stayed with the old item
  // A drop on the view goes to DropOnView, the tree stays.
  RecordingView view;
  // With the view under the cursor, DropOnView receives B, and the tree is left as it was.
  dragTo(b, a, &view);
  ASSERT_EQ(tree.viewDrops.size(), 1u);
  EXPECT_EQ(tree.viewDrops[0].second, QStringLiteral("B"));
  EXPECT_EQ(Shape(tree), QStringLiteral("A(a2) B(a1(x,y))"));
}

TEST(DragTree, OwnSubtreeDropChangesNothing) {
  // Every item may be a target here, so a group can be dragged onto its grandchild.
  class AnyTree : public CDragTreeCtrl {
   public:
    // Every item accepts a drop here. Without the subtree check, G could be dropped onto its own
    // grandchild d.
    bool CanBeginDrag() override { return true; }
    bool CanDropOn(QTreeWidgetItem*) override { return true; }
  } tree;
  tree.resize(300, 300);
  auto* g = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("G")});
  auto* c1 = new QTreeWidgetItem(g, QStringList{QStringLiteral("c")});
  auto* c2 = new QTreeWidgetItem(c1, QStringList{QStringLiteral("d")});
  tree.expandAll();
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  tree.OnBeginDrag(g);
  tree.OnDragMove(tree.visualItemRect(c2).center(), tree.viewport());
  // d is accepted as the drop item, yet releasing leaves the tree unchanged.
  EXPECT_EQ(tree.DropItem(), c2);
  tree.OnDragRelease();
  EXPECT_EQ(Shape(tree), QStringLiteral("G(c(d))"));
}

TEST(DragTree, StoredLookAndBold) {
  CDragTreeCtrl tree;
  auto* a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("A")});
  auto* b = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("B")});
  QFont big(QStringLiteral("Serif"));
  big.setPixelSize(20);
  // The stored font supplies the pixel size. The item's own bold font, set afterwards, still shows
  // in the weight LookOf reports.
  tree.SetItemInfo(a, &big);
  QFont bold = a->font(0);
  bold.setBold(true);
  a->setFont(0, bold);
  tree.SetItemTag(b, 0x00FF00);
  QFont f;
  QColor c;
  ASSERT_TRUE(tree.LookOf(a, f, c));
  EXPECT_EQ(f.pixelSize(), 20);
  EXPECT_EQ(f.weight(), QFont::Bold);
  // No stored colour leaves c invalid, meaning the tree's own colour is used.
  EXPECT_FALSE(c.isValid());  // the tree's colour
  ASSERT_TRUE(tree.LookOf(b, f, c));
  EXPECT_EQ(c, QColor(0, 255, 0));
  b->setSelected(true);
  EXPECT_FALSE(tree.LookOf(b, f, c));  // selected items keep the system's look
}

TEST(IconList, NamesHeightsAndFocusOverSelection) {
  CIconListBox list;
  list.resize(200, 200);
  list.AddItem(QString::fromUtf8("均线选股"));
  list.AddItem(QString(300, QLatin1Char('n')));
  EXPECT_EQ(list.GetItemName(0), QString::fromUtf8("均线选股"));
  EXPECT_EQ(list.GetItemName(1).size(), 259);
  EXPECT_EQ(list.item(0)->sizeHint().height(), 30);
  // Names live in item data, so the list text stays empty and DrawItem paints the name itself.
  EXPECT_TRUE(list.item(0)->text().isEmpty());  // the name lives only in the item's data
  auto draw = [&](bool selected, bool focused) {
    QImage img(200, 30, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    list.DrawItem(p, QRect(0, 0, 200, 30), 0, selected, focused);
    return img;
  };
  const QImage sel = draw(true, false), plain = draw(false, false), both = draw(true, true);
  EXPECT_NE(Px(sel, 3, 15), Px(plain, 3, 15));  // the darker selection gradient
  // Selected and focused together draw only a focus frame, so x 5 keeps the magenta background,
  // while selected alone gets a gradient fill.
  EXPECT_EQ(Px(both, 5, 15), 0xFF00FFu);  // focus: only a focus frame, no fill
  // ResetContent clears the stored names but, as the count shows, leaves both items in place.
  list.ResetContent();
  EXPECT_TRUE(list.GetItemName(0).isEmpty());
  EXPECT_EQ(list.count(), 2);
}

}  // namespace
