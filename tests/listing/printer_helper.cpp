// Prints listings on command, for the cases that need a printing set-up of
// their own: the printer object keeps the printer it found until the program
// ends. Reads "print N" lines from standard input and answers each with one
// line on standard output: "printed" once a listing of N names was handed to
// the printing system, else "failed: " and the message.
#include "Exceptions.h"
#include "NorvaleAssets.h"
#include "Printer.h"
#include "PrinterListing.h"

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
        if (command.size() == 2 && command.at(0) == u"print"_s) {
            QStringList names;
            for (int i = 0; i < command.at(1).toInt(); ++i)
                names.append(u"file%1.txt"_s.arg(i));
            try {
                printListingOn(*Printer(), banner, Qt::white, font, names, u"/helper"_s);
                std::cout << "printed";
            } catch (const EPrinter &e) {
                std::cout << "failed: " << e.Message().toStdString();
            }
        } else {
            std::cout << "unknown command";
        }
        std::cout << std::endl;
    }
    return 0;
}
