// SPDX-License-Identifier: GPL-3.0-or-later
// The window layer every window builds on: typing limit, key refusal, Enter and Esc, modal
// dialogs, destroying a window without a close request, ending the program.
#pragma once

#include "shell/ending.h"
#include "shell/keys.h"
#include "shell/typing_limit.h"
#include "shell/windows.h"
