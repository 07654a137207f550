// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include "listing/core/SaveListing.h"
#include "listing/core/TextListing.h"
#include "listing/PrinterListing.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SelectionColors.h"
#include "platform/FocusRing.h"
#include "platform/Guard.h"
#include "platform/Layout.h"
#include "platform/Printer.h"
#include "platform/ScreenScale.h"
#include "platform/Worker.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// The widths of the mask box: wide hides the "Ok" button under it, narrow
// uncovers it.
constexpr int WideMaskBox = 169;
constexpr int NarrowMaskBox = 137;

// In the window's design colours. The focused control is ringed in the
// labels' yellow, 14.9:1 against the navy ground.
const QColor FocusColor(255, 255, 0);
// On a light theme's ground a selected row is white on navy (16:1) in the
// focused list and black on silver (11.6:1) in another, so that focus also
// changes the row by 8.8:1. On a dark ground, where navy would vanish and
// silver stand out, the theme's highlight or one computed from it takes over.
const SelectionColors WindowSelection{{QColor(0, 0, 128), QColor(255, 255, 255)},
                                      {QColor(192, 192, 192), QColor(0, 0, 0)}};

// The selection colours on one control's ground, from the theme's colours for
// that kind of control.
void useSelectionColors(QWidget *widget)
{
    const QPalette own = QApplication::palette(widget);
    const SelectionColors theme{
        {own.color(QPalette::Active, QPalette::Highlight), own.color(QPalette::Active, QPalette::HighlightedText)},
        {own.color(QPalette::Inactive, QPalette::Highlight), own.color(QPalette::Inactive, QPalette::HighlightedText)}};
    QPalette palette = widget->palette();
    const SelectionColors shown =
        selectionColors(palette.color(QPalette::Active, QPalette::Base), WindowSelection, theme);
    palette.setColor(QPalette::Active, QPalette::Highlight, shown.focused.ground);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, shown.focused.text);
    palette.setColor(QPalette::Inactive, QPalette::Highlight, shown.other.ground);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, shown.other.text);
    widget->setPalette(palette);
}

// The lists share the window's ground; a theme may give another kind of
// control a ground of its own (Qt 6.8's GTK theme does so for text boxes),
// and its selection is then computed on that ground.
void useSelectionColorsThroughout(QWidget *window)
{
    useSelectionColors(window);
    const QColor shared = window->palette().color(QPalette::Active, QPalette::Base);
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (control->palette().color(QPalette::Active, QPalette::Base) != shared)
            useSelectionColors(control);
    }
}

} // namespace

ComponentRegistry norvaleComponents(FolderReadAhead *readAhead)
{
    ComponentRegistry registry;
    registerStandardComponents(registry);
    registerFileControls(registry, readAhead);
    return registry;
}

TForm1::TForm1(const QString &layoutResource, FolderReadAhead *readAhead)
{
    loadLayout(layoutResource, norvaleComponents(readAhead));
    useSelectionColorsThroughout(this);
    new FocusRing(this, FocusColor);
}

void TForm1::showStartFolder()
{
    try {
        DirectoryListBox1->showStartFolder();
    } catch (const EAbort &) {
        throw;
    } catch (const EAbandoned &abandoned) {
        // The user gave up waiting for a start folder on a share that does
        // not answer: the window goes on with a folder that answers.
        showErrorBox(abandoned);
        DriveComboBox1->chooseDrive(0);
    }
}

void TForm1::showStartPlace()
{
    DirectoryListBox1->showStartPlace(worker::BusyAfter);
}

void TForm1::Edit1Change(QObject *)
{
    Edit1->setWidth(toScreen(NarrowMaskBox));
}

void TForm1::SpeedButton1Click(QObject *)
{
    Edit1->setWidth(toScreen(WideMaskBox));
    FileListBox1->setMask(Edit1->text());
    const int entry = FilterComboBox1->entryOfMask(Edit1->text());
    if (entry >= 0)
        FilterComboBox1->selectEntry(entry);
}

void TForm1::FilterComboBox1Change(QObject *)
{
    if (Edit1->text() != FileListBox1->Mask())
        Edit1->setText(FileListBox1->Mask());
}

void TForm1::BitBtn1Click(QObject *)
{
    const BusyCursor busy;
    printListingOn(*Printer(), Image1->Picture(), Image1->TransparentColor(), FontDialog1->Font(),
                   FileListBox1->Items().toStringList(), Label2->Caption());
}

void TForm1::BitBtn2Click(QObject *)
{
    {
        const BusyCursor busy;
        Memo1->setText(listingHeader(Label2->Caption()));
        Memo1->addLine(u" "_s);
        const FileNameList &items = FileListBox1->Items();
        for (qsizetype i = 0; i < items.size(); ++i)
            Memo1->addLine(items.at(i));
    }
    QStringList drives;
    for (const Volume &volume : DriveComboBox1->Volumes())
        drives << volume.mountPoint;
    SaveDialog1->setPlaces(drives);
    if (!SaveDialog1->Execute())
        return;
    try {
        runOnWorker([path = SaveDialog1->FileName(), text = Memo1->Text()](WorkerState &state) {
            saveListing(path, listingBytes(text), [&state] { return state.keep(); });
        });
    } catch (const EAbandoned &) {
        // The worker may stay held by the share for ever, or end with the
        // program: its half-written replacement is removed now.
        removeUnfinishedSaves();
        throw;
    }
}
