#pragma once
// The main frame's command tables that need no window: the accelerator keys, the owner of each
// command, the skin-bar and tool-bar buttons, the skin colour commands, the period menu's place
// and the test quote read from "ReportData.txt".
#include <QtCore/qnamespace.h>

#include <cstdint>
#include <string>
#include <vector>

// One key of accelerator table 128. mods holds Qt::KeypadModifier only where the key must come
// from the numeric keypad; keypad digits reach the plain-digit entries through Qt's own fallback.
struct AcceleratorKey {
  int key;
  Qt::KeyboardModifiers mods;
  int id;
};
const std::vector<AcceleratorKey>& MainAccelerators();

// Who runs a command of the menus, keys and bars. While a technical-analysis view is active
// (chartActive) it takes the ids its command table routes; every other id has one owner here:
// the bars' ranges (Button, see BarButtonAction), the skin's colours, themes and styles, the
// focus widget's edit commands, the quote board's, the web pages' and, for the rest, the frame,
// whose own switch turns down the ids it does not know.
enum class CommandOwner { Frame, Board, Chart, Web, Edit, Skin, Button };
CommandOwner OwnerOf(int id, bool chartActive);

// What a bar button (the ID_BTN_* ranges of platform/commandids.h) does.
struct ButtonAction {
  enum Kind {
    None,
    Command,       // the frame runs `target` as a command of its own
    ChartCommand,  // `target` goes to the technical-analysis view when one is active
    InfoPage,      // the information page `text` (UTF-8) numbered `target`
    HomePage,      // deployment home page number `target` (1 or 2) in the desktop browser
    ShortCode,     // the quote board runs `text`, then comes forward
    ToolMenu,      // the pop-up of button 101
    CompanyInfo,   // base information from the board's current stock
  };
  Kind kind = None;
  int target = 0;
  const char* text = nullptr;
};
// Kind None for ids outside the ranges and for unused ids inside them.
ButtonAction BarButtonAction(int id);

// Colour commands ID_SKIN_COLOR1..4: background, border and title (-1: keep the current title).
bool SkinColorCommand(int id, int64_t* background, int64_t* border, int64_t* title);
// Where the period menu opens relative to the frame's top-left corner for a skin style; false
// for styles that show no menu.
bool PeriodMenuOffset(int style, int* x, int* y);

// The period items of the K-line template's "显示周期(&T)" menu: command and UTF-8 text.
struct PeriodMenuItem {
  int id;  // 0: a separator
  const char* text;
};
const std::vector<PeriodMenuItem>& PeriodMenuItems();

// The 158-byte quote body built from the text of "ReportData.txt": int16 158, int32 time of
// line 1 ("Y-M-D h:m:s", local time), int16 of line 2, code of line 3 (at most 9 bytes, 10-byte
// field), name of line 4 (at most 31 bytes, 32-byte field), line 5 skipped, then 27 float32
// values of "key=value" lines. False with a UTF-8 reason when the text does not hold them.
constexpr int kTestQuoteBytes = 158;
bool BuildTestQuoteBody(const std::string& text, std::string* body, std::string* errorUtf8);
