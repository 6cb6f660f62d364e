#pragma once
// Formula exchange files "*.ts": plain, and fully protected (a header and a scrambled body).
#include <functional>
#include <string>
#include <vector>

#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "platform/notice.h"

// The overwrite question of the import (the import dialog of the formula manager), handed to
// the import by its caller.
class IImportFormularPrompt {
 public:
  enum Answer { KEEP_OLD = 0, OVERWRITE = 1, OVERWRITE_ALL = 2 };
  virtual ~IImportFormularPrompt() = default;
  // text: the formula's name followed by "公式已存在，是否要覆盖？". Returns an Answer.
  virtual int AskOverwrite(const std::string& text) = 0;
};

// The header text of a fully protected file and the marker its formulas carry.
extern const char* const kFormularSecretHeader;  // "QVB SECRET FILE1.0"
extern const char* const kFormularFullProtectMarker;

// Reverses each whole 7-byte group that has at least one byte after it; its own inverse.
void ScrambleFormularBody(std::string& body);

// Writes the formulas of lists (one per kind, in kind order, at most 3) that carry no
// protection marker. True when at least one formula was written. An existing file is replaced
// only when confirmOverwrite says yes; what the user should learn goes to notices.
bool ExportFormularFile(const std::vector<std::vector<const CFormularContent*>>& lists,
                        std::string path, bool fullProtect, bool setPassword,
                        const std::string& newPassword, zv::Notices& notices, const zv::Confirm& confirmOverwrite);

// Reads an exchange file into lists (the four lists of the kinds, each in ascending name
// order), asking askOverwrite before a formula of the same name is replaced when interactive
// (none keeps the old one). True when the file was read whole; on damage the formulas read
// before it stay in the lists. indicatorAdded is called with the name of each new indicator
// (the keyboard wizard's entry).
using FormularAddedFn = std::function<void(const std::string& name)>;
// groups: the four kinds' group names the new formulas' groups join (none: not kept).
bool ImportFormularFile(const std::string& path, bool interactive, bool serverSide, FormularList* lists,
                        zv::Notices& notices, IImportFormularPrompt* askOverwrite = nullptr,
                        const FormularAddedFn& indicatorAdded = {}, FormularGroups* groups = nullptr);
// The same into the document's lists and groups.
class CPlimoDoc;
bool ImportFormularFile(const std::string& path, bool interactive, bool serverSide, CPlimoDoc* doc,
                        zv::Notices& notices, IImportFormularPrompt* askOverwrite = nullptr,
                        const FormularAddedFn& indicatorAdded = {});
