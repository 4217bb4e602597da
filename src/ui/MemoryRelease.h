// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the settings window leaves behind once its content is deleted: the pixmaps Qt cached for
// its icons and the heap the allocator still holds. Handing both back keeps a process whose
// window was open and has closed at the size of one whose window never opened.
namespace MemoryRelease {

// Call after the window's content has been deleted.
void afterWindowClosed();

} // namespace MemoryRelease
