// In-cell editing, paste, drag and drop and printing on an editable grid that keeps its cells
// in a map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "../support/tempdir.h"
#include "controls/grid/gridcelledit.h"
#include "controls/grid/gridctrl.h"
#include "platform/paths.h"

namespace {

// Cells in a map; column 5 takes digits only (its setter refuses anything else), cell (4, 2)
// is read-only.
class MapGrid : public CGridCtrl {
 public:
  // The loops fill rows 1 to 7 and columns 1 to 5 with the number row*10+col as text, so cell (2,
  // 3) starts as "23" and (5, 3) as "53"; row 0 and column 0 get no map entries. Column 3 is the
  // only right-aligned one.
  MapGrid() : CGridCtrl(8, 6, 1, 1) {
    for (int c = 0; c < 6; ++c) SetColumnInfo(c, DT_SINGLELINE | DT_VCENTER | (c == 3 ? DT_RIGHT : 0), "C", c, 0);
    SetDataRowCount(8);
    for (int r = 1; r < 8; ++r)
      for (int c = 1; c < 6; ++c) cells[{r, c}] = std::to_string(r * 10 + c);
  }
  // The base class fills the cell first, and its refusal is passed on. Only rows at or below the
  // fixed rows read the map. A missing key gives empty text. Cell (4, 2) gets the read-only bit on
  // every fill, and the tests rely on it to block edits, pastes and drops there.
  bool FillCell(CGridCellData& cell, int row, int col) override {
    if (!CGridCtrl::FillCell(cell, row, col)) return false;
    if (row >= GetFixedRowCount()) {
      auto it = cells.find({row, col});
      cell.text = it == cells.end() ? std::string() : it->second;
      if (row == 4 && col == 2) cell.state |= GVIS_READONLY;
    }
    return true;
  }
  // Returning false leaves the map unchanged. The digit check lets empty text through, because
  // find_first_not_of finds nothing in "". So "" can be stored in column 5, but "letters" cannot,
  // and that cell keeps "25".
  bool StoreCell(int row, int col, const CGridCellData& cell) override {
    if (!IsValidCell(row, col)) return false;
    if (col == 5 && cell.text.find_first_not_of("0123456789") != std::string::npos) return false;
    cells[{row, col}] = cell.text;
    return true;
  }
  // Column listColumn edits through a drop list of listItems.
  QWidget* CreateCellEditor(const QRect& rect, uint32_t style, int id, int row, int col, const std::string& text,
                            int firstKey) override {
    // listColumn starts at -1, which matches no column, so every cell uses the base editor until a
    // test sets it. The drop list's style is the caller's style with listStyle added.
    if (col != listColumn) return CGridCtrl::CreateCellEditor(rect, style, id, row, col, text, firstKey);
    return new CGridDropList(this, rect, style | listStyle, id, row, col, listItems, text, firstKey);
  }
  // operator[] inserts an empty entry for a cell that was never set, so At returns "" for it
  // rather than failing.
  std::string At(int r, int c) { return cells[{r, c}]; }
  std::map<std::pair<int, int>, std::string> cells;
  int listColumn = -1;
  uint32_t listStyle = CBS_DROPDOWN;
  std::vector<std::string> listItems = {"Apple", "Banana", "cherry"};
};

// Each test gets a shown and active grid. SetUp asserts exposure and activation before any key or
// mouse event is sent, so a failure to get the window up stops the test early instead of showing
// up later as a missing editor.
class GridEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    g.resize(600, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.activateWindow();
    g.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g));
  }
  // Pending events are processed first, so an editor that the last key opened or closed is already
  // in its final state. Only a visible child counts, so an editor that was hidden but not yet
  // deleted reads as no editor.
  CGridCellEdit* Editor() {
    QCoreApplication::processEvents();
    for (CGridCellEdit* e : g.findChildren<CGridCellEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  CGridDropList* DropList() {
    QCoreApplication::processEvents();
    for (CGridDropList* e : g.findChildren<CGridDropList*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  // Events are processed after each key, so work the grid posts in answer to it is done before the
  // caller checks anything.
  void Send(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
    QCoreApplication::processEvents();
  }
  // The point is the integer midpoint of the cell's rectangle in viewport coordinates. If the cell
  // has no rectangle, the EXPECT fails and the uninitialised rectangle is still used.
  QPoint Centre(int row, int col) {
    GridRect r;
    EXPECT_TRUE(g.GetCellRect(row, col, r));
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  MapGrid g;
};

TEST_F(GridEdit, TypingReplacesTextAndEnterStoresWithoutReopening) {
  g.SetFocusCell(2, 2);
  QSignalSpy spy(&g, &CGridCtrl::notify);
  Send(&g, Qt::Key_7);
  CGridCellEdit* e = Editor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->text(), QStringLiteral("7"));
  EXPECT_EQ(g.At(2, 2), "22");  // the cell keeps its text until the edit ends
  Send(e, Qt::Key_Return);
  EXPECT_EQ(g.At(2, 2), "7");
  EXPECT_TRUE(g.GetModified());
  EXPECT_EQ(Editor(), nullptr);
  bool began = false, ended = false;
  // Each recorded notify carries the code, row and column as its first three arguments. Both the
  // begin and the end of the edit must appear for cell (2, 2).
  for (const QList<QVariant>& s : spy) {
    began |= s[0].toInt() == GVN_BEGINLABELEDIT && s[1].toInt() == 2 && s[2].toInt() == 2;
    ended |= s[0].toInt() == GVN_ENDLABELEDIT && s[1].toInt() == 2 && s[2].toInt() == 2;
  }
  EXPECT_TRUE(began);
  EXPECT_TRUE(ended);
}

TEST_F(GridEdit, EscapeLeavesCellAndModifiedFlag) {
  g.SetFocusCell(3, 3);
  Send(&g, Qt::Key_9);
  CGridCellEdit* e = Editor();
  ASSERT_NE(e, nullptr);
  Send(e, Qt::Key_Escape);
  EXPECT_EQ(g.At(3, 3), "33");
  EXPECT_FALSE(g.GetModified());
  EXPECT_EQ(Editor(), nullptr);
}

// An editor opened by typing leaves on a plain arrow key and opens again on the next cell. Tab
// stores the cell and leaves without opening another editor.
TEST_F(GridEdit, ArrowsChainEditsOnlyWhenOpenedByTyping) {
  g.SetFocusCell(2, 1);
  Send(&g, Qt::Key_5);
  CGridCellEdit* e = Editor();
  ASSERT_NE(e, nullptr);
  Send(e, Qt::Key_Down);
  EXPECT_EQ(g.At(2, 1), "5");
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(3, 1));
  CGridCellEdit* next = Editor();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Row(), 3);
  EXPECT_EQ(next->selectedText(), QStringLiteral("31"));  // opened with the whole text selected
  Send(next, Qt::Key_Tab);
  EXPECT_EQ(Editor(), nullptr);  // Tab stores and does not reopen

  // Opened by a double click: Up moves the caret, Ctrl+Up stores and reopens above.
  g.SetFocusCell(5, 3);
  // The first click makes (5, 3) the clicked cell, and the double click then opens the editor with
  // the caret at the end of "53".
  QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(5, 3));
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(5, 3));
  e = Editor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cursorPosition(), 2);
  EXPECT_FALSE(e->hasSelectedText());
  EXPECT_FALSE(e->ExitOnArrows());
  // Inserting at caret 2 turns "53" into "530". A plain Up then only moves the caret, and Ctrl+Up
  // stores "530" and opens row 4.
  e->insert(QStringLiteral("0"));
  Send(e, Qt::Key_Up);
  EXPECT_EQ(Editor(), e);
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(5, 3));
  Send(e, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(g.At(5, 3), "530");
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->Row(), 4);
}

