// SPDX-License-Identifier: MIT
#include "platform/SaveDialogHelper.h"

#include "platform/AltLetters.h"
#include "platform/Application.h"
#include "platform/Guard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include <xcb/xcb.h>

#include <sys/stat.h>
#include <unistd.h>

namespace saveDialog {

namespace {

// Qt's file dialog keeps its history in the user's settings when it closes.
// The program keeps nothing from one run to the next, so the user's settings
// are looked for where no file can ever be: under a device, not a folder.
void keepNoDialogHistory()
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, u"/dev/null"_s);
}

// Where a window of the given outer size opens in the available area of a
// screen: centred horizontally, at a third of the free height from the top.
QPoint dialogPosition(const QRect &available, const QSize &frame)
{
    const int freeWidth = available.width() - frame.width();
    const int freeHeight = qMax(0, available.height() - frame.height());
    return {available.x() + freeWidth / 2, available.y() + freeHeight / 3};
}

// Places a dialog on a screen as it is shown, once its size is final.
class PlaceWhenShown : public QObject
{
public:
    PlaceWhenShown(QWidget *dialog, const QScreen *screen) : QObject(dialog), m_screen(screen)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = static_cast<QWidget *>(watched);
            dialog->move(dialogPosition(m_screen->availableGeometry(), dialog->frameGeometry().size()));
        }
        return false;
    }

private:
    const QScreen *m_screen;
};

// The side bar's places. Qt's side bar looks each place up on the dialog's
// thread as it is added, so a place joins the side bar only once a thread of
// its own has found it to be a folder: a share that does not answer is left
// out and holds nothing. The places keep the order they were offered in.
class Places : public QObject
{
public:
    Places(QFileDialog *dialog, QStringList folders) : QObject(dialog), m_dialog(dialog), m_folders(std::move(folders))
    {
        m_found.resize(m_folders.size());
        show();
        for (qsizetype i = 0; i < m_folders.size(); ++i) {
            // The thread may outlive the dialog, held by a share; the process
            // ends without waiting for it, and Qt drops what is posted to a
            // place list that is gone.
            std::thread([self = QPointer<Places>(this), folder = m_folders[i], i] {
                struct stat status = {};
                if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
                    return;
                QMetaObject::invokeMethod(
                    qApp,
                    [self, i] {
                        if (self)
                            self->found(i);
                    },
                    Qt::QueuedConnection);
            }).detach();
        }
    }

private:
    void found(qsizetype i)
    {
        m_found[i] = true;
        show();
    }

    void show()
    {
        // "Ordinateur", the root of every drive, and home come first, as in
        // Qt's own side bar.
        QList<QUrl> urls{QUrl(u"file:"_s)};
        for (qsizetype i = 0; i < m_folders.size(); ++i) {
            const QUrl url = QUrl::fromLocalFile(m_folders[i]);
            if (m_found[i] && !urls.contains(url))
                urls << url;
        }
        m_dialog->setSidebarUrls(urls);
    }

    QFileDialog *m_dialog;
    QStringList m_folders;
    QList<bool> m_found;
};

// The whole request; empty when standard input holds no JSON object.
QJsonObject readRequest()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(input.readAll()).object();
}

QIcon iconOf(const QJsonArray &images)
{
    QIcon icon;
    for (const QJsonValue &image : images) {
        QPixmap pixmap;
        if (pixmap.loadFromData(QByteArray::fromBase64(image.toString().toLatin1()), "PNG"))
            icon.addPixmap(pixmap);
    }
    return icon;
}

void configure(QFileDialog &dialog, const QJsonObject &request)
{
    // Qt's own dialog: the desktop's dialogs replace an existing file when
    // the suffix is added after their check, and their filters mind case.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Its texts are Qt's, in the user's language, and read in its direction.
    dialog.setLayoutDirection(QLocale().textDirection());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Each file type shows its own text only; the masks that Qt reads from
    // the parentheses at the end stay hidden.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const QJsonValue &filter : request.value(Field::Filters).toArray())
        filters << filter.toString();
    dialog.setNameFilters(filters);
    const int filterIndex = request.value(Field::FilterIndex).toInt(-1);
    if (filterIndex >= 0 && filterIndex < filters.size())
        dialog.selectNameFilter(filters[filterIndex]);
    dialog.setDefaultSuffix(request.value(Field::DefaultSuffix).toString());
    if (!request.value(Field::ConfirmOverwrite).toBool())
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString folder = request.value(Field::Folder).toString();
    if (QDir::isAbsolutePath(folder))
        dialog.setDirectory(folder);
    const QString name = request.value(Field::FileName).toString();
    if (!name.isEmpty())
        dialog.selectFile(name);

    QStringList places{QDir::homePath()};
    for (const QJsonValue &place : request.value(Field::Places).toArray())
        places << place.toString();
    QFile bookmarks(bookmarksFile());
    if (bookmarks.open(QIODevice::ReadOnly))
        places << bookmarkedFolders(bookmarks.readAll());
    new Places(&dialog, places);

    // The desktops' key for hidden files.
    auto *hidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), &dialog);
    connectGuarded(hidden, &QShortcut::activated, &dialog,
                   [&dialog] { dialog.setFilter(dialog.filter() ^ QDir::Hidden); });

    const QPoint point(request.value(Field::ScreenX).toInt(), request.value(Field::ScreenY).toInt());
    if (const QScreen *screen =
            QGuiApplication::screenAt(point) ? QGuiApplication::screenAt(point) : QGuiApplication::primaryScreen())
        new PlaceWhenShown(&dialog, screen);

    // Over the window it was opened from, as a dialog of that window.
    const WId owner = request.value(Field::TransientFor).toString().toULongLong();
    if (owner != 0 && QGuiApplication::platformName() == u"xcb") {
        dialog.winId();
        if (QWindow *foreign = QWindow::fromWinId(owner))
            dialog.windowHandle()->setTransientParent(foreign);
    }
}

