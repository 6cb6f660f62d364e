#pragma once
// Code the terminal runs or loads from its data root (the updater, the skin and cipher plug-ins)
// must not be replaceable by another user: the file and its folder are owned by this user or by
// root, and no one else may write them.
#include <string>

namespace zv {

// The owner and mode test alone, on what stat gave for a file or folder; why not in *why.
bool IsOwnedAndClosed(unsigned ownerUid, unsigned mode, std::string* why = nullptr);
// A library to dlopen: the folder its name is in, the file it names (a link is followed) and
// the folder that file really lies in pass IsOwnedAndClosed; the file is regular.
bool IsTrustedLibrary(const std::string& path, std::string* why = nullptr);

}  // namespace zv
