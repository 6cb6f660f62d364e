#pragma once
// F1 in a dialog: "help.chm" of the data root, opened by the desktop. Every dialog that answers
// F1 goes through here, so there is one place that says what happens without the file.
#include <QString>
#include <functional>

class QWidget;

namespace zv {

// Hands the help file's path to whoever shows it.
using HelpOpener = std::function<void(const QString& path)>;

// Opens the help file for `window` and reports the request as handled. A missing file is told
// in a message box instead (the shell would fail silently); a null window does nothing. The
// opener is the one provided nearest up `window`'s parent chain, else the desktop's.
// True when the file was handed to the opener.
bool OpenHelpFile(QWidget* window);

// Makes `open` the help opener of `owner` and of the widgets under it (the frame for the
// terminal's dialogs, a test for the dialog it builds); it lives as long as `owner`. An empty
// function gives the desktop's back to them.
void ProvideHelpOpener(QWidget* owner, HelpOpener open);

// F1 pressed anywhere in `window` (a child that does not take the key passes it up) opens the
// help file for it.
void InstallHelpKey(QWidget* window);

}  // namespace zv
