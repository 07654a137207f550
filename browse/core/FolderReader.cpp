// SPDX-License-Identifier: MIT
#include "browse/core/FolderReader.h"

#include "browse/core/DirectoryStream.h"
#include "browse/core/FileMask.h"
#include "browse/core/NameOrder.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of one kind of entries of a folder, in the order read: the bytes
// on disk and their decoded text, each kind in one buffer with the end of
// every name, and the names that hold a control character.
struct ScannedNames
{
    std::vector<char> bytes;
    std::vector<quint32> byteEnds;
    QString chars;
    std::vector<quint32> charEnds;
    std::vector<quint32> withControls;

    qsizetype size() const { return qsizetype(charEnds.size()); }
    quint32 charStart(qsizetype i) const { return i ? charEnds[i - 1] : 0; }
    quint32 charLength(qsizetype i) const { return charEnds[i] - charStart(i); }
    QStringView text(qsizetype i) const { return QStringView(chars).mid(charStart(i), charLength(i)); }
    QByteArrayView raw(qsizetype i) const
    {
        const quint32 start = i ? byteEnds[i - 1] : 0;
        return QByteArrayView(bytes.data() + start, byteEnds[i] - start);
    }
    void dropBytes()
    {
        bytes = {};
        byteEnds = {};
    }
};

bool isFolder(int folderFd, const dirent64 *entry)
{
    switch (entry->d_type) {
    case DT_DIR:
        return true;
    case DT_LNK:
    case DT_UNKNOWN: {
        // A broken link or a link loop fails here and counts as a file.
        struct stat status;
        return ::fstatat(folderFd, entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
    }
    default:
        return false;
    }
}

// Most file systems give a folder a size that grows with its entries: at
// least the bytes of its names on ext4, xfs and btrfs, 20 bytes an entry on
// tmpfs. The buffers are reserved from it, so that they seldom grow and copy;
// the pages of a reserve never written take no memory.
constexpr quint64 MaxReservedBytes = 64 << 20;
constexpr quint64 LeastEntryBytes = 16;

void reserveForFolder(ScannedNames &names, int folderFd)
{
    struct stat status;
    if (::fstat(folderFd, &status) != 0 || status.st_size <= 0)
        return;
    const quint64 bytes = std::min(quint64(status.st_size), MaxReservedBytes);
    names.bytes.reserve(bytes);
    names.byteEnds.reserve(bytes / LeastEntryBytes);
}

struct ByteKinds
{
    bool ascii;
    bool control;
};

// Copies bytes to out, each as one unit, which is their text if they are all
// ASCII; tells whether they are and whether any is a control character
// (always one ASCII byte). One pass without branches.
ByteKinds widen(QByteArrayView bytes, char16_t *out)
{
    uchar allBits = 0;
    uchar control = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar byte = uchar(bytes[i]);
        allBits |= byte;
        control |= uchar(isControlCharacter(byte));
        out[i] = byte;
    }
    return {allBits < 0x80, control != 0};
}

// A name decodes to at most as many units as it has bytes: the text is
// allocated once. In most folders every name is ASCII with no control
// character, and the bytes of all names are widened at once; otherwise each
// name is widened or decoded as decodeFileName() does.
void decodeNames(ScannedNames &names)
{
    const QByteArrayView all(names.bytes.data(), qsizetype(names.bytes.size()));
    names.chars = QString(all.size(), Qt::Uninitialized);
    char16_t *const out = reinterpret_cast<char16_t *>(names.chars.data());
    const ByteKinds kinds = widen(all, out);
    if (kinds.ascii && !kinds.control) {
        names.charEnds = names.byteEnds;
        return;
    }
    names.charEnds.reserve(names.byteEnds.size());
    quint32 charEnd = 0;
    for (qsizetype i = 0; i < qsizetype(names.byteEnds.size()); ++i) {
        const QByteArrayView name = names.raw(i);
        const ByteKinds nameKinds = widen(name, out + charEnd);
        if (nameKinds.control)
            names.withControls.push_back(quint32(i));
        charEnd += quint32(nameKinds.ascii ? name.size() : decodeFileName(name, out + charEnd));
        names.charEnds.push_back(charEnd);
    }
    names.chars.resize(charEnd);
}

