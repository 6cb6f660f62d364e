// Numeric edits, the in-place list edit and the two progress windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextCursor>
#include <QTableWidget>

#include "../datastore/prompt_recorder.h"
#include "controls/edits/ipaddressctrl.h"
#include "controls/edits/numericedit.h"
#include "controls/edits/plainrichedit.h"
#include "controls/edits/progressdlg.h"
#include "controls/uitext.h"
#include "support/qtwait.h"
#include "skin/skincontrols.h"
#include "skin/skinparttwo.h"
#include "skin/skinstate.h"

namespace {

std::string Type(const std::string& keys) {
  CNumericEdit e;
  for (char k : keys) e.OnChar(k);
  return e.text().toStdString();
}

TEST(NumericEdit, TypingRules) {
  struct Case {
    const char* keys;
    const char* want;
  } cases[] = {
      {"1.5.", "1.5"},  // a second point is refused
      {"-12", "-12"},
      {"12-", "12"},    // a minus sign typed after the digits disappears again
      {"1.5\b.", "1."},  // deleting the point admits a new one
      {"1a2", "12"},
      {"--1", "-1"},
      {"1\x03" "2", "12"},  // Ctrl+C and other control characters are refused
  };
  for (const Case& c : cases) EXPECT_EQ(Type(c.keys), c.want) << c.keys;
  // The beep: a refused key reports itself, an admitted one does not.
  CNumericEdit e;
  EXPECT_TRUE(e.OnChar('1'));
  EXPECT_FALSE(e.OnChar('x'));
  // Text set by the program is not filtered.
  e.setText(QStringLiteral("a-b"));
  EXPECT_EQ(e.text(), QStringLiteral("a-b"));
}

// Ctrl+A selects the value, so the next digit replaces it (a window's Ctrl+A does not take
// the key from the edit).
TEST(NumericEdit, CtrlASelectsTheValueSoTypingReplacesIt) {
  QWidget window;
  QAction windowKey(&window);
  windowKey.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  int windowKeyRuns = 0;
  QObject::connect(&windowKey, &QAction::triggered, [&] { ++windowKeyRuns; });
  window.addAction(&windowKey);
  auto* e = new CNumericEdit(&window);
  e->setText(QStringLiteral("12"));
  window.show();
  window.activateWindow();
  e->setFocus();
  ASSERT_TRUE(zvtest::WaitFor([&] { return QApplication::focusWidget() == e; }));
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(e->selectedText(), QStringLiteral("12"));
  EXPECT_EQ(windowKeyRuns, 0);
  QTest::keyClicks(e, QStringLiteral("5"));
  EXPECT_EQ(e->text(), QStringLiteral("5"));
}

TEST(NumericEdit, MinusAfterTextReturnsCaretToStart) {
  const zv::NumericKeyResult r = zv::NumericEditKey("12", 2, 2, '-');
  EXPECT_EQ(r.text, "12");
  EXPECT_EQ(r.caret, 0);
  const zv::NumericKeyResult front = zv::NumericEditKey("12", 0, 0, '-');
  EXPECT_EQ(front.text, "-12");
  // Typing over a selection replaces it.
  EXPECT_EQ(zv::NumericEditKey("123", 0, 3, '7').text, "7");
  // Keys reach the edit through its key handler as well.
  CNumericEdit e;
  e.show();
  QTest::keyClicks(&e, QStringLiteral("4.2.x"));
  EXPECT_EQ(e.text(), QStringLiteral("4.2"));
}

TEST(ListItemEdit, EnterWritesEscapeAndEmptyLeave) {
  struct Case {
    const char* typed;
    int key;  // Qt key ending the edit, 0 = focus moves away
    const char* want;
  } cases[] = {
      {"77", Qt::Key_Return, "77"},
      {"77", Qt::Key_Escape, "5"},
      {"88", 0, "88"},
      {"", Qt::Key_Return, "5"},
  };
  for (const Case& c : cases) {
    QTableWidget list(1, 2);
    list.setItem(0, 0, new QTableWidgetItem(QStringLiteral("N")));
    list.setItem(0, 1, new QTableWidgetItem(QStringLiteral("5")));
    list.show();
    list.activateWindow();
    auto* edit = new CListItemEdit(&list, 0);
    EXPECT_EQ(edit->CellText(), QStringLiteral("5"));
    QPointer<CListItemEdit> alive(edit);
    edit->setText(QString());
    edit->show();
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    if (c.key) QTest::keyClick(edit, static_cast<Qt::Key>(c.key));
    else list.setFocus();
    // Losing the focus (Enter gives it back to the list) ends the edit.
    if (alive && alive->hasFocus()) list.setFocus();
    if (alive) {
      QFocusEvent out(QEvent::FocusOut);
      if (c.key != Qt::Key_Escape) QApplication::sendEvent(alive, &out);
    }
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.item(0, 1)->text().toStdString(), c.want) << c.typed << " " << c.key;
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  }
}

