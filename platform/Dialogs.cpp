#include "Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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
        filters << QStringLiteral("%1 (%2)").arg(parts[i], masks);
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

bool TSaveDialog::Execute()
{
    s_lastOffered = m_fileName;
    std::optional<QString> chosen;
    if (s_hooked) {
        chosen = s_nextAnswer;
    } else {
        QFileDialog dialog(QApplication::activeWindow(), m_title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setWindowModality(Qt::ApplicationModal);
        const QStringList filters = nameFilters();
        dialog.setNameFilters(filters);
        if (m_filterIndex >= 1 && m_filterIndex <= filters.size())
            dialog.selectNameFilter(filters[m_filterIndex - 1]);
        dialog.setDefaultSuffix(m_defaultExt);
        if (!m_options.contains(QStringLiteral("ofOverwritePrompt")))
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!m_initialDir.isEmpty())
            dialog.setDirectory(m_initialDir);
        if (!m_fileName.isEmpty()) {
            dialog.setDirectory(QFileInfo(m_fileName).absolutePath());
            dialog.selectFile(m_fileName);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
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
