// SPDX-License-Identifier: MIT
// The yardsticks for start-up: a Qt Widgets program that opens one empty window
// of Norvale's size and does nothing else; with the argument "text", the window
// shows one line of text, so that the program also sets up its fonts, as every
// window with text must. Run by startup.sh.

#include <QApplication>
#include <QLabel>
#include <QWidget>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(u"Minimal"_s);
    window.resize(632, 453);
    if (argc > 1 && qstrcmp(argv[1], "text") == 0)
        (new QLabel(u"Répertoire:"_s, &window))->move(48, 416);
    window.show();
    return QApplication::exec();
}