// Twelve more digits must widen the editor past its first width. Two hundred more would pass the
// viewport, so its right edge stops at the viewport's width.
TEST_F(GridEdit, EditorWidensUpToTheGridsEdge) {
  g.SetFocusCell(1, 1);
  Send(&g, Qt::Key_1);
  CGridCellEdit* e = Editor();
  ASSERT_NE(e, nullptr);
  const int w0 = e->width();
  QTest::keyClicks(e, QString(12, QLatin1Char('8')));
  EXPECT_GT(e->width(), w0);
  QTest::keyClicks(e, QString(200, QLatin1Char('8')));
  EXPECT_EQ(e->x() + e->width(), g.viewport()->width());
  Send(e, Qt::Key_Return);
}

// The spy is cleared after moving the focus, so the check that nothing was notified covers only
// the key typed on the read-only cell.
TEST_F(GridEdit, NothingOpensWhereEditingIsNotAllowed) {
  QSignalSpy spy(&g, &CGridCtrl::notify);
  g.SetFocusCell(4, 2);  // read-only
  spy.clear();
  Send(&g, Qt::Key_1);
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_EQ(spy.count(), 0);
  g.SetFocusCell(2, 2);
  Send(&g, Qt::Key_Tab);  // the grid wants Tab: it moves, it does not edit
  EXPECT_EQ(Editor(), nullptr);
  g.SetEditable(false);
  Send(&g, Qt::Key_1);
  EXPECT_EQ(Editor(), nullptr);
  // A press and release on the focus cell of a non-editable grid only clicks.
  QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(2, 3));
  QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(2, 3));
  EXPECT_EQ(Editor(), nullptr);
}

