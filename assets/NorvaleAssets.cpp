// SPDX-License-Identifier: MIT
#include "assets/NorvaleAssets.h"

#include <QtGlobal>

// Registers the built-in resource "assets"; Q_INIT_RESOURCE must stand outside any namespace.
void initNorvaleAssets()
{
    Q_INIT_RESOURCE(assets);
}
