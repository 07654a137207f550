// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// How a listing reaches its path.
enum class SaveMethod {
    Refuse, // a folder, or a file that this user may not write
    Replace, // a new file, complete before it takes the name over
    WriteInPlace, // the existing file itself, rewritten once room for the text is reserved
};

// The target as the file system shows it to this user.
struct SaveTarget
{
    bool exists = false; // the path names something, through any symbolic link
    bool folder = false; // what it names is a folder
    bool regularFile = false; // ... a regular file, not a device or a pipe
    bool writable = false; // this user may open it for writing
    bool symbolicLink = false; // the path itself is a symbolic link
    bool ownedByUser = false; // this user owns what the path names
    bool groupCarried = false; // this user may give a new file its group
    nlink_t linkCount = 0; // its hard links
    bool extendedAttributes = false; // it carries extended attributes, ACLs among them
    bool folderWritable = false; // its folder lets this user add and remove names
    gid_t group = 0; // given to a replacement, with the mode
    mode_t mode = 0;
};

// Reads the target's state at path for the user running the program.
SaveTarget inspectTarget(const QString &path);

// Replace only where the result cannot be told from the file rewritten: a new
// file, or a regular file named directly, owned by this user, with one link, a
// group this user may give, no extended attributes and a folder that allows the
// rename (a sticky folder allows it to the file's owner). Anything else that
// may be written is written in place, keeping owner, group, mode, links, inode
// and the link that leads to it.
SaveMethod chooseSaveMethod(const SaveTarget &target);

// The answer of a save that nothing may call off.
inline bool alwaysKeep()
{
    return true;
}

// Writes the listing file at path, the way chooseSaveMethod decides. Throws
// EFCreateError ("Impossible de créer le fichier <path>") when the file cannot
// be created, an existing one may not be written, or path leads through a
// symbolic link that another user planted: in a sticky folder that everyone
// may write to, a link is followed only when it belongs to this user or to
// the folder's owner, whatever the machine's own guard says. Throws
// EWriteError ("Erreur d'écriture dans le flux") when any write, the sync or
// the close fails or falls short, however late the file system reports it.
// A failure leaves an existing file as it was: a replacement takes the name
// only once the file system confirmed it whole, and is removed otherwise; in
// place, the room for the new text is reserved before the first byte is
// overwritten, and the old bytes, kept until the new ones are confirmed, are
// written back where the file system still allows it. A file whose old bytes
// cannot be kept is not written in place: EFCreateError when this user may
// not read it, EWriteError when reading it fails. A rename that the folder refuses
// after all is no failure: the file is then written in place. Devices and
// pipes are written to, never replaced. keep() is asked once the text is
// ready and before the first change that shows at path (the rename, the
// first byte written in place): when it says no, nothing is changed there
// and the replacement is removed.
void saveListing(const QString &path, const QByteArray &bytes, const std::function<bool()> &keep = alwaysKeep);

// Removes the replacements that saves under way have not yet renamed, for a
// program that gives its save up without waiting for it. The removal runs in
// a process of its own, so a share that does not answer holds nobody.
void removeUnfinishedSaves();
