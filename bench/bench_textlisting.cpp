// SPDX-License-Identifier: MIT
// The text listing of a large folder through the real window, from the click
// on "Créer un fichier texte" to the closed file, beside "ls -1 > file".
//
//   bench_textlisting <folder> <runs>
//
// The save dialog is answered by its test hook. Prints the best time of each.

#include "app/Unit1.h"
#include "assets/NorvaleAssets.h"
#include "bench/BestOf.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <runs>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    TApplication app;
    app.setTitle(u"Norvale"_s);
    initNorvaleAssets();
    const QString folder = QFile::decodeName(argv[1]);
    const int runs = std::atoi(argv[2]);
    QTemporaryDir out;
    QDir::setCurrent(folder);

    TForm1 form;
    const QString listing = out.filePath(u"listing.txt"_s);
    // The dialog's answer serves one click.
    const double norvale = bestOf(runs, [&] {
        TSaveDialog::setNextAnswer(listing);
        form.BitBtn2->click();
    });

    const std::string command =
        "ls -1 '" + std::string(argv[1]) + "' > '" + QFile::encodeName(out.filePath(u"ls.txt"_s)).toStdString() + "'";
    const double ls = bestOf(runs, [&] {
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "ls failed\n");
    });
    std::printf("names=%lld norvale_seconds=%.3f ls_seconds=%.3f ratio=%.2f bytes=%lld\n",
                static_cast<long long>(form.FileListBox1->Items().size()), norvale, ls, norvale / ls,
                static_cast<long long>(QFileInfo(listing).size()));
    return 0;
}
