#pragma once
// Code the terminal runs or loads from its data root (the updater, the skin and cipher plug-ins)
// must not be replaceable by another user: the file and its folder are owned by this user or by
// root, and no one else may write them.
#include <string>

namespace zv {

// The owner and mode test alone, on what stat gave for a file or folder; why not in *why.
bool IsOwnedAndClosed(unsigned ownerUid, unsigned mode, std::string* why = nullptr);

// A library to dlopen: the folder its name is in and the folder the file really lies in pass
// IsOwnedAndClosed, and so does the file, which is regular. A link is followed one name at a time:
// every folder on its way is this user's or root's and closed to others (a sticky folder of
// root's, such as /tmp, may be open), and so is every link. Returns the folder of the name, opened
// and checked as opened (close-on-exec), or -1 with the reason in *why.
int OpenTrustedLibraryFolder(const std::string& path, std::string* why = nullptr);
// The name the loader reaches the library by through that open folder: whatever is put in the
// folder's place afterwards, the checked one is loaded.
std::string LibraryNameIn(int folder, const std::string& path);
// Checks and loads through the checked folder. Null when refused (*why set) or when the loader
// fails. With keepFolder the folder stays open there (the library's name as the loader knows it
// lies in it) for the caller to close; else it is closed.
void* LoadTrustedLibrary(const std::string& path, int flags, std::string* why = nullptr, int* keepFolder = nullptr);
// The checks alone.
bool IsTrustedLibrary(const std::string& path, std::string* why = nullptr);

}  // namespace zv
