// SPDX-License-Identifier: MIT
#pragma once

#include "browse/DirectoryListBox.h"
#include "browse/DriveComboBox.h"
#include "browse/FileControls.h"
#include "browse/FileListBox.h"
#include "browse/FilterComboBox.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/Edit.h"
#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/Memo.h"

using namespace Qt::StringLiterals;

class ComponentRegistry;
class FolderReadAhead;

// The program's only window. Its components come from the stored layout
// (Unit1.json); the loader fills each field of the component's name and binds
// the handlers below by their names.
class TForm1 : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TDriveComboBox *DriveComboBox1 MEMBER DriveComboBox1)
    Q_PROPERTY(TDirectoryListBox *DirectoryListBox1 MEMBER DirectoryListBox1)
    Q_PROPERTY(TFilterComboBox *FilterComboBox1 MEMBER FilterComboBox1)
    Q_PROPERTY(TFileListBox *FileListBox1 MEMBER FileListBox1)
    Q_PROPERTY(TEdit *Edit1 MEMBER Edit1)
    Q_PROPERTY(TSpeedButton *SpeedButton1 MEMBER SpeedButton1)
    Q_PROPERTY(TImage *Image1 MEMBER Image1)
    Q_PROPERTY(TLabel *Label1 MEMBER Label1)
    Q_PROPERTY(TLabel *Label2 MEMBER Label2)
    Q_PROPERTY(TBitBtn *BitBtn1 MEMBER BitBtn1)
    Q_PROPERTY(TImage *Image2 MEMBER Image2)
    Q_PROPERTY(TBitBtn *BitBtn2 MEMBER BitBtn2)
    Q_PROPERTY(TImage *Image3 MEMBER Image3)
    Q_PROPERTY(TFontDialog *FontDialog1 MEMBER FontDialog1)
    Q_PROPERTY(TMemo *Memo1 MEMBER Memo1)
    Q_PROPERTY(TSaveDialog *SaveDialog1 MEMBER SaveDialog1)

public:
    // Builds the window from the layout resource; tests may pass another.
    // With readAhead, the folder list and the file list take their first
    // read from it; it must outlive the construction, and one of the current
    // directory showStartFolder() too.
    explicit TForm1(const QString &layoutResource = u":/app/Unit1.json"_s, FolderReadAhead *readAhead = nullptr);

    // With a read-ahead of the current directory, shows the start folder
    // once it has been read, waiting for it as worker::waitFor() does. A wait
    // given up with Escape is said in the error box, then the first drive's
    // root folder is opened instead. Throws what the read threw (the start
    // folder cannot be shown), or what opening the first drive threw, or
    // EAbort when the window is closed meanwhile.
    void showStartFolder();
    // With a read-ahead of the current directory, shows where the start
    // folder lies as soon as it is named, waiting for its name up to the
    // moment a wait would turn the pointer busy: its lists fill in with
    // showStartFolder().
    void showStartPlace();

    TDriveComboBox *DriveComboBox1 = nullptr;
    TDirectoryListBox *DirectoryListBox1 = nullptr;
    TFilterComboBox *FilterComboBox1 = nullptr;
    TFileListBox *FileListBox1 = nullptr;
    TEdit *Edit1 = nullptr;
    TSpeedButton *SpeedButton1 = nullptr;
    TImage *Image1 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label2 = nullptr;
    TBitBtn *BitBtn1 = nullptr;
    TImage *Image2 = nullptr;
    TBitBtn *BitBtn2 = nullptr;
    TImage *Image3 = nullptr;
    TFontDialog *FontDialog1 = nullptr;
    TMemo *Memo1 = nullptr;
    TSaveDialog *SaveDialog1 = nullptr;

    Q_INVOKABLE void Edit1Change(QObject *Sender);
    Q_INVOKABLE void SpeedButton1Click(QObject *Sender);
    Q_INVOKABLE void FilterComboBox1Change(QObject *Sender);
    Q_INVOKABLE void BitBtn1Click(QObject *Sender);
    Q_INVOKABLE void BitBtn2Click(QObject *Sender);
};

// Every component class that the window's layout may name, the lists asking
// readAhead when there is one.
ComponentRegistry norvaleComponents(FolderReadAhead *readAhead = nullptr);
