// SPDX-License-Identifier: MIT
#pragma once

// Registers the pictures under ":/assets/". The resource lives in a static library, so it is only
// linked in, and found, once a program calls this; calling it again does no harm.
void initNorvaleAssets();
