// SPDX-License-Identifier: GPL-3.0-or-later
// Text copied to the clipboard outlives the program: before the process ends at once, the
// desktop's clipboard manager is asked to take the clipboard, as Qt asks it when it tears its
// clipboard down (which an immediate end never reaches).
#pragma once

namespace shell {

// On X11, when the program owns the clipboard and a clipboard manager runs (the owner of the
// CLIPBOARD_MANAGER selection), asks it to save the clipboard's targets (SAVE_TARGETS) and
// answers its requests until it reports back, for at most `timeoutMs`. Does nothing elsewhere.
void handClipboardToManager(int timeoutMs = 5000);

}  // namespace shell
