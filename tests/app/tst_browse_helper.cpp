// SPDX-License-Identifier: MIT
// tst_browse_helper FOLDER [ENTRY | chmod=MODE...]
//
// Opens Norvale's window in FOLDER, then opens each ENTRY of the folder list
// in turn (the entry with that text is selected, then Enter is pressed);
// chmod=MODE instead gives the folder shown the octal MODE. At
// the start and after each step it prints one line of JSON: the folder of the
// folder list and of the file list, the process's current directory, the
// label, the entries, the file names, the number of file-list reads since the
// start, and the error boxes shown so far with the text of the last one.
// Used for what needs another user than root or must not hang the test.
// Exit code 0, or 2 when an ENTRY is not in the list.

#include "app/Unit1.h"
#include "platform/MessageBox.h"
#include "tests/support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QJsonObject state(const TForm1 &form, int reads)
{
    QJsonArray entries;
    for (const FolderEntry &entry : form.DirectoryListBox1->Entries())
        entries.append(entry.text);
    QJsonArray files;
    const FileNameList &items = form.FileListBox1->Items();
    for (qsizetype i = 0; i < items.size(); ++i)
        files.append(items.at(i));
    return QJsonObject{
        {u"directory"_s, form.DirectoryListBox1->Directory()},
        {u"fileListDirectory"_s, form.FileListBox1->Directory()},
        {u"cwd"_s, QDir::currentPath()},
        {u"label"_s, form.Label2->Caption()},
        {u"entries"_s, entries},
        {u"files"_s, files},
        {u"reads"_s, reads},
        {u"boxes"_s, MessageBox::shownCount()},
        {u"lastBox"_s, MessageBox::lastText()},
    };
}

void print(const QJsonObject &object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qtApp(argc, argv);
    const WindowFixture fixture;
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty() || !QDir::setCurrent(args.first()))
        return 2;

    TForm1 form;
    int reads = 0;
    QObject::connect(form.FileListBox1, &TFileListBox::itemsRead, [&reads] { ++reads; });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 2;
    print(state(form, reads));

    for (const QString &text : args.mid(1)) {
        if (text.startsWith(u"chmod=")) {
            const QByteArray folder = QFile::encodeName(form.DirectoryListBox1->Directory());
            if (::chmod(folder.constData(), mode_t(text.mid(6).toUInt(nullptr, 8))) != 0)
                return 2;
            print(state(form, reads));
            continue;
        }
        const QList<FolderEntry> &entries = form.DirectoryListBox1->Entries();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&text](const FolderEntry &entry) { return entry.text == text; });
        if (it == entries.end())
            return 2;
        QAbstractItemView *list = form.DirectoryListBox1;
        list->setCurrentIndex(list->model()->index(int(it - entries.begin()), 0));
        QTest::keyClick(list, Qt::Key_Return);
        print(state(form, reads));
    }
    return 0;
}