// Every paste starts at (2, 3). For "a\tb\nc", a tab moves one column right and a line break moves
// one row down and back to column 3. Cells the text does not reach, like (4, 3), keep their
// numbers. A trailing line break adds no row, but an empty line between two lines does empty its
// cell.
TEST_F(GridEdit, PasteSplitsAtTabsCommasAndNewlines) {
  struct Case {
    const char* text;
    std::vector<std::tuple<int, int, const char*>> want;
  } cases[] = {
      {"a\tb\nc", {{2, 3, "a"}, {2, 4, "b"}, {3, 3, "c"}, {4, 3, "43"}}},
      {"x\n", {{2, 3, "x"}, {3, 3, "33"}}},
      {"  y  \t z", {{2, 3, "y"}, {2, 4, "z"}}},
      {"1,234", {{2, 3, "1"}, {2, 4, "234"}}},
      {"p\r\nq\r\n", {{2, 3, "p"}, {3, 3, "q"}}},
      {"a\n\nb", {{2, 3, "a"}, {3, 3, ""}, {4, 3, "b"}}},
      {"1\t2\t3\t4\t5", {{2, 3, "1"}, {2, 4, "2"}, {2, 5, "3"}}},  // past the last column: dropped
      {"m\t\t\tn", {{2, 3, "m"}, {2, 4, "n"}}},                  // runs of separators count as one
      {"k\tword", {{2, 3, "k"}, {2, 4, "word"}}},
      {"1\t2\tletters", {{2, 5, "25"}}},  // the cell's setter refuses text in a digits-only column
  };
  // A fresh, unshown grid for each case keeps one paste from changing what the next one sees.
  for (const Case& c : cases) {
    MapGrid grid;
    ASSERT_TRUE(grid.PasteText(2, 3, c.text)) << c.text;
    for (auto [r, col, v] : c.want) EXPECT_EQ(grid.At(r, col), v) << c.text << " @" << r << "," << col;
    EXPECT_TRUE(grid.GetModified());
  }
  // Both refusals return false. The one on a grid that is not editable leaves (2, 3) at "23" and
  // the modified flag clear.
  MapGrid grid;
  EXPECT_FALSE(grid.PasteText(4, 2, "z"));  // read-only
  grid.SetEditable(false);
  EXPECT_FALSE(grid.PasteText(2, 3, "z"));
  EXPECT_EQ(grid.At(2, 3), "23");
  EXPECT_FALSE(grid.GetModified());
}