TEST(DataRecvDlg, ProgressTextAndLockedClose) {
  zvtest::PromptRecorder prompts;
  auto* dlg = new CDataRecvDlg;
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CDataRecvDlg> alive(dlg);
  dlg->show();
  dlg->SetProgress(QStringLiteral("day close"), 45);
  EXPECT_EQ(dlg->PercentText(), QStringLiteral("45%"));
  EXPECT_EQ(dlg->BarValue(), 45);
  dlg->SetCanClose(false);
  dlg->close();  // the caption button
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(zv::UiText(prompts.asked[0]), QString::fromUtf8("不能关闭数据接收窗口!"));
  EXPECT_TRUE(dlg->isVisible());
  dlg->SetCanClose(true);
  EXPECT_TRUE(dlg->OnClose());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST(DataRecvDlg, ServesAsTheProgressInterface) {
  zvtest::PromptRecorder prompts;
  CDataRecvDlg dlg;
  zv::IProgress& progress = dlg;
  progress.Begin("", 200);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.CanClose(), 0);
  progress.Step(50, "step");
  EXPECT_EQ(dlg.BarValue(), 25);
  EXPECT_EQ(dlg.StatusText(), QStringLiteral("step"));
  EXPECT_FALSE(progress.Cancelled());
  progress.End();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(prompts.asked.empty());
}

TEST(ProgressDlg, RangeAndPositionRules) {
  CProgressDlg dlg;
  dlg.SetRange(-5, -10, true);  // both at or below 0 and upper below lower: ignored
  EXPECT_EQ(dlg.Lower(), 0);
  EXPECT_EQ(dlg.Upper(), 100);
  dlg.SetRange(10, 20, true);
  EXPECT_EQ(dlg.Bar()->maximum(), 20);
  dlg.SetPos(15);
  dlg.SetPos(25);  // outside: nothing
  dlg.SetPos(9);
  EXPECT_EQ(dlg.Pos(), 15);
  EXPECT_EQ(dlg.Bar()->value(), 15);
  dlg.SetFull();
  EXPECT_EQ(dlg.Pos(), 20);
}

// Keys sent to the text panel change nothing and go no further; its owner still sets the text.
TEST(PlainRichEdit, KeysAreSwallowed) {
  struct Parent : QWidget {
    int keys = 0;
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
  } parent;
  auto* edit = new CPlainRichEdit(&parent);
  edit->setPlainText(QStringLiteral("第一行\n第二行"));
  QTextCursor start = edit->textCursor();
  start.setPosition(3);
  edit->setTextCursor(start);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  } keys[] = {{Qt::Key_A, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
              {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Return, Qt::NoModifier},
              {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Escape, Qt::NoModifier}};
  for (const auto& k : keys) {
    QTest::keyClick(edit, k.key, k.mods);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("第一行\n第二行")) << k.key;
    EXPECT_EQ(edit->textCursor().position(), 3) << k.key;
    EXPECT_FALSE(edit->textCursor().hasSelection()) << k.key;
  }
  EXPECT_EQ(parent.keys, 0);
  EXPECT_TRUE(edit->isReadOnly());
  edit->setPlainText(QStringLiteral("报告"));
  EXPECT_EQ(edit->toPlainText(), QStringLiteral("报告"));
}

}  // namespace

