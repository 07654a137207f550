// SPDX-License-Identifier: MIT
#include "app/Unit1.h"

#include "listing/core/SaveListing.h"
#include "listing/core/TextListing.h"
#include "listing/PrinterListing.h"
#include "platform/core/Exceptions.h"
#include "platform/Layout.h"
#include "platform/Printer.h"
#include "platform/ScreenScale.h"
#include "platform/Worker.h"

using namespace Qt::StringLiterals;

namespace {

// The widths of the mask box: wide hides the "Ok" button under it, narrow
// uncovers it.
constexpr int WideMaskBox = 169;
constexpr int NarrowMaskBox = 137;

} // namespace

const ComponentRegistry &norvaleComponents()
{
    static const ComponentRegistry registry = [] {
        ComponentRegistry r;
        registerStandardComponents(r);
        registerFileControls(r);
        return r;
    }();
    return registry;
}

TForm1::TForm1(const QString &layoutResource)
{
    loadLayout(layoutResource, norvaleComponents());
}

void TForm1::Edit1Change(QObject *)
{
    Edit1->setWidth(toScreen(NarrowMaskBox));
}

void TForm1::SpeedButton1Click(QObject *)
{
    Edit1->setWidth(toScreen(WideMaskBox));
    FileListBox1->setMask(Edit1->text());
    static const QStringList entryMasks{u"*.*"_s, u"*.txt"_s, u"*.exe"_s};
    const qsizetype entry = entryMasks.indexOf(Edit1->text());
    if (entry >= 0)
        FilterComboBox1->selectEntry(int(entry));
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
