#pragma once
// The formula library files "cfg\index.dat", "cfg\scr.dat", "cfg\klinegrp.dat" and the
// per-kind group names of the formula tree.
#include <string>
#include <string_view>
#include <vector>

#include "formula/formularcontent.h"

namespace zv {
class Notices;
}

class CPlimoDoc;

// The group names of one kind of formulas, sorted by strcmp, without duplicates or empty names.
using FormularGroups = std::vector<std::string>;
// The document's groups of kind (the default group while it has none); null for a kind that is
// none of the four, and for a null document.
FormularGroups* FormularGroupsOf(CPlimoDoc* doc, int kind);
// Null groups: nothing happens.
void AddFormularGroup(FormularGroups* groups, const std::string& group);
void RemoveFormularGroup(FormularGroups* groups, const std::string& group);

// The store path of the library of kind (kinds 1 and 2 their own; every other kind the
// indicators' "cfg\index.dat").
const char* FormularLibraryName(int kind);
// The list of the kind's file: kinds 1 and 2 their own, every other kind the indicators.
int FormularLibraryKind(int kind);

// A name the load leaves out: equal to an entry of the fixed lists, or empty.
bool IsExcludedFormularName(const std::string& name);

enum FormularLoadResult {
  FORMULAR_LOAD_OK = 0,
  FORMULAR_LOAD_MISSING = 1,  // no file: nothing changed
  FORMULAR_LOAD_DAMAGED = 2,  // the formulas read before the damage were kept
};

// Appends the formulas of library bytes to list. Once the header is read, groups (when given)
// is reset to the default group and receives the groups of the kept formulas.
FormularLoadResult ReadFormularLibrary(std::string_view bytes, FormularList& list, FormularGroups* groups = nullptr);
// The bytes of a library holding list (server-side formulas left out), as a save writes them;
// throws zv::ArchiveError only when a text is too long for the archive.
std::string WriteFormularLibrary(const FormularList& list);
std::string WriteFormularLibrary(const std::vector<CFormularContent*>& list);

// The file forms. A damaged file is reported and copied aside (".bad.<stamp>") before the
// next save can replace it. A save writes a new file and replaces the old one only when the
// new one is complete; a failure leaves the old file as it was, is logged and gives the
// caller a notice for the user (notices, when given). A process that only reads the data root
// (zv::ReadsRootOnly) leaves a damaged file where it is and saves nothing.
FormularLoadResult LoadFormularLibrary(const std::string& path, FormularList& list, FormularGroups* groups = nullptr);
bool SaveFormularLibrary(const std::string& path, FormularList& list, zv::Notices* notices = nullptr);

// The document's load (load true) or save of the library of kind; lists holds the four
// lists of the kinds. A missing indicator library (a new data root) gives the system
// indicators. A load fills groups (when given) with the groups of kind. Returns false when the
// file could not be read whole or written.
bool SerializeFormularLibrary(FormularList* lists, int kind, bool load, zv::Notices* notices = nullptr,
                              FormularGroups* groups = nullptr);

// The same on the document's lists (raw pointers it owns through ClearFormularLists).
// A null document does nothing. A load fills the document's groups of kind.
bool SerializeFormularLibrary(CPlimoDoc* doc, int kind, bool load, zv::Notices* notices = nullptr);
// The formula of the document's list of kind whose name is exactly name; null when none.
CFormularContent* FindFormula(const CPlimoDoc* doc, int kind, const std::string& name);
// Deletes the formulas of the document's four lists (at its close).
void ClearFormularLists(CPlimoDoc* doc);
// Loads, frees and names the formulas of a document's lists (CPlimoDoc::SetFormulaLibrary).
class IDocumentFormulas;
IDocumentFormulas& LibraryDocumentFormulas();
