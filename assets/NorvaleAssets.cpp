// SPDX-License-Identifier: MIT
#include "NorvaleAssets.h"

#include <QtGlobal>

void initNorvaleAssets()
{
    Q_INIT_RESOURCE(assets);
}