// Entries come from the kernel many to a call, into one buffer, rather than
// one readdir() call for each; readdir() is never called on the stream whose
// descriptor this reads.
constexpr size_t EntryBufferBytes = 64 << 10;

std::function<void()> s_batchHook;

template <typename Visit>
void forEachEntry(int folderFd, const Visit &visit)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(EntryBufferBytes);
    for (;;) {
        const ssize_t filled = ::getdents64(folderFd, buffer.get(), EntryBufferBytes);
        if (filled == 0)
            return;
        if (filled < 0 && errno == EINTR)
            continue;
        // A reading cut short (a share gone, the folder removed meanwhile)
        // would list part of the folder as if it were all of it.
        if (filled < 0)
            throw EInOutError::fromErrno(errno);
        for (ssize_t at = 0; at < filled;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer.get() + at);
            visit(entry);
            at += entry->d_reclen;
        }
        if (s_batchHook)
            s_batchHook();
    }
}

// The files and the subfolders of a folder, from one reading of it: a large
// folder, or one on a slow share, is read once for both lists.
struct ScannedFolder
{
    ScannedNames files;
    ScannedNames folders;
};

void appendName(ScannedNames &names, const char *name)
{
    const size_t length = std::strlen(name);
    // Names are found by 32-bit offsets; a name decodes to at most as many
    // characters as it has bytes.
    if (quint64(names.bytes.size()) + length > std::numeric_limits<quint32>::max())
        throw EOutOfResources(Messages::cannotInsertLine());
    names.bytes.insert(names.bytes.end(), name, name + length);
    names.byteEnds.push_back(quint32(names.bytes.size()));
}

ScannedFolder scanFolder(const QString &folder, bool wantFiles, bool wantFolders)
{
    ScannedFolder scanned;
    const DirectoryStream dir = openDirectoryStream(encodeFileName(folder).constData());
    if (!dir)
        return scanned;
    const int fd = ::dirfd(dir.get());
    // Most entries of a large folder are files.
    reserveForFolder(wantFiles ? scanned.files : scanned.folders, fd);
    forEachEntry(fd, [&](const dirent64 *entry) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            return;
        const bool isAFolder = isFolder(fd, entry);
        if (isAFolder ? wantFolders : wantFiles)
            appendName(isAFolder ? scanned.folders : scanned.files, name);
    });
    decodeNames(scanned.files);
    decodeNames(scanned.folders);
    return scanned;
}

// Each control character of a name is shown as "?", in the buffer itself.
void showControlCharacters(ScannedNames &names)
{
    if (names.withControls.empty())
        return;
    QChar *const chars = names.chars.data();
    for (const quint32 i : names.withControls) {
        std::replace_if(
            chars + names.charStart(i), chars + names.charEnds[i],
            [](QChar c) { return isControlCharacter(c.unicode()); }, QChar(u'?'));
    }
}

bool bytesLess(QByteArrayView a, QByteArrayView b)
{
    const int diff = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    return diff ? diff < 0 : a.size() < b.size();
}

// Sorting by prefixes, for an order that compares case-folded code units:
// a key holds the values that the comparison sees for some units from some
// position on, most significant first. Most names are ASCII, whose 8 units
// fit in a key of 8 bits each; where any unit of the window is not ASCII, all
// keys of that run hold 4 units of 16 bits. The second unit of a surrogate
// pair is compared by its folded code point, which needs more than 16 bits:
// it becomes the digit of all ones ("this much or more") and ends the key, as
// does the end of the text (0). Where two keys differ, the first differing
// digit orders the texts; equal keys that ended early leave the texts to the
// full comparison, others go on with the units after the key. Each pass reads
// every name once, instead of at each of the n log n comparisons of a plain
// sort, which miss the cache in a big folder.
struct KeyForm
{
    int units;
    int bits;

    quint64 stopDigit() const { return (quint64(1) << bits) - 1; }
};
constexpr KeyForm AsciiKeys{8, 8};
constexpr KeyForm WideKeys{4, 16};

struct KeyedItem
{
    quint64 key;
    quint32 item;
};

char16_t foldAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}

