// SPDX-License-Identifier: MIT
#pragma once

#include "assets/NorvaleAssets.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"

#include <QString>

#include <optional>

using namespace Qt::StringLiterals;

// What every test of the program's window sets up before its first window,
// and takes back at its end: the application object under the program's
// title, the program's pictures, and error boxes recorded and answered OK
// instead of shown. Needs the QApplication; one at a time, for a whole test
// program (made in initTestCase, ended in cleanupTestCase) or a helper's run.
class WindowFixture
{
public:
    WindowFixture()
    {
        m_application.setTitle(u"Norvale"_s);
        initNorvaleAssets();
        TSaveDialog::setHelperPrograms({QStringLiteral(NORVALE_SAVE_DIALOG)});
    }
    ~WindowFixture() { TSaveDialog::clearNextAnswer(); }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    // For a test that answers a real box: boxes show until answerBoxes().
    void showBoxes() { m_boxes.reset(); }
    void answerBoxes() { m_boxes.emplace(QMessageBox::Ok); }

private:
    TApplication m_application;
    std::optional<MessageBox::AutoAnswer> m_boxes{std::in_place, QMessageBox::Ok};
};
