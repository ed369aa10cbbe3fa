// SPDX-License-Identifier: GPL-3.0-or-later
// A disk that fills up: a tmpfs of 256 KiB mounted over a folder, for tests of writes that run out
// of room. Mounting needs root; elsewhere mounted() is false and the test skips.
#pragma once

#include <QString>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(const QString& folder);
    ~SmallDisk();  // unmounts lazily, so that files still open do not keep it
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

private:
    QString folder_;
    bool mounted_ = false;
};

}  // namespace testsupport
