#pragma once
// The formula editor's rules, free of any window: the parameter and horizontal-line checks and
// the test compile (with the error codes that tell the editor which field gets the focus), the
// store of an edited formula into the document's list of its kind, and the colouring of the
// text by the engine's own token kinds. Texts are GBK.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/formularcontent.h"

class CPlimoDoc;
class IMarketDoc;

// The editor's own kind code (not FormularKind).
enum FormularEditKind {
  EDIT_KIND_CONDITION = 0,  // condition screening, FORMULAR_CONDITION
  EDIT_KIND_KLINEMODE = 1,  // K-line pattern, FORMULAR_KLINEMODE
  EDIT_KIND_INDICATOR = 2,  // FORMULAR_INDICATOR
};
int EditKindToFormularKind(int editKind);
// -1 for the trading-system kind, which has no editor.
int FormularKindToEditKind(int kind);

// Columns of a parameter row, in the order of the error codes (1 name .. 4 default).
enum FormularParamColumn { PARAM_NAME = 0, PARAM_MAX = 1, PARAM_MIN = 2, PARAM_DEFAULT = 3 };
constexpr int kEditParamRows = FORMULAR_MAX_PARAMS;

// Error positions below this are character positions in the formula text; 2000 + 10 x row +
// column (row 1..8, column 1..4) a parameter field; 3000 + position a place in the
// horizontal-line text.
constexpr int kParamErrorBase = 2000;
constexpr int kLineErrorBase = 3000;
// The bound on an indicator's output lines the test applies.
constexpr int kEditMaxIndicatorLines = 32;

// What the test reads of the editor's fields.
struct FormularEditFields {
  int editKind = EDIT_KIND_INDICATOR;
  std::string params[kEditParamRows][4];  // name, maximum, minimum, default
  std::string lines;                      // horizontal-line positions (indicators)
  std::string source;                     // the formula text as typed
};

struct FormularTestResult {
  int errorPos = -1;      // -1 passed
  std::string errorText;  // GBK

  bool Passed() const { return errorPos == -1; }
  bool IsParamField() const { return errorPos >= kParamErrorBase && errorPos < kLineErrorBase; }
  bool IsLineField() const { return errorPos >= kLineErrorBase; }
  // Row 1..8 and column 1..4 of a parameter-field error.
  int ParamRow() const { return (errorPos - kParamErrorBase) / 10; }
  int ParamColumn() const { return (errorPos - kParamErrorBase) % 10; }
  int LinePos() const { return errorPos - kLineErrorBase; }
  // "测试通过!" or the error text.
  std::string ResultText() const;
};

// A stored parameter value as the editor shows it: -1000 is empty; else "%.4f" without
// trailing zeros and point (3.5, 20).
std::string FormatEditParamValue(float value);

// The checks of the parameter rows and of the horizontal-line text; the test compile.
FormularTestResult CheckParamRows(const FormularEditFields& f);
FormularTestResult CheckLineText(const std::string& lines);
// doc: the formulas and stocks the text may refer to (null: none).
FormularTestResult TestFormular(const FormularEditFields& f, IMarketDoc* doc = nullptr);

// The expression count of a screening or pattern text that compiled to more than one line: the
// position of the ';' that ends the statement before the second expression.
int SecondExpressionPos(const std::string& source);

// The horizontal lines the text stores (unused slots -1e21; at most 7 values kept).
std::array<float, FORMULAR_MAX_LINES> ParseLineText(const std::string& lines);
// The text the editor shows for a formula's lines: "%.2f;" for each used one.
std::string FormatLineText(const CFormularContent& f);

// Everything the editor holds of a formula between its load and its store.
struct FormularEditState : FormularEditFields {
  int index = -1;   // position in the document's list of the kind, -1 new
  int period = -1;  // KlinePeriod of the chart the editor came from, -1 none
  bool paramsPerPeriod = false;  // the document's FormularParamsPerPeriod when loaded
  std::string name, password, description, notes, usage, group;
  std::string term;  // 中期 for a new formula
  bool passwordOn = false, common = false, mainChart = false;
  bool fullProtected = false;  // the formula was exported fully protected: never stored
  uint8_t periodFlags[FORMULAR_PERIOD_COUNT];
  FormularEditState();
};

// The load of an existing formula (period, perPeriod: the defaults shown and stored are those of
// that chart period when the document keeps parameters per period).
void LoadEditState(const CFormularContent& f, int editKind, int index, int period, bool perPeriod,
                   FormularEditState& s);

// A name the editor refuses: empty after removing blanks, "STOCKMODEKLINE" or "STOCKFILTER".
bool IsValidFormularName(const std::string& name);

enum class FormularStoreStatus {
  Stored,
  FullProtected,  // nothing happens
  BadName,        // "指标名为空或非法，\n请重新输入"
  NameTaken,      // an existing formula renamed to another's name
  NewNameTaken,   // a new formula whose name the list holds
  NoList,         // index outside the list
};
struct FormularStoreResult {
  FormularStoreStatus status = FormularStoreStatus::NoList;
  CFormularContent* formula = nullptr;  // the stored formula (owned by the list)
  std::string message;                  // GBK, for the refusals
};

// Stores the state into list (the document's list of the state's kind, sorted by name in byte
// order for new formulas). The caller has tested and, on a failed test, asked the user.
// An existing indicator's old name leaves the keyboard wizard only once the store succeeded
// (doc may be null).
FormularStoreResult StoreFormular(std::vector<CFormularContent*>& list, const FormularEditState& s,
                                  CPlimoDoc* doc);

// One run of colour over the formula text: [start, start + length) in bytes of the GBK text.
struct FormularColourRun {
  int start = 0;
  int length = 0;
  uint32_t colour = 0;  // COLORREF 0x00BBGGRR
};
enum class FormularColourStatus { Coloured, Empty, NotCompiled, BadParameter };
// Compiles a lower-cased copy with the parameters of the named rows and gives each recorded token
// the colour of its kind. BadParameter: "请先设置正确参数！".
FormularColourStatus ColourFormular(const FormularEditFields& f, std::vector<FormularColourRun>& runs,
                                    IMarketDoc* doc = nullptr);
