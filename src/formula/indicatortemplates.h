#pragma once
// Indicator templates: named lists of indicator names, one per chart window, kept in the
// [Template] and [Template_<id>] sections of "plugin\Skin.ini", and their "*.mt" exchange file
// (one block of 26264 bytes, every byte inverted). Texts are GBK.
#include <string>
#include <vector>

constexpr size_t kTemplateFileSize = 26264;
constexpr int kTemplateMaxSections = 100;
constexpr int kTemplateMaxNames = 30;
constexpr size_t kTemplateNameMax = 29;   // bytes of one list entry
constexpr size_t kTemplateListMax = 259;  // bytes of one list

std::string TemplateSettingsPath();

// Entries of a comma list, empty ones skipped, at most 30 of at most 29 bytes.
std::vector<std::string> SplitTemplateList(const std::string& list);
std::string JoinTemplateList(const std::vector<std::string>& names);

// [Template] Name: entries 0 and 1 label the status bar's mode tabs, 2 and up the templates.
std::vector<std::string> ReadTemplateNames();
void WriteTemplateNames(const std::string& list);
int ReadTemplateId();
void WriteTemplateId(int id);
int ReadTemplateFormularCount(int id);
std::vector<std::string> ReadTemplateFormulars(int id);
void WriteTemplateFormulars(int id, const std::string& list);
// Removes the section of id; the later ones move down by one.
void DeleteTemplateSection(int id);
// Exchanges the templates at list positions a and b (names and formula lists).
void SwapTemplates(int a, int b);

// A name the lists can hold: not empty, no ',' and no control byte, at most 29 bytes.
bool IsValidTemplateName(const std::string& name);

enum class TemplateEditStatus { Done, Empty, Invalid, Exists, NotFound };
// The save dialog's OK: a new template name with the formula list. Empty: nothing saved.
TemplateEditStatus SaveTemplateAs(const std::string& name, const std::string& formulas);
TemplateEditStatus RenameTemplate(const std::string& oldName, const std::string& newName);
// Removes the template of that name (its section and its Name entry); the id stays.
TemplateEditStatus DeleteTemplate(const std::string& name);

// The plain block (before inversion) of the settings' templates and the file bytes.
std::string MakeTemplateBlock();
std::string InvertTemplateBytes(std::string bytes);
enum class TemplateFileStatus { Ok, Unreadable, Short, Unwritable };
TemplateFileStatus ExportTemplateFile(const std::string& path);
// A file shorter than 26264 bytes is refused and the settings stay as they are. Each list is
// cut at its first control byte.
TemplateFileStatus ImportTemplateFile(const std::string& path);
// The same on bytes (the file's, inverted).
TemplateFileStatus ImportTemplateBytes(const std::string& fileBytes);
