// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Dialogs.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// While one lives, the window's save dialogs run the test build's helper
// driven by script (tests/support/savedialog_driver.cpp lists the steps),
// one step a line; report() then holds what the steps wrote, as lines
// "key=value". Afterwards the dialogs run the plain helper again.
class DialogDriver
{
public:
    explicit DialogDriver(const QStringList &script)
    {
        QFile file(m_folder.filePath(u"script"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write((script.join(u'\n') + u'\n').toUtf8()) < 0)
            qFatal("cannot write the dialog script");
        file.close();
        qputenv("NORVALE_DIALOG_SCRIPT", QFile::encodeName(file.fileName()));
        qputenv("NORVALE_DIALOG_REPORT", QFile::encodeName(m_folder.filePath(u"report"_s)));
        TSaveDialog::setHelperPrograms({QStringLiteral(NORVALE_SAVE_DIALOG_DRIVER)});
    }
    ~DialogDriver()
    {
        TSaveDialog::setHelperPrograms({QStringLiteral(NORVALE_SAVE_DIALOG)});
        qunsetenv("NORVALE_DIALOG_SCRIPT");
        qunsetenv("NORVALE_DIALOG_REPORT");
    }
    DialogDriver(const DialogDriver &) = delete;
    DialogDriver &operator=(const DialogDriver &) = delete;

    QStringList report() const
    {
        QFile file(m_folder.filePath(u"report"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The values of key in report(), in order.
    QStringList reported(const QString &key) const
    {
        QStringList values;
        for (const QString &line : report()) {
            if (line.startsWith(key + u'='))
                values << line.mid(key.size() + 1);
        }
        return values;
    }

private:
    QTemporaryDir m_folder;
};
