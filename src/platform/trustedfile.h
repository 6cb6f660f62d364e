#pragma once
// Code the terminal runs or loads from its data root (the updater, the skin and cipher plug-ins)
// must not be replaceable by another user: the file and every folder on its way are owned by this
// user or by root, and no one else may write them.
#include <string>

namespace zv {

// The owner and mode test alone, on what stat gave for a file or folder; why not in *why.
bool IsOwnedAndClosed(unsigned ownerUid, unsigned mode, std::string* why = nullptr);

// Follows path one name at a time from "/", links included (their targets the same way), and
// accepts it when no other user can change what it names: every folder a name is looked up in
// passes IsOwnedAndClosed (a sticky folder such as /tmp also does when the entry looked up is
// this user's or root's), and the file at the end is regular and passes it too. Because none of
// those names can change hands, opening the path afterwards opens the file checked here.
bool IsTrustedFile(const std::string& path, std::string* why = nullptr);

// dlopen of a library that passed IsTrustedFile, by its absolute name (a plug-in may find its
// folder from the name it was loaded by); nullptr with the reason in *why otherwise.
void* OpenTrustedLibrary(const std::string& path, int dlopenFlags, std::string* why = nullptr);

}  // namespace zv
