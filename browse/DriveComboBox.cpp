// SPDX-License-Identifier: MIT
#include "browse/DriveComboBox.h"

#include "browse/core/CurrentFolder.h"
#include "browse/core/NameOrder.h"
#include "browse/DesktopShareWatch.h"
#include "browse/DirectoryListBox.h"
#include "browse/ListPicture.h"
#include "browse/OpenedListKeys.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileNames.h"
#include "platform/Guard.h"
#include "platform/ScreenScale.h"
#include "platform/Worker.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps a drop-down list of volumes and a linked folder list in step, in both directions. A choice
// by the user goes through chooseDrive(), which has the folder list enter a folder; the list's
// directoryChanged signal then comes back to followFolder(), which records that folder for its
// drive. Entry i of the box is m_volumes[i], so both are filled together in Loaded(). While
// m_silent is set, a change of index made by code is not taken for a choice.
QString pictureName(DriveKind kind)
{
    switch (kind) {
    case DriveKind::Removable:
        return u"FLOPPY"_s;
    case DriveKind::Fixed:
        return u"HARD"_s;
    case DriveKind::Network:
        return u"NETWORK"_s;
    case DriveKind::CdRom:
        return u"CDROM"_s;
    case DriveKind::Ram:
        return u"RAM"_s;
    }
    return {};
}

// Keeps the accessibility events of a widget and of those inside it (a combo
// box's list) from the screen reader while it lives; the events of others
// pass.
class QuietAccessibility
{
public:
    explicit QuietAccessibility(const QObject *object)
    {
        s_object = object;
        s_previous = QAccessible::installUpdateHandler(&passOthers);
    }
    ~QuietAccessibility()
    {
        QAccessible::installUpdateHandler(s_previous);
        s_object = nullptr;
    }
    QuietAccessibility(const QuietAccessibility &) = delete;
    QuietAccessibility &operator=(const QuietAccessibility &) = delete;

private:
    static void passOthers(QAccessibleEvent *event)
    {
        for (const QObject *object = event->object(); object; object = object->parent()) {
            if (object == s_object)
                return;
        }
        const QAccessible::UpdateHandler quiet = QAccessible::installUpdateHandler(s_previous);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(quiet);
    }

    static inline const QObject *s_object = nullptr;
    static inline QAccessible::UpdateHandler s_previous = nullptr;
};

} // namespace

TDriveComboBox::TDriveComboBox(QWidget *parent) : TControl<QComboBox>(parent)
{
    setEditable(false);
    // In the layout's pixels, which grow with the screen's logical resolution.
    setIconSize(toScreen(QSize(16, 11)));
    chooseWithKeysInOpenedList(this);
    // currentIndexChanged also fires when code changes the index, hence the test of m_silent.
    connectGuarded(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_silent)
            chooseDrive(index);
    });
}

TDriveComboBox::~TDriveComboBox()
{
    delete m_mountTable;
    if (m_mountTableFd >= 0)
        ::close(m_mountTableFd);
}

QObject *TDriveComboBox::DirList() const
{
    return m_dirList;
}

void TDriveComboBox::setDirList(QObject *list)
{
    // The old list is disconnected first, or its moves would still steer this selector.
    if (m_dirList)
        disconnect(m_dirList, nullptr, this, nullptr);
    m_dirList = qobject_cast<TDirectoryListBox *>(list);
    if (list && !m_dirList)
        throw Exception(Messages::notADirectoryList(u"DirList"));
    if (m_dirList)
        connectGuarded(m_dirList, &TDirectoryListBox::directoryChanged, this,
                       [this](const QString &folder) { followFolder(folder); });
}

void TDriveComboBox::Loaded()
{
    // At start-up the window's thread reads /proc, /sys and /dev only.
    showVolumes(readVolumes());
    followFolder(m_dirList ? m_dirList->Directory() : currentFolder());
    watchMountTable();
    if (!m_shareWatch)
        m_shareWatch = std::make_unique<DesktopShareWatch>(this, [this] { followDesktopShares(); });
    QTimer::singleShot(0, this, [this] { readDesktopDrivesLater(); });
}

void TDriveComboBox::showVolumes(const QList<Volume> &volumes)
{
    const QScopedValueRollback<bool> silent(m_silent, true);
    m_volumes = volumes;
    clear();
    for (const Volume &volume : std::as_const(m_volumes))
        addItem(listPicture(pictureName(volume.kind)), visibleText(driveEntryText(volume)));
}

void TDriveComboBox::watchMountTable()
{
    if (m_mountTable)
        return;
    m_mountTableFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mountTableFd < 0)
        return;
    // The kernel marks the file with POLLPRI after each mount and unmount.
    m_mountTable = new QSocketNotifier(m_mountTableFd, QSocketNotifier::Exception, this);
    connectGuarded(m_mountTable, &QSocketNotifier::activated, this, [this] {
        refresh();
        readDesktopDrivesLater();
    });
}

void TDriveComboBox::readDesktopDrivesLater()
{
    const int read = ++m_desktopReads;
    QPointer<TDriveComboBox> self(this);
    // A gvfs mount that does not answer keeps this thread, never the window.
    std::thread([self, read, mountInfo = thisMachineMountInfo(), running = std::make_unique<worker::Running>()] {
        DesktopDrives desktop = readDesktopDrives(mountInfo);
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [self, read, desktop = std::move(desktop)] {
                if (!self || read != self->m_desktopReads || desktop == self->m_desktop)
                    return;
                self->m_desktop = desktop;
                guardAction([&self] { self->refresh(); });
            },
            Qt::QueuedConnection);
    }).detach();
}

