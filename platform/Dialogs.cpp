// SPDX-License-Identifier: MIT
#include "platform/Dialogs.h"

#include "platform/core/Exceptions.h"
#include "platform/Modal.h"
#include "platform/SaveDialogHelper.h"
#include "platform/Worker.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char **environ;

using namespace Qt::StringLiterals;

QStringList TSaveDialog::s_helperPrograms;
bool TSaveDialog::s_hooked = false;
std::optional<QString> TSaveDialog::s_nextAnswer;
QString TSaveDialog::s_lastOffered;

QStringList TSaveDialog::nameFilters() const
{
    QStringList filters;
    const QStringList parts = m_filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        filters << u"%1 (%2)"_s.arg(parts[i], masks);
    }
    return filters;
}

QString TSaveDialog::completedName(const QString &chosen) const
{
    QFileInfo info(chosen);
    QString path = info.absoluteFilePath();
    if (!m_defaultExt.isEmpty() && !info.fileName().contains(u'.'))
        path += u'.' + m_defaultExt;
    return path;
}

namespace {

// The helper's process, as the window's thread and the worker that runs it
// share it: the window kills it when the wait is given up, and has the
// display drop its dialog, which a share may keep the helper from closing.
class HelperProcess
{
public:
    // On the worker: false when the wait was given up before the helper ran.
    bool started(pid_t pid)
    {
        const std::lock_guard lock(m_mutex);
        m_pid = pid;
        if (m_stopped)
            ::kill(pid, SIGKILL);
        return !m_stopped;
    }

    // On the worker, once the dialog's window is known.
    void showsWindow(quint32 window)
    {
        const std::lock_guard lock(m_mutex);
        m_window = window;
        if (m_stopped)
            dropWindow();
    }

    // On the reaper, once the helper has ended and before it is reaped: its
    // process id may then be reused.
    void ended()
    {
        const std::lock_guard lock(m_mutex);
        m_pid = 0;
    }

    // On the window's thread.
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        dropWindow();
    }

private:
    // With m_mutex held. The display ends the helper's connection, and every
    // window of the helper goes with it.
    void dropWindow()
    {
        if (m_window == 0)
            return;
        auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        xcb_kill_client(x11->connection(), m_window);
        xcb_flush(x11->connection());
        m_window = 0;
    }

    std::mutex m_mutex;
    pid_t m_pid = 0;
    quint32 m_window = 0;
    bool m_stopped = false;
};

// Closes a descriptor once, however the scope is left.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) { }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

[[noreturn]] void helperFailed(int err)
{
    throw Exception(Messages::saveDialogFailed(QString::fromLocal8Bit(std::strerror(err))));
}

