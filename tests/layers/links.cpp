// SPDX-License-Identifier: GPL-3.0-or-later
// Links one window floor whole against the floors below it alone; see CMakeLists.txt.
int main()
{
    return 0;
}