// With only a focus cell and no copy or cut possible, Ctrl+C and Ctrl+X must leave both the
// clipboard and the cell alone. Ctrl+V then pastes at the focus cell, so "8\t9" fills (2, 2) and
// (2, 3).
TEST_F(GridEdit, ClipboardKeys) {
  QClipboard* cb = QApplication::clipboard();
  cb->setText(QStringLiteral("keep"));
  g.SetFocusCell(2, 2);
  EXPECT_FALSE(g.CanCopy());
  EXPECT_FALSE(g.CanCut());
  Send(&g, Qt::Key_C, Qt::ControlModifier);
  Send(&g, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(cb->text(), QStringLiteral("keep"));
  EXPECT_EQ(g.At(2, 2), "22");
  EXPECT_EQ(Editor(), nullptr);
  cb->setText(QStringLiteral("8\t9"));
  EXPECT_TRUE(g.CanPaste());
  Send(&g, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(g.At(2, 2), "8");
  EXPECT_EQ(g.At(2, 3), "9");
  g.SetEditable(false);
  EXPECT_FALSE(g.CanPaste());
}

// Without a modifier the drag gives a move, and with Ctrl it gives a copy. The cell under the drag
// is marked until the drop, and the drop pastes like PasteText, so "41\t42" fills (3, 2) and (3,
// 3). Data without text is refused.
TEST_F(GridEdit, DropsOnlyWhenEnabledAndEditable) {
  QMimeData text;
  text.setText(QStringLiteral("41\t42"));
  const QPoint at = Centre(3, 2);
  EXPECT_EQ(g.OnDragEnter(&text, Qt::NoModifier, at), DROPEFFECT_NONE);  // off from construction
  EXPECT_FALSE(g.OnDrop(&text, Qt::NoModifier, at));
  g.m_dragDropEnabled = true;
  EXPECT_EQ(g.OnDragEnter(&text, Qt::NoModifier, at), DROPEFFECT_MOVE);
  EXPECT_EQ(g.OnDragOver(&text, Qt::ControlModifier, at), DROPEFFECT_COPY);
  EXPECT_TRUE(g.GetItemState(3, 2) & GVIS_DROPHILITED);
  EXPECT_EQ(g.OnDragOver(&text, Qt::NoModifier, Centre(4, 2)), DROPEFFECT_NONE);  // read-only cell
  EXPECT_TRUE(g.OnDrop(&text, Qt::NoModifier, at));
  EXPECT_EQ(g.At(3, 2), "41");
  EXPECT_EQ(g.At(3, 3), "42");
  EXPECT_FALSE(g.GetItemState(3, 2) & GVIS_DROPHILITED);
  QMimeData none;
  EXPECT_EQ(g.OnDragEnter(&none, Qt::NoModifier, at), DROPEFFECT_NONE);
}

// Column 1 uses the plain editor and column 2 the drop list. "bAN" picks "Banana" and "CH" picks
// "cherry", so the match ignores case. Backspace on "zz" leaves "z".
TEST_F(GridEdit, FirstKeyOfTheEditAndOfTheDropList) {
  // Space selects the text in the edit but replaces it in the drop list's field; the list
  // picks its first item that begins with the cell's text, whatever the case.
  g.listColumn = 2;
  struct Case {
    int column;
    const char* cell;
    int key;
    const char* text;
    const char* selected;
  } cases[] = {
      {1, "abc", VK_SPACE, "abc", "abc"},     {2, "abc", VK_SPACE, " ", ""},
      {1, "abc", 'x', "x", ""},               {2, "abc", 'x', "x", ""},
      {2, "bAN", VK_LBUTTON, "Banana", ""},   {2, "CH", VK_DOWN, "cherry", "cherry"},
      {2, "zz", VK_BACK, "z", ""},            {1, "zz", VK_RETURN, "zz", ""},
  };
  for (const Case& c : cases) {
    // The cell's text is set again before each case. Every case also ends with Escape, so no
    // earlier case can change what this one opens with.
    g.cells[{2, c.column}] = c.cell;
    g.OnEditCell(2, c.column, c.key);
    QLineEdit* field = nullptr;
    if (c.column == 2) {
      CGridDropList* list = DropList();
      ASSERT_NE(list, nullptr) << c.cell;
      field = list->Edit();
    } else {
      field = Editor();
    }
    ASSERT_NE(field, nullptr) << c.cell;
    EXPECT_EQ(field->text(), QString::fromLatin1(c.text)) << c.column << " " << c.cell << " " << c.key;
    EXPECT_EQ(field->selectedText(), QString::fromLatin1(c.selected)) << c.column << " " << c.cell << " " << c.key;
    Send(field, Qt::Key_Escape);
    EXPECT_EQ(g.At(2, c.column), c.cell);  // Escape gives the cell its text back
    EXPECT_EQ(DropList(), nullptr);
    EXPECT_EQ(Editor(), nullptr);
  }
  // Since every edit ended with Escape, nothing was stored and the grid is still unmodified.
  EXPECT_FALSE(g.GetModified());
}

TEST_F(GridEdit, DropListWalksItsItemsAndChainsWithCtrlArrows) {
  g.listColumn = 2;
  g.SetFocusCell(2, 2);
  QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(2, 2));
  QTest::mouseDClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(2, 2));
  CGridDropList* list = DropList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->LineCount(), 4);
  EXPECT_EQ(list->maxVisibleItems(), 4);
  // The cell's text matches no item, so the field keeps it; Down walks the list and stays open.
  EXPECT_EQ(list->currentText(), QStringLiteral("22"));
  Send(list, Qt::Key_Down);
  EXPECT_EQ(DropList(), list);
  // The test accepts either the first or the second item after one Down.
  const QString walked = list->currentText();
  EXPECT_TRUE(walked == QStringLiteral("Apple") || walked == QStringLiteral("Banana")) << walked.toStdString();
  // Ctrl+Down stores, moves down and opens the list on the next cell.
  Send(list, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(g.At(2, 2), walked.toStdString());
  EXPECT_TRUE(g.GetModified());
  EXPECT_EQ(g.GetFocusCell(), CGridCellPos(3, 2));
  CGridDropList* next = DropList();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, list);
  EXPECT_EQ(next->Row(), 3);
  // Losing the focus ends it with its text.
  next->setEditText(QStringLiteral("cherry"));
  g.setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(DropList(), nullptr);
  EXPECT_EQ(g.At(3, 2), "cherry");
}

