// SPDX-License-Identifier: GPL-3.0-or-later
// The skin: placing the skin library beside the program and handing it a skin theme.
#pragma once

#include "shell/program_dir.h"

#include <QString>

namespace shell {

inline constexpr const char* kSkinLibraryFile = "SkinH_EL.dll";
inline constexpr const char* kSkinEntryPoint = "SkinH_AttachRes";
inline constexpr int kProgramSkin = 30;

// Writes the library the program carries into directory when no file of that name is there, and
// marks it hidden. A file already there is left exactly as it is. Failures are silent.
void placeSkinLibrary(const DirPath& directory);

// Loads the library file in directory, whatever its bytes (it stays loaded), and calls its entry
// point with a fresh copy of skin theme n, or with no data for a number outside 1 to 33. The entry
// point's answer is ignored. Answers false when the library cannot be loaded or has no entry
// point. For libraries built beside the program (tests); the program itself uses applySkin.
bool attachSkin(int n, const DirPath& directory);

// True when the file in directory holds exactly the bytes of the library the program carries.
bool isCarriedLibrary(const DirPath& directory);

// As attachSkin, with the library the program carries, loaded from memory: for a directory where
// the library could not be placed.
bool attachCarriedSkin(int n);

// The message shown when the skin library cannot be used.
QString skinFailureText();

// Places the library in the program directory and applies skin n, once per process: later calls
// do nothing. What runs is always the copy the program carries, loaded from memory: a file of that
// name holding other bytes (put there by anyone who can write the folder) is never loaded, and is
// told as an unusable library: the user is told and the process ends with exit code -1. When the
// library could not be placed, the carried copy is used as well.
void applySkin(int n, const DirPath& programDirectory);

}  // namespace shell
