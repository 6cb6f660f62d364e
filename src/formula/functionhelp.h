#pragma once
// The function help table of the formula language (group titles, each followed by its
// functions), the word under a point of a formula text and its tip, for the editor's tips and
// the function picker. Texts are GBK.
#include <string>
#include <vector>

struct FunctionHelpEntry {
  std::string name;  // a group title, or "SIGNATURE---caption"
  int kind;          // -1 group title, 0 function
  std::string help;  // help text of a function; empty for a group title
};

// The 227 entries in their fixed order.
const std::vector<FunctionHelpEntry>& FunctionHelpTable();

// The word of text (UTF-16, as the edit holds it) at index, as the tip looks it up: ASCII
// letters and digits around the index; "finance", "dynainfo", "askvol", "askprice", "bidvol"
// and "bidprice" run on to their ')'; blanks removed, upper-cased. Empty when there is none.
std::u16string FormulaWordAt(const std::u16string& text, int index);

// The first entry whose name starts with word followed by '-' or '('; -1 when none.
int FindFunctionHelp(const std::string& upperWord);

// The tip for the word at index: "SIGNATURE\ncaption\n" (GBK), or empty.
std::string FunctionTipAt(const std::u16string& text, int index);

// What the editor inserts for a picked entry: the name before its first "--"; empty when there
// is none.
std::string FunctionInsertText(const std::string& entryName);