void TDriveComboBox::followDesktopShares()
{
    readDesktopDrivesLater();
    // gvfsd-fuse hears of the share from the same signal and may list it, or
    // stop listing it, a moment later: read again then.
    for (const int later : {250, 1000, 3000})
        QTimer::singleShot(later, this, [this] { readDesktopDrivesLater(); });
}

QString TDriveComboBox::closedText() const
{
    if (currentIndex() < 0)
        return {};
    QStyleOptionComboBox option;
    initStyleOption(&option);
    int width = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    // The style draws the picture, then a gap, then the text.
    constexpr int pictureGap = 4;
    if (!option.currentIcon.isNull())
        width -= option.iconSize.width() + pictureGap;
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries.append(itemText(i));
    const QFontMetrics metrics = fontMetrics();
    return closedEntryText(entries, currentIndex(), width,
                           [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

void TDriveComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = closedText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TDriveComboBox::dropGoneDriveLater()
{
    // Once the change has ended: a drive given up shows the gone one again.
    QTimer::singleShot(0, this, [this] { guardAction([this] { refresh(); }); });
}

void TDriveComboBox::hidePopup()
{
    TControl<QComboBox>::hidePopup();
    // After the entry clicked has been chosen.
    if (m_refreshPending)
        QTimer::singleShot(0, this, [this] { guardAction([this] { refresh(); }); });
}

void TDriveComboBox::refresh()
{
    // The rows of the opened list stay under the pointer.
    if (view()->isVisible()) {
        m_refreshPending = true;
        return;
    }
    m_refreshPending = false;
    QList<Volume> volumes = readVolumes(thisMachineMountInfo(), m_desktop);
    const auto isChosen = [this](const Volume &volume) { return volume.mountPoint == m_drive; };
    m_keptGone = false;
    if (!m_drive.isEmpty() && std::none_of(volumes.cbegin(), volumes.cend(), isChosen)) {
        const auto chosen = std::find_if(m_volumes.cbegin(), m_volumes.cend(), isChosen);
        if (chosen != m_volumes.cend()) {
            volumes = withDesktopShares(volumes, {*chosen});
            m_keptGone = true;
        }
    }
    if (volumes == m_volumes)
        return;
    const QString before = currentText();
    {
        // The rows come and go under the drive shown: a screen reader hears
        // of it only if that drive is not the one shown before.
        const QuietAccessibility quiet(this);
        showVolumes(volumes);
        const auto shown = std::find_if(m_volumes.cbegin(), m_volumes.cend(), isChosen);
        const int index = shown == m_volumes.cend() ? -1 : int(shown - m_volumes.cbegin());
        if (index >= 0 || !m_dirList) {
            describeEntries();
            selectSilently(index);
        } else {
            // A start folder inside a share has its drive once the share is known.
            followFolder(m_dirList->Directory());
        }
    }
    if (currentText() != before) {
        QAccessibleValueChangeEvent changed(this, currentText());
        QAccessible::updateAccessibility(&changed);
    }
}

void TDriveComboBox::chooseDrive(int index)
{
    if (index < 0 || index >= m_volumes.size())
        return;
    const QString mountPoint = m_volumes.at(index).mountPoint;
    if (mountPoint == m_drive)
        return;
    const QString previousDrive = std::exchange(m_drive, mountPoint);
    if (m_keptGone)
        dropGoneDriveLater();
    selectSilently(int(index));
    if (!m_dirList)
        return;
    if (driveOfFolder(m_volumes, m_dirList->Directory()) == index)
        return;
    // The folder last shown there is forgotten; the one the change shows
    // takes its place.
    const QString remembered = m_lastFolder.take(mountPoint);
    try {
        m_dirList->enter([target = remembered.isEmpty() ? mountPoint : remembered, volume = m_volumes.at(index)] {
            // Its mount folder may still be there, empty.
            if (!isStillMounted(thisMachineMountInfo(), volume))
                throw EInOutError::fromErrno(ENOENT);
            return openDrive(target, volume.mountPoint);
        });
    } catch (const EAbandoned &) {
        // Given up: the selector shows the drive it showed before.
        if (!remembered.isEmpty())
            m_lastFolder.insert(mountPoint, remembered);
        m_drive = previousDrive;
        const auto shown = std::find_if(m_volumes.cbegin(), m_volumes.cend(), [&previousDrive](const Volume &volume) {
            return volume.mountPoint == previousDrive;
        });
        selectSilently(shown == m_volumes.cend() ? -1 : int(shown - m_volumes.cbegin()));
        throw;
    }
}

void TDriveComboBox::followFolder(const QString &folder)
{
    const qsizetype index = driveOfFolder(m_volumes, folder);
    // A drive kept only while it was the one chosen leaves the list.
    if (m_keptGone && (index < 0 || m_volumes.at(index).mountPoint != m_drive))
        dropGoneDriveLater();
    if (index < 0) {
        m_drive.clear();
        selectSilently(-1);
        return;
    }
    m_drive = m_volumes.at(index).mountPoint;
    m_lastFolder.insert(m_drive, folder);
    describeEntries();
    selectSilently(int(index));
}

void TDriveComboBox::describeEntries()
{
    // A screen reader reads out with each drive the folder choosing it opens.
    for (qsizetype i = 0; i < m_volumes.size(); ++i) {
        const QString &mountPoint = m_volumes.at(i).mountPoint;
        setItemData(int(i), visibleText(displayName(m_lastFolder.value(mountPoint, mountPoint))),
                    Qt::AccessibleDescriptionRole);
    }
}

void TDriveComboBox::selectSilently(int index)
{
    const QScopedValueRollback<bool> silent(m_silent, true);
    setCurrentIndex(index);
}
