#include "Application.h"
#include "NorvaleAssets.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvale"));
    QApplication::setDesktopFileName(QStringLiteral("norvale"));
    TApplication app;
    return app.Run([&app] {
        initNorvaleAssets();
        app.setIcon(QIcon(QStringLiteral(":/assets/mainicon.ico")));
        app.setTitle(QStringLiteral("Norvale"));
        TForm1 *form = app.CreateForm<TForm1>();
        form->setCaption(app.Title());
    });
}
