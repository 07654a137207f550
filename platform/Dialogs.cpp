// SPDX-License-Identifier: MIT
#include "platform/Dialogs.h"

#include "platform/Modal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QScreen>
#include <QSettings>

using namespace Qt::StringLiterals;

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

} // namespace

QString TSaveDialog::completedName(const QString &chosen) const
{
    QFileInfo info(chosen);
    QString path = info.absoluteFilePath();
    if (!m_defaultExt.isEmpty() && !info.fileName().contains(u'.'))
        path += u'.' + m_defaultExt;
    return path;
}

bool TSaveDialog::Execute()
{
    s_lastOffered = m_fileName;
    std::optional<QString> chosen;
    if (s_hooked) {
        chosen = s_nextAnswer;
        clearNextAnswer();
    } else {
        keepNoDialogHistory();
        QWidget *owner = QApplication::activeWindow();
        QFileDialog dialog(owner, m_title);
        // Qt's own dialog, so that its place, its file types and what it
        // writes are the program's to decide.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Its texts are Qt's, in the user's language, and read in its direction.
        dialog.setLayoutDirection(QLocale().textDirection());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setWindowModality(Qt::ApplicationModal);
        // Each file type shows its own text only; the masks that Qt reads from
        // the parentheses at the end stay hidden.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        const QStringList filters = nameFilters();
        dialog.setNameFilters(filters);
        if (m_filterIndex >= 1 && m_filterIndex <= filters.size())
            dialog.selectNameFilter(filters[m_filterIndex - 1]);
        dialog.setDefaultSuffix(m_defaultExt);
        if (!m_options.contains(u"ofOverwritePrompt"_s))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!m_initialDir.isEmpty())
            dialog.setDirectory(m_initialDir);
        if (!m_fileName.isEmpty()) {
            dialog.setDirectory(QFileInfo(m_fileName).absolutePath());
            dialog.selectFile(m_fileName);
        }
        if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
            new PlaceWhenShown(&dialog, screen);
        if (execModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen || chosen->isEmpty())
        return false;
    m_fileName = completedName(*chosen);
    return true;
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