namespace {

// Types each character into whichever field has the focus, as a keyboard would.
void TypeIntoFocus(const char* text) {
  for (const char* c = text; *c; ++c) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, *c);
  }
}

}  // namespace

TEST(IpAddressCtrl, TypingWalksTheFieldsAndKeepsEachInRange) {
  struct Case {
    const char* typed;
    int filled;
    uint32_t address;
  };
  const Case cases[] = {
      {"192.168.1.20", 4, 0xC0A80114u},
      {"10.5", 2, 0x0A050000u},
      {"300", 1, 30u << 24},               // 300 is refused: the field keeps 30
      {"1922", 2, (192u << 24) | (2u << 16)},  // a full field passes on to the next
      {"..7", 1, 7u << 24},                // a dot in an empty field stays there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QWidget host;
    auto* ip = new CIPAddressCtrl(&host);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ip->setFocus();
    ASSERT_NO_FATAL_FAILURE(TypeIntoFocus(c.typed));
    uint32_t address = 1;
    EXPECT_EQ(ip->GetAddress(address), c.filled);
    EXPECT_EQ(address, c.address);
  }
}

TEST(IpAddressCtrl, TheSkinKnowsIt) {
  QWidget host;
  CIPAddressCtrl ip(&host);
  QLineEdit edit(&host);
  EXPECT_TRUE(SkinIsIpAddressControl(&ip));
  EXPECT_FALSE(SkinIsIpAddressControl(&edit));
}

TEST(IpAddressCtrl, SetClearAndBackspaceAcrossFields) {
  QWidget host;
  auto* ip = new CIPAddressCtrl(&host);
  host.show();
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  ip->SetAddress(0x7F000001u);
  const char* expected[] = {"127", "0", "0", "1"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ip->Field(i)->text().toStdString(), expected[i]);
  uint32_t address = 0;
  EXPECT_EQ(ip->GetAddress(address), 4);
  EXPECT_EQ(address, 0x7F000001u);
  // Backspace at the start of a field goes on in the field before it.
  ip->Field(2)->setFocus();
  ip->Field(2)->setCursorPosition(0);
  QTest::keyClick(ip->Field(2), Qt::Key_Backspace);
  EXPECT_TRUE(ip->Field(1)->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
  EXPECT_TRUE(ip->Field(1)->text().isEmpty());
  EXPECT_EQ(ip->GetAddress(address), 3);
  EXPECT_EQ(address, 0x7F000001u);
  ip->ClearAddress();
  EXPECT_TRUE(ip->IsBlank());
  EXPECT_EQ(ip->GetAddress(address), 0);
  EXPECT_EQ(address, 0u);
}

// With the skin's edit flag the control as drawn shows the flat border 2 pixels inside its edges,
// not hidden under its fields.
TEST(IpAddressCtrl, SkinnedBorderShowsAroundTheFields) {
  const uint32_t oldFlags = SkinFlags();
  SkinFlags() = kSkinEdits;
  ASSERT_TRUE(SkinInstallControlStyle());
  {
    CIPAddressCtrl ip;
    ip.resize(140, 24);
    ip.SetAddress(0xC0A80114u);
    const QImage img = ip.grab().toImage();
    const QColor normal(200, 200, 200);
    // Over a field, where a field reaching into the border would hide it.
    const int w = img.width(), h = img.height(), midX = ip.Field(0)->geometry().center().x(), midY = h / 2;
    for (const QPoint& p : {QPoint(2, 2), QPoint(midX, 2), QPoint(2, midY), QPoint(w - 3, midY), QPoint(midX, h - 2)})
      EXPECT_EQ(img.pixelColor(p), normal) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixelColor(midX, 1), QColor(Qt::white));
  }
  SkinRemoveControlStyle();
  SkinFlags() = oldFlags;
}