// A choice-only list has no line edit. Its width is raised to the list width, which must exceed
// the widest item's text, because the 30-pixel column is narrower. The cell's "A" selects "a", so
// the match ignores case here too. Down and then Return store the long item and close the list.
TEST_F(GridEdit, ChoiceOnlyDropListIsWideEnoughForItsItems) {
  g.listColumn = 2;
  g.listStyle = CBS_DROPDOWNLIST;
  g.listItems = {"a", "a rather long item text that is wider than the cell"};
  g.SetColumnWidth(2, 30);
  g.cells[{2, 2}] = "A";
  g.SetFocusCell(2, 2);
  g.OnEditCell(2, 2, VK_RETURN);
  CGridDropList* list = DropList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Edit(), nullptr);
  EXPECT_FALSE(list->isEditable());
  const int widest = QFontMetrics(list->font()).horizontalAdvance(QString::fromStdString(g.listItems[1]));
  EXPECT_GT(list->ListWidth(), widest);
  EXPECT_EQ(list->width(), list->ListWidth());  // the 30-pixel cell was too narrow
  EXPECT_EQ(list->currentText(), QStringLiteral("a"));
  Send(list, Qt::Key_Down);
  Send(list, Qt::Key_Return);
  EXPECT_EQ(g.At(2, 2), g.listItems[1]);
  EXPECT_EQ(DropList(), nullptr);
}

// With no valid focus cell there is no image. Otherwise the image is exactly the cell's size.
TEST_F(GridEdit, DragImageIsTheFocusCellWithTheBackgroundClear) {
  g.SetFocusCell(-1, -1);
  EXPECT_TRUE(g.CreateCellDragImage().isNull());
  g.SetFocusCell(2, 3);
  GridRect r;
  ASSERT_TRUE(g.GetCellRect(2, 3, r));
  // The focus row is drawn in the selection fill: only where that fill is the grid's
  // background colour does the image turn clear; the text ("23") always stays.
  struct Case {
    COLORREF background;
    bool fillClear;
  } cases[] = {{g.m_selectedFillColour, true}, {0x00FFFF, false}};
  // When the background equals the selection fill, the corner pixel is clear and clear pixels
  // outnumber opaque ones. With any other background, no pixel is clear.
  for (const Case& c : cases) {
    g.SetBkColor(c.background);
    const QPixmap image = g.CreateCellDragImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(r.Width(), r.Height()));
    const QImage px = image.toImage().convertToFormat(QImage::Format_ARGB32);
    int clear = 0, opaque = 0;
    for (int x = 0; x < px.width(); ++x)
      for (int y = 0; y < px.height(); ++y) (qAlpha(px.pixel(x, y)) == 0 ? clear : opaque) += 1;
    EXPECT_EQ(qAlpha(px.pixel(0, 0)) == 0, c.fillClear) << std::hex << c.background;
    EXPECT_GT(opaque, 0);
    if (c.fillClear) EXPECT_GT(clear, opaque);
    else EXPECT_EQ(clear, 0);
  }
}

