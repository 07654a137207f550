#include "FitPath.h"

#include <algorithm>

namespace {

// Takes the first folder off dir, leaving "...\" in its place.
void cutFirstFolder(QString &dir, QChar separator, const QString &marker)
{
    if (dir == separator) {
        dir.clear();
        return;
    }
    const bool leadingSeparator = dir.startsWith(separator);
    if (leadingSeparator)
        dir.remove(0, 1);
    // The marker of an earlier cut is matched whole: a folder name that only
    // begins with "." (".config") is a real folder, not the marker.
    if (dir.startsWith(marker))
        dir.remove(0, marker.size());
    const qsizetype next = dir.indexOf(separator);
    if (next >= 0)
        dir = marker + dir.mid(next + 1);
    else
        dir.clear();
    if (leadingSeparator)
        dir.prepend(separator);
}

} // namespace

QString FitPathToWidth(const QString &path, const TextMeasure &measure, int width, PathStyle style)
{
    const QChar separator = PathSeparator(style);
    const QString marker = QStringLiteral("...") + separator;
    const QString rootedMarker = separator + marker;

    qsizetype nameStart = path.lastIndexOf(separator) + 1;
    if (style == PathStyle::Windows)
        nameStart = std::max(nameStart, path.lastIndexOf(u':') + 1);
    QString dir = path.left(nameStart);
    const QString name = path.mid(nameStart);
    QString drive;
    if (style == PathStyle::Windows && dir.size() >= 2 && dir[1] == u':') {
        drive = dir.left(2);
        dir.remove(0, 2);
    }

    QString result = path;
    while ((!dir.isEmpty() || !drive.isEmpty()) && measure(result) > width) {
        if (dir == rootedMarker) {
            drive.clear();
            dir = marker;
        } else if (dir.isEmpty()) {
            drive.clear();
        } else {
            cutFirstFolder(dir, separator, marker);
        }
        result = drive + dir + name;
    }
    return result;
}