// The answer goes out once: from the dialog, or from the Escape watcher when
// a share holds the dialog's thread.
std::atomic_flag s_answered = ATOMIC_FLAG_INIT;

void writeLine(const QJsonObject &object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
}

void writeAnswer(const QJsonObject &answer)
{
    if (s_answered.test_and_set())
        return;
    writeLine(answer);
    // The window waits for the end of this output, not for the process,
    // which a share may keep.
    ::close(STDOUT_FILENO);
}

// The key codes that give Escape on this display.
QList<xcb_keycode_t> escapeKeys(xcb_connection_t *connection)
{
    constexpr xcb_keysym_t escape = 0xff1b;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    QList<xcb_keycode_t> keys;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
    if (!mapping)
        return keys;
    const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < mapping->keysyms_per_keycode; ++column) {
            if (symbols[code * mapping->keysyms_per_keycode + column] == escape)
                keys << xcb_keycode_t(setup->min_keycode + code);
        }
    }
    std::free(mapping);
    return keys;
}

// Escape must end the dialog at once also while a share holds its thread,
// which then reads no key: on X11 a thread of its own, on a connection of its
// own, sees the keys typed in the dialog too. On Escape it answers "cancelled",
// has the display drop this process's windows, whose thread may not come back
// to close them, and ends the process.
void watchEscape(WId window)
{
    if (QGuiApplication::platformName() != u"xcb")
        return;
    const QByteArray display = qgetenv("DISPLAY");
    std::thread([window, display] {
        xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return;
        }
        const QList<xcb_keycode_t> keys = escapeKeys(connection);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_change_window_attributes(connection, xcb_window_t(window), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
        constexpr uint16_t modifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
            const bool escape = (event->response_type & 0x7f) == XCB_KEY_PRESS && keys.contains(key->detail)
                && (key->state & modifiers) == 0;
            std::free(event);
            if (escape) {
                writeAnswer({});
                xcb_kill_client(connection, xcb_window_t(window));
                xcb_flush(connection);
                ::_exit(0);
            }
        }
        xcb_disconnect(connection);
    }).detach();
}

} // namespace

QStringList bookmarkedFolders(const QByteArray &bookmarks)
{
    QStringList folders;
    for (const QByteArray &line : bookmarks.split('\n')) {
        const QByteArray uri = line.trimmed().split(' ').constFirst();
        const QUrl url = QUrl::fromEncoded(uri, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
            continue;
        const QString folder = url.toLocalFile();
        if (QDir::isAbsolutePath(folder))
            folders << QDir::cleanPath(folder);
    }
    return folders;
}

QString bookmarksFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + u"/.config"_s;
    return config + u"/gtk-3.0/bookmarks"_s;
}

void setUpApplication(const QJsonObject &request)
{
    keepNoDialogHistory();
    // Task bars group the dialog with the window it belongs to.
    const QString name = request.value(Field::ApplicationName).toString();
    if (!name.isEmpty())
        QCoreApplication::setApplicationName(name);
    QGuiApplication::setApplicationDisplayName(request.value(Field::ApplicationTitle).toString());
    QGuiApplication::setDesktopFileName(request.value(Field::DesktopFile).toString());
    QApplication::setWindowIcon(iconOf(request.value(Field::Icons).toArray()));
    // The dialog's texts are Qt's, in the user's language.
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(), u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    // Alt with a letter no control claims types nothing in the name box, as in the window.
    ignoreUnclaimedAltLetters(*qApp);
}

int runHelper(char *programName, const std::function<void(QFileDialog &)> &beforeShow)
{
    // Nothing of this process is looked up relative to a folder that may be
    // on a share that does not answer.
    if (::chdir("/") != 0)
        return 1;
    const QJsonObject request = readRequest();
    if (request.isEmpty())
        return 1;
    const std::unique_ptr<QApplication> application = openApplication(programName);
    if (!application)
        return 1;
    setUpApplication(request);
    QFileDialog dialog(nullptr, request.value(Field::Title).toString());
    configure(dialog, request);
    const WId window = dialog.winId();
    if (QGuiApplication::platformName() == u"xcb")
        writeLine({{Answer::Window, QString::number(window)}});
    watchEscape(window);
    if (beforeShow)
        beforeShow(dialog);
    QJsonObject answer;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        answer.insert(Answer::Path, dialog.selectedFiles().constFirst());
    writeAnswer(answer);
    ::_exit(0);
}

} // namespace saveDialog