// The target registers once, with its own grid. A second Register fails, and so does one with null
// or with a widget that is not a grid, which leaves the other target unregistered.
TEST_F(GridEdit, DropTargetServesOnlyItsOwnGrid) {
  CGridDropTarget& target = g.DropTarget();
  EXPECT_TRUE(target.m_registered);
  EXPECT_EQ(target.m_grid, &g);
  EXPECT_TRUE(g.acceptDrops());
  EXPECT_FALSE(target.Register(&g));  // once only
  QWidget plain;
  CGridDropTarget other;
  EXPECT_FALSE(other.Register(nullptr));
  EXPECT_FALSE(other.Register(&plain));
  EXPECT_FALSE(other.m_registered);

  g.m_dragDropEnabled = true;
  QMimeData text;
  text.setText(QStringLiteral("77"));
  const QPoint at = Centre(2, 2);
  // Calls that name a widget other than the target's grid give no effect and no drop, and cell (2,
  // 2) keeps "22". For the grid, the scroll answer is a copy with Ctrl and a move without it.
  EXPECT_EQ(target.OnDragEnter(&plain, &text, Qt::NoModifier, at), DROPEFFECT_NONE);
  EXPECT_EQ(target.OnDragOver(&plain, &text, Qt::NoModifier, at), DROPEFFECT_NONE);
  EXPECT_EQ(target.OnDragScroll(&plain, Qt::ControlModifier, at), DROPEFFECT_NONE);
  EXPECT_EQ(target.OnDragScroll(&g, Qt::ControlModifier, at), DROPEFFECT_COPY);
  EXPECT_EQ(target.OnDragScroll(&g, Qt::NoModifier, at), DROPEFFECT_MOVE);
  EXPECT_EQ(target.OnDragEnter(&g, &text, Qt::NoModifier, at), DROPEFFECT_MOVE);
  EXPECT_FALSE(target.OnDrop(&plain, &text, Qt::NoModifier, at));
  EXPECT_EQ(g.At(2, 2), "22");
  EXPECT_TRUE(target.OnDrop(&g, &text, Qt::NoModifier, at));
  EXPECT_EQ(g.At(2, 2), "77");

  // Revoke clears the registration and also turns off the grid's drop acceptance.
  target.Revoke();
  EXPECT_FALSE(target.m_registered);
  EXPECT_FALSE(g.acceptDrops());
}

// Eight rows fit on one page, and four hundred need several. Footers are taken from the print text
// log entries that begin with "Page ". The first must read "Page 1 of n" and the last "Page n of
// n", where n is the number of footers. Each case writes to the same PDF path, so the second run
// overwrites the first before its header check.
TEST_F(GridEdit, PrintsPagesWithFooter) {
  zvtest::TempDir dir;
  struct Case {
    int rows;
    bool onePage;
  } cases[] = {{8, true}, {400, false}};
  for (const Case& c : cases) {
    MapGrid grid;
    grid.SetRowCount(c.rows);
    grid.SetDataRowCount(c.rows);
    std::vector<QString> log;
    grid.SetPrintTextLog(&log);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("grid.pdf")));
    ASSERT_TRUE(grid.PrintTo(printer));
    std::string pdf;
    ASSERT_TRUE(zv::ReadWholeFile(dir.file("grid.pdf"), pdf));
    EXPECT_EQ(pdf.substr(0, 4), "%PDF");
    std::vector<QString> footers;
    for (const QString& s : log)
      if (s.startsWith(QStringLiteral("Page "))) footers.push_back(s);
    ASSERT_FALSE(footers.empty());
    if (c.onePage) {
      EXPECT_EQ(footers, std::vector<QString>{QStringLiteral("Page 1 of 1")});
    } else {
      const int n = static_cast<int>(footers.size());
      EXPECT_GT(n, 1);
      EXPECT_EQ(footers.front(), QStringLiteral("Page 1 of %1").arg(n));
      EXPECT_EQ(footers.back(), QStringLiteral("Page %1 of %1").arg(n));
    }
  }
}

}  // namespace
