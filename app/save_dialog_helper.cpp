// SPDX-License-Identifier: MIT
// norvale-save-dialog: the save dialog of "Créer un fichier texte", in a
// process of its own so that a share that stops answering holds only this
// process, never the window (platform/SaveDialogHelper.h).
#include "platform/SaveDialogHelper.h"

int main(int, char *argv[])
{
    return saveDialog::runHelper(argv[0]);
}
