// SPDX-License-Identifier: MIT
#include "browse/core/FolderPath.h"

namespace {

// Splits a folder path into the entries of a folder list and turns an entry back into a path. Both
// directions share one measure, the length of the drive part, which is 0 in the POSIX form. An
// entry's index serves as its level when entryPath() rebuilds a path, so the root must stay entry
// 0. appendSubfolders() takes its depth from the entries already present, so it has to run after
// pathEntries().
bool isNetworkPath(QStringView folder, PathStyle style)
{
    return style == PathStyle::Windows && folder.startsWith(u"\\\\");
}

qsizetype drivePartLength(QStringView folder, PathStyle style)
{
    if (style == PathStyle::Posix)
        return 0;
    if (isNetworkPath(folder, style)) {
        // In \\srv\share\x the search from 2 passes the leading pair and finds 5, the next one
        // finds 11, so \\srv\share is the drive part. If either separator is absent, the whole
        // text is.
        const qsizetype serverEnd = folder.indexOf(u'\\', 2);
        if (serverEnd < 0)
            return folder.size();
        const qsizetype shareEnd = folder.indexOf(u'\\', serverEnd + 1);
        return shareEnd < 0 ? folder.size() : shareEnd;
    }
    return folder.size() >= 2 && folder[1] == u':' ? 2 : 0;
}

// The levels below the root, in order.
QList<QStringView> levelsOf(QStringView folder, PathStyle style)
{
    const QChar separator = pathSeparator(style);
    QStringView rest = folder.mid(drivePartLength(folder, style));
    if (rest.startsWith(separator))
        rest = rest.mid(1);
    return rest.split(separator, Qt::SkipEmptyParts);
}

} // namespace

QChar pathSeparator(PathStyle style)
{
    return style == PathStyle::Windows ? QChar(u'\\') : QChar(u'/');
}

QString drivePart(QStringView folder, PathStyle style)
{
    return folder.left(drivePartLength(folder, style)).toString();
}

QString rootOf(QStringView folder, PathStyle style)
{
    return drivePart(folder, style) + pathSeparator(style);
}

QList<FolderEntry> pathEntries(QStringView currentFolder, PathStyle style)
{
    const QChar separator = pathSeparator(style);
    QList<FolderEntry> entries;
    QStringView rest = currentFolder;
    int depth = 0;
    const bool network = isNetworkPath(currentFolder, style);
    if (network) {
        const QString root = rootOf(currentFolder, style);
        entries.append({root, FolderEntryKind::Open, depth++});
        // A share given without its ending separator is shorter than root; nothing is left below
        // it, and the root entry stands alone.
        rest = currentFolder.size() > root.size() ? currentFolder.mid(root.size()) : QStringView();
    }
    if (rest.isEmpty())
        return entries;
    if (rest.endsWith(separator)) {
        entries.append({rest.toString(), FolderEntryKind::Current, depth});
        return entries;
    }
    const QList<QStringView> parts = rest.split(separator);
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        QString text = parts[i].toString();
        // "/home/ann" splits into "", "home" and "ann"; the separator turns the empty first part
        // into "/".
        if (i == 0 && !network)
            text += separator;
        entries.append({text, FolderEntryKind::Open, depth++});
    }
    entries.append({parts.last().toString(), FolderEntryKind::Current, depth});
    return entries;
}

void appendSubfolders(QList<FolderEntry> &entries, const QStringList &names)
{
    int depth = 0;
    for (const FolderEntry &entry : std::as_const(entries)) {
        // Closed entries are passed over, so names added by a second call get the same depth as
        // the first ones.
        if (entry.kind != FolderEntryKind::Closed)
            depth = entry.depth + 1;
    }
    entries.reserve(entries.size() + names.size());
    for (const QString &name : names)
        entries.append({name, FolderEntryKind::Closed, depth});
}

QString entryPath(QStringView currentFolder, const QList<FolderEntry> &entries, qsizetype k, PathStyle style)
{
    // The loop below would give "C:" for entry 0, without the separator that a root needs.
    if (k == 0)
        return rootOf(currentFolder, style);
    const FolderEntry &entry = entries.at(k);
    const QChar separator = pathSeparator(style);
    switch (entry.kind) {
    case FolderEntryKind::Closed:
        if (currentFolder.endsWith(separator))
            return currentFolder.toString() + entry.text;
        return currentFolder.toString() + separator + entry.text;
    case FolderEntryKind::Current:
        return currentFolder.toString();
    case FolderEntryKind::Open:
        break;
    }
    const QList<QStringView> levels = levelsOf(currentFolder, style);
    QString path = drivePart(currentFolder, style);
    // Each level brings its separator before it: k = 2 in C:\A\B\C gives C:\A\B.
    for (qsizetype i = 0; i < k && i < levels.size(); ++i) {
        path += separator;
        path += levels[i];
    }
    return path;
}

bool sameFolder(QStringView a, QStringView b, Qt::CaseSensitivity volumeCase)
{
    return a.compare(b, volumeCase) == 0;
}
