// SPDX-License-Identifier: MIT
// Prints listings on command, for the cases that need a printing set-up of
// their own: the printer object keeps the printer it found until the program
// ends. Reads commands from standard input, one a line, and answers each with
// one line on standard output, or "failed: " and the message:
//   print N   "printed" once a listing of the names file0.txt to file<N-1>.txt
//             under the folder text "/helper" was handed to the printing system
//   page      the printable area's width and height in device pixels, "W H"
#include "assets/NorvaleAssets.h"
#include "listing/PrinterListing.h"
#include "platform/core/Exceptions.h"
#include "platform/Printer.h"

#include <QApplication>

#include <iostream>
#include <string>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    initNorvaleAssets();
    const QImage banner(u":/assets/banner.bmp"_s);
    TFontSpec font;
    font.Name = u"Liberation Serif"_s;
    font.Height = -19;

    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList command = QString::fromStdString(line).split(u' ', Qt::SkipEmptyParts);
        try {
            if (command.size() == 2 && command.at(0) == u"print"_s) {
                QStringList names;
                for (int i = 0; i < command.at(1).toInt(); ++i)
                    names.append(u"file%1.txt"_s.arg(i));
                printListingOn(*Printer(), banner, Qt::white, font, names, u"/helper"_s);
                std::cout << "printed";
            } else if (command == QStringList{u"page"_s}) {
                std::cout << Printer()->PageWidth() << ' ' << Printer()->PageHeight();
            } else {
                std::cout << "unknown command";
            }
        } catch (const EPrinter &e) {
            std::cout << "failed: " << e.Message().toStdString();
        }
        std::cout << std::endl;
    }
    return 0;
}
