// SPDX-License-Identifier: MIT
#include "browse/core/FitPath.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The folder part while folders are cut from it: a few characters of its own
// (separators, the "...\" of a cut) in front of the rest of the path's folder
// part, which is viewed, never copied, so that all the cuts of a path cost
// its length once.
class FolderPart
{
public:
    explicit FolderPart(QStringView dir) : m_tail(dir) { }

    bool isEmpty() const { return m_head.isEmpty() && m_tail.isEmpty(); }
    qsizetype size() const { return m_head.size() + m_tail.size(); }

    bool startsWith(QStringView text) const
    {
        const qsizetype inHead = std::min(m_head.size(), text.size());
        const QStringView rest = text.mid(inHead);
        return QStringView(m_head).left(inHead) == text.left(inHead) && (rest.isEmpty() || m_tail.startsWith(rest));
    }
    bool equals(QStringView text) const { return size() == text.size() && startsWith(text); }

    qsizetype indexOf(QChar c) const
    {
        const qsizetype inHead = m_head.indexOf(c);
        if (inHead >= 0)
            return inHead;
        const qsizetype inTail = m_tail.indexOf(c);
        return inTail < 0 ? -1 : m_head.size() + inTail;
    }

    void removeFront(qsizetype count)
    {
        const qsizetype inHead = std::min(count, m_head.size());
        m_head.remove(0, inHead);
        m_tail = m_tail.mid(count - inHead);
    }
    void prepend(QStringView text) { m_head.prepend(text); }
    void clear()
    {
        m_head.clear();
        m_tail = QStringView();
    }

    void appendTo(QString &text) const
    {
        text += m_head;
        text += m_tail;
    }

private:
    QString m_head;
    QStringView m_tail;
};

// Takes the first folder off dir, leaving "...\" in its place.
void cutFirstFolder(FolderPart &dir, QChar separator, const QString &marker)
{
    if (dir.equals(QStringView(&separator, 1))) {
        dir.clear();
        return;
    }
    const bool leadingSeparator = dir.startsWith(QStringView(&separator, 1));
    if (leadingSeparator)
        dir.removeFront(1);
    // The marker of an earlier cut is matched whole: a folder name that only
    // begins with "." (".config") is a real folder, not the marker.
    if (dir.startsWith(marker))
        dir.removeFront(marker.size());
    const qsizetype next = dir.indexOf(separator);
    if (next >= 0) {
        dir.removeFront(next + 1);
        dir.prepend(marker);
    } else {
        dir.clear();
    }
    if (leadingSeparator)
        dir.prepend(QStringView(&separator, 1));
}

struct Pass
{
    bool drive;
    FolderPart dir;
};

} // namespace

QString FitPathToWidth(const QString &path, const TextMeasure &measure, int width, PathStyle style)
{
    const QChar separator = pathSeparator(style);
    const QString marker = u"..."_s + separator;
    const QString rootedMarker = separator + marker;

    qsizetype nameStart = path.lastIndexOf(separator) + 1;
    if (style == PathStyle::Windows)
        nameStart = std::max(nameStart, path.lastIndexOf(u':') + 1);
    const QStringView name = QStringView(path).mid(nameStart);
    QStringView dir = QStringView(path).left(nameStart);
    QStringView drive;
    if (style == PathStyle::Windows && dir.size() >= 2 && dir[1] == u':') {
        drive = dir.left(2);
        dir = dir.mid(2);
    }

    // Every pass of the shortening, worked out without measuring: pass k is
    // the text after k cuts, the last one has nothing left to cut.
    QList<Pass> passes{{!drive.isEmpty(), FolderPart(dir)}};
    while (passes.last().drive || !passes.last().dir.isEmpty()) {
        Pass next = passes.last();
        if (next.dir.equals(rootedMarker)) {
            next.drive = false;
            next.dir.clear();
            next.dir.prepend(marker);
        } else if (next.dir.isEmpty()) {
            next.drive = false;
        } else {
            cutFirstFolder(next.dir, separator, marker);
        }
        passes.append(std::move(next));
    }
    const auto text = [&](qsizetype k) {
        QString result;
        result.reserve(path.size() + marker.size() + 1);
        if (passes[k].drive)
            result += drive;
        passes[k].dir.appendTo(result);
        result += name;
        return result;
    };
    const auto fits = [&](qsizetype k) { return measure(text(k)) <= width; };

    // The first pass that fits is the result, the last pass when none does.
    // From the first cut on, each pass is the one before with characters
    // taken out, so it is no wider: the first that fits is found by halving.
    // The first cut may widen a text ("\\srv" to "\...\srv"), so the path
    // itself is measured on its own.
    const qsizetype last = passes.size() - 1;
    if (last == 0 || fits(0))
        return path;
    qsizetype low = 1;
    qsizetype high = last;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return text(low);
}