// Four units of a 64-bit word at once, 16 bits each.
constexpr quint64 Lanes = 0x0001000100010001;

// Each upper-case letter of four units below 0x80 made small: adding 0x3F
// to a unit reaches 0x80 from "A" on, adding 0x25 from "Z" + 1 on.
quint64 foldAsciiLanes(quint64 lanes)
{
    const quint64 upper = (lanes + 0x3F * Lanes) & ~(lanes + 0x25 * Lanes) & (0x80 * Lanes);
    return lanes | upper >> 2;
}

// The low bytes of four units below 0x100, the first unit in the lowest byte.
quint64 packLanes(quint64 lanes)
{
    lanes = (lanes | lanes >> 8) & 0x0000FFFF0000FFFF;
    return (lanes | lanes >> 16) & 0xFFFFFFFF;
}

// The key in the ASCII form; false where a unit of the window is not ASCII.
// A key is made for every name in every pass, so its units are folded four
// at a time.
bool asciiKey(QStringView text, qsizetype from, quint64 &key)
{
    const char16_t *units = text.utf16() + from;
    // Past the end of the text, units are 0.
    char16_t shortWindow[AsciiKeys.units] = {};
    if (text.size() - from < AsciiKeys.units) {
        std::copy(units, text.utf16() + text.size(), shortWindow);
        units = shortWindow;
    }
    const quint64 first = qFromLittleEndian<quint64>(units);
    const quint64 last = qFromLittleEndian<quint64>(units + 4);
    if ((first | last) & (0xFF80 * Lanes))
        return false;
    key = qbswap(packLanes(foldAsciiLanes(first)) | packLanes(foldAsciiLanes(last)) << 32);
    return true;
}

quint64 wideDigit(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    if (unit < 0x80)
        return foldAscii(unit);
    if (QChar::isLowSurrogate(unit) && at > 0 && QChar::isHighSurrogate(text[at - 1].unicode()))
        return WideKeys.stopDigit();
    // A high surrogate, or a low one alone, is compared as it is.
    if (QChar::isSurrogate(unit))
        return unit;
    return std::min<quint64>(QChar::toCaseFolded(char32_t(unit)), WideKeys.stopDigit());
}

quint64 wideKey(QStringView text, qsizetype from)
{
    quint64 key = 0;
    bool stopped = false;
    for (int i = 0; i < WideKeys.units; ++i) {
        quint64 digit = 0;
        if (!stopped && from + i < text.size()) {
            digit = wideDigit(text, from + i);
            stopped = digit == WideKeys.stopDigit();
        } else {
            stopped = true;
        }
        key = (key << WideKeys.bits) | digit;
    }
    return key;
}

// Gives every item its key for the units from `from` on, in the ASCII form
// where all of them allow it; returns the form given.
KeyForm setKeys(KeyedItem *begin, KeyedItem *end, qsizetype from, const ScannedNames &names)
{
    for (KeyedItem *it = begin; it != end; ++it) {
        if (!asciiKey(names.text(it->item), from, it->key)) {
            for (KeyedItem *wide = begin; wide != end; ++wide)
                wide->key = wideKey(names.text(wide->item), from);
            return WideKeys;
        }
    }
    return AsciiKeys;
}

bool keyStops(quint64 key, KeyForm form)
{
    for (int i = 0; i < form.units; ++i, key >>= form.bits) {
        const quint64 digit = key & form.stopDigit();
        if (digit == 0 || digit == form.stopDigit())
            return true;
    }
    return false;
}

// Sorts items whose keys for the units from `from` on are set, in form.
template <typename Less>
void sortKeyed(KeyedItem *begin, KeyedItem *end, qsizetype from, KeyForm form, const ScannedNames &names,
               const Less &less);

template <typename Less>
void sortByPrefixes(KeyedItem *begin, KeyedItem *end, qsizetype from, const ScannedNames &names, const Less &less)
{
    sortKeyed(begin, end, from, setKeys(begin, end, from, names), names, less);
}

