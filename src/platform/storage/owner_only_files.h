#pragma once

#include <QFileDevice>
#include <QString>

#include <functional>

// Folders and files that hold the user's own content (drafts, downloaded pictures) are for the user's eyes only:
// folders owner-only (rwx------), files owner read and write (rw-------), as the preferences file is. Folders and
// files made earlier, under a wider umask, are narrowed when they are opened again. On Windows the calls only
// touch the read-only flag: the profile folder's access list already keeps other users out.
namespace OwnerOnlyFiles {

inline constexpr auto kFolderPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr auto kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the folder (with missing parents) when absent and narrows the folder itself; the parents keep what they
// have (the application folder is shared by every feature). False when the folder cannot be made or narrowed.
bool makeFolder(const QString &path);
// Narrows a file that exists; false when it cannot be narrowed.
bool narrowFile(const QString &path);
// Narrows every file directly in the folder whose name passes the filter (all files without one).
void narrowFiles(const QString &folder, const std::function<bool(const QString &fileName)> &owns = {});

} // namespace OwnerOnlyFiles
