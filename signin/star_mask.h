// SPDX-License-Identifier: GPL-3.0-or-later
// Password boxes of the sign-in windows show a star for every character typed.
#pragma once

class QLineEdit;

namespace signin {

// Turns the box into a password box masked with '*', whatever mask the style would draw.
void maskWithStars(QLineEdit* box);

}  // namespace signin