template <typename Less>
void sortKeyed(KeyedItem *begin, KeyedItem *end, qsizetype from, KeyForm form, const ScannedNames &names,
               const Less &less)
{
    // Names often share their beginning: then all keys are equal.
    const auto keysDiffer = [](const KeyedItem &a, const KeyedItem &b) { return a.key != b.key; };
    if (std::adjacent_find(begin, end, keysDiffer) != end)
        std::sort(begin, end, [](const KeyedItem &a, const KeyedItem &b) { return a.key < b.key; });
    for (KeyedItem *run = begin; run != end;) {
        KeyedItem *runEnd = run + 1;
        while (runEnd != end && runEnd->key == run->key)
            ++runEnd;
        if (runEnd - run > 1) {
            if (keyStops(run->key, form)) {
                std::sort(run, runEnd, [&](const KeyedItem &a, const KeyedItem &b) { return less(a.item, b.item); });
            } else {
                sortByPrefixes(run, runEnd, from + form.units, names, less);
            }
        }
        run = runEnd;
    }
}

// A big folder's sort, a good part of its reading, is shared among processors:
// the items are dealt by their first key into ranges that follow each other
// in the order, items of one key into one range, and each range is sorted on
// a thread of its own. Below ParallelSortItems, starting threads costs more
// than it gains.
constexpr qsizetype ParallelSortItems = 20000;
constexpr unsigned MaxSortThreads = 4;
constexpr qsizetype SplitterSamples = 256;

template <typename Less>
void sortByPrefixesInParallel(KeyedItem *begin, KeyedItem *end, const ScannedNames &names, const Less &less)
{
    const qsizetype count = end - begin;
    const unsigned threads = std::min(std::thread::hardware_concurrency(), MaxSortThreads);
    if (count < ParallelSortItems || threads < 2) {
        sortByPrefixes(begin, end, 0, names, less);
        return;
    }
    const KeyForm form = setKeys(begin, end, 0, names);
    std::vector<quint64> samples(SplitterSamples);
    for (qsizetype i = 0; i < SplitterSamples; ++i)
        samples[i] = begin[i * count / SplitterSamples].key;
    std::sort(samples.begin(), samples.end());
    std::vector<KeyedItem *> bounds{begin};
    for (unsigned range = 1; range < threads; ++range) {
        const quint64 splitter = samples[range * SplitterSamples / threads];
        bounds.push_back(
            std::partition(bounds.back(), end, [&](const KeyedItem &item) { return item.key < splitter; }));
    }
    bounds.push_back(end);
    const auto sortRange = [&](size_t range) { sortKeyed(bounds[range], bounds[range + 1], 0, form, names, less); };
    // Each future waits for its thread when it goes, also when one fails.
    std::vector<std::future<void>> others;
    for (size_t range = 1; range + 1 < bounds.size(); ++range) {
        try {
            others.push_back(std::async(std::launch::async, sortRange, range));
        } catch (const std::system_error &) {
            // No thread to be had: this one sorts the range.
            sortRange(range);
        }
    }
    sortRange(0);
    for (std::future<void> &other : others)
        other.get();
}

// Sorts indices of names by text in the list order, equal texts by bytes.
void sortIndices(QList<quint32> &indices, const ScannedNames &names, const NameOrder &order)
{
    const auto less = [&](quint32 a, quint32 b) {
        if (a == b)
            return false;
        const int diff = order.compare(names.text(a), names.text(b));
        return diff ? diff < 0 : bytesLess(names.raw(a), names.raw(b));
    };
    if (!order.comparesFoldedUnits()) {
        // A merge sort makes fewer comparisons than std::sort, and each one
        // costs hundreds of instructions in the collator. The order is the
        // same: no two different names compare equal here.
        std::stable_sort(indices.begin(), indices.end(), less);
        return;
    }
    std::vector<KeyedItem> keyed(indices.size());
    std::transform(indices.cbegin(), indices.cend(), keyed.begin(), [](quint32 item) { return KeyedItem{0, item}; });
    sortByPrefixesInParallel(keyed.data(), keyed.data() + keyed.size(), names, less);
    std::transform(keyed.cbegin(), keyed.cend(), indices.begin(),
                   [](const KeyedItem &keyedItem) { return keyedItem.item; });
}