// Sent on a socket, so that a helper gone before it has read everything
// gives an error, not SIGPIPE, which would end the program.
bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// On a worker: runs the helper with request and returns its answer, once its
// output has ended. The helper is reaped on a thread of its own: it may stay
// in the kernel after it has answered.
QJsonObject askHelper(const QStringList &programs, const QByteArray &request,
                      const std::shared_ptr<HelperProcess> &process)
{
    int input[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
        helperFailed(errno);
    Descriptor inputRead(input[0]);
    Descriptor inputWrite(input[1]);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        helperFailed(errno);
    Descriptor outputRead(output[0]);
    Descriptor outputWrite(output[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    pid_t pid = 0;
    int err = ENOENT;
    for (const QString &program : programs) {
        const QByteArray path = QFile::encodeName(program);
        char *argv[] = {const_cast<char *>(path.constData()), nullptr};
        err = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
        if (err != ENOENT)
            break;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        helperFailed(err);
    inputRead.reset();
    outputWrite.reset();
    std::thread([pid, process] {
        siginfo_t info{};
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        process->ended();
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    if (!process->started(pid))
        throw EAbort();

    // A helper that ends before it has read everything leaves no answer.
    sendAll(inputWrite.get(), request);
    inputWrite.reset();
    QByteArray lines;
    char buffer[4096];
    QJsonObject answer;
    bool answered = false;
    for (;;) {
        const ssize_t n = ::read(outputRead.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        lines.append(buffer, n);
        qsizetype end;
        while ((end = lines.indexOf('\n')) >= 0) {
            const QJsonDocument line = QJsonDocument::fromJson(lines.left(end));
            lines.remove(0, end + 1);
            if (!line.isObject())
                helperFailed(EPROTO);
            answer = line.object();
            answered = !answer.contains(saveDialog::Answer::Window);
            if (!answered)
                process->showsWindow(answer.value(saveDialog::Answer::Window).toString().toUInt());
        }
    }
    if (!answered)
        helperFailed(EPROTO);
    return answer;
}

QJsonArray iconImages(const QIcon &icon)
{
    QJsonArray images;
    for (const QSize &size : icon.availableSizes()) {
        QByteArray png;
        QBuffer buffer(&png);
        if (buffer.open(QIODevice::WriteOnly) && icon.pixmap(size).save(&buffer, "PNG"))
            images << QString::fromLatin1(png.toBase64());
    }
    return images;
}

} // namespace

bool TSaveDialog::Execute()
{
    s_lastOffered = m_fileName;
    std::optional<QString> chosen;
    if (s_hooked) {
        chosen = s_nextAnswer;
        clearNextAnswer();
    } else {
        chosen = askUser();
    }
    if (!chosen || chosen->isEmpty())
        return false;
    m_fileName = completedName(*chosen);
    return true;
}

std::optional<QString> TSaveDialog::askUser() const
{
    // The dialog stands over the active window, else over the one it belongs to.
    QPointer<QWidget> owner = QApplication::activeWindow();
    if (!owner && qobject_cast<QWidget *>(parent()))
        owner = static_cast<QWidget *>(parent())->window();
    QJsonObject request{
        {saveDialog::Field::Title, m_title},
        {saveDialog::Field::ApplicationTitle, QGuiApplication::applicationDisplayName()},
        {saveDialog::Field::ApplicationName, QCoreApplication::applicationName()},
        {saveDialog::Field::DesktopFile, QGuiApplication::desktopFileName()},
        {saveDialog::Field::Icons, iconImages(QApplication::windowIcon())},
        {saveDialog::Field::Filters, QJsonArray::fromStringList(nameFilters())},
        {saveDialog::Field::FilterIndex, m_filterIndex - 1},
        {saveDialog::Field::DefaultSuffix, m_defaultExt},
        {saveDialog::Field::ConfirmOverwrite, m_options.contains(u"ofOverwritePrompt"_s)},
        {saveDialog::Field::Places, QJsonArray::fromStringList(m_places)},
    };
    // Paths only as given: making one absolute would ask for the current
    // folder, which may be on a share that does not answer.
    if (QDir::isAbsolutePath(m_fileName)) {
        const qsizetype slash = m_fileName.lastIndexOf(u'/');
        request.insert(saveDialog::Field::Folder, slash == 0 ? u"/"_s : m_fileName.left(slash));
        request.insert(saveDialog::Field::FileName, m_fileName.mid(slash + 1));
    } else if (QDir::isAbsolutePath(m_initialDir)) {
        request.insert(saveDialog::Field::Folder, m_initialDir);
    }
    if (owner) {
        const QPoint centre = owner->frameGeometry().center();
        request.insert(saveDialog::Field::ScreenX, centre.x());
        request.insert(saveDialog::Field::ScreenY, centre.y());
        if (QGuiApplication::platformName() == u"xcb")
            request.insert(saveDialog::Field::TransientFor, QString::number(owner->window()->winId()));
    }

    auto process = std::make_shared<HelperProcess>();
    WorkerTask<QJsonObject> task([programs = s_helperPrograms,
                                  bytes = QJsonDocument(request).toJson(QJsonDocument::Compact),
                                  process] { return askHelper(programs, bytes, process); });
    const auto giveBack = qScopeGuard([&owner] { handKeyboardBack(owner); });
    QJsonObject answer;
    try {
        answer = task.result();
    } catch (const EAbort &) {
        process->stop();
        throw;
    } catch (const EAbandoned &) {
        // Escape in the window ends the dialog as its own Escape does.
        process->stop();
        return std::nullopt;
    }
    const QString path = answer.value(saveDialog::Answer::Path).toString();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void TSaveDialog::setNextAnswer(std::optional<QString> path)
{
    s_hooked = true;
    s_nextAnswer = std::move(path);
}

void TSaveDialog::clearNextAnswer()
{
    s_hooked = false;
    s_nextAnswer.reset();
}

QString TSaveDialog::lastOfferedName()
{
    return s_lastOffered;
}

void TSaveDialog::setHelperPrograms(const QStringList &paths)
{
    s_helperPrograms = paths;
}