// The indices of the names that each pattern matches, pattern after
// pattern, written into room for all names rather than appended one by one;
// the room left over is given back, as the list keeps these indices.
QList<quint32> matchingItems(const ScannedNames &names, const QList<MaskPattern> &patterns)
{
    QList<quint32> items;
    for (const MaskPattern &pattern : patterns) {
        const qsizetype first = items.size();
        items.resize(first + names.size());
        quint32 *out = items.data() + first;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (pattern.matches(names.text(i)))
                *out++ = quint32(i);
        }
        items.resize(out - items.constData());
    }
    items.squeeze();
    return items;
}

QList<MaskPattern> patternsOf(const QString &mask)
{
    QList<MaskPattern> patterns;
    for (const QString &text : maskPatterns(mask)) {
        MaskPattern pattern(text);
        if (!pattern.matchesNothing())
            patterns.append(std::move(pattern));
    }
    return patterns;
}

FileNameList listFiles(ScannedNames &names, const QList<MaskPattern> &patterns, const QLocale &locale)
{
    QList<quint32> items = matchingItems(names, patterns);
    showControlCharacters(names);
    sortIndices(items, names, NameOrder(locale));
    names.dropBytes();

    QList<quint16> lengths(items.size());
    std::transform(items.cbegin(), items.cend(), lengths.begin(),
                   [&](quint32 item) { return quint16(names.charLength(item)); });
    const qsizetype listedChars = std::accumulate(lengths.cbegin(), lengths.cend(), qsizetype(0));
    if (listedChars * 2 < names.chars.size()) {
        // The mask leaves out most of the folder: keep only the names listed.
        QString chars(listedChars, Qt::Uninitialized);
        QChar *next = chars.data();
        for (quint32 &item : items) {
            const QStringView text = names.text(item);
            item = quint32(next - chars.constData());
            next = std::copy(text.begin(), text.end(), next);
        }
        return FileNameList(std::move(chars), std::move(items), std::move(lengths));
    }
    for (quint32 &item : items)
        item = names.charStart(item);
    names.chars.squeeze();
    return FileNameList(std::move(names.chars), std::move(items), std::move(lengths));
}

QStringList listSubfolders(ScannedNames &names, Qt::CaseSensitivity volumeCase, const QLocale &locale)
{
    // Sorted as shown; the shown text has the same length as the name.
    const QString onDisk = names.chars;
    showControlCharacters(names);
    QList<quint32> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    const NameOrder nameOrder(locale);
    sortIndices(order, names, nameOrder);

    QStringList subfolders;
    qsizetype last = -1;
    for (const quint32 i : std::as_const(order)) {
        if (volumeCase == Qt::CaseInsensitive && last >= 0 && nameOrder.compare(names.text(last), names.text(i)) == 0)
            continue;
        last = i;
        subfolders.append(onDisk.mid(names.charStart(i), names.charLength(i)));
    }
    return subfolders;
}

} // namespace

ReadBatchHook::ReadBatchHook(std::function<void()> hook) : m_previous(std::exchange(s_batchHook, std::move(hook))) { }

ReadBatchHook::~ReadBatchHook()
{
    s_batchHook = std::move(m_previous);
}

FileNameList readFileList(const QString &folder, const QString &mask, const QLocale &locale)
{
    return readFolderLists(folder, false, mask, Qt::CaseSensitive, locale).files.value_or(FileNameList());
}

QStringList readSubfolders(const QString &folder, Qt::CaseSensitivity volumeCase, const QLocale &locale)
{
    return readFolderLists(folder, true, std::nullopt, volumeCase, locale).subfolders.value_or(QStringList());
}

FolderLists readFolderLists(const QString &folder, bool subfolders, const std::optional<QString> &mask,
                            Qt::CaseSensitivity volumeCase, const QLocale &locale)
{
    FolderLists lists;
    const QList<MaskPattern> patterns = mask ? patternsOf(*mask) : QList<MaskPattern>();
    const bool files = !patterns.isEmpty();
    if (!subfolders && !files) {
        if (mask)
            lists.files.emplace();
        return lists;
    }
    ScannedFolder scanned = scanFolder(folder, files, subfolders);
    if (subfolders)
        lists.subfolders = listSubfolders(scanned.folders, volumeCase, locale);
    if (mask)
        lists.files = files ? listFiles(scanned.files, patterns, locale) : FileNameList();
    return lists;
}
