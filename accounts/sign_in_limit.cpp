// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts/sign_in_limit.h"

#include <cerrno>

#include <iconv.h>

namespace accounts {

namespace {

// One converter per thread: the windows count on every key press.
class ToGb18030 {
public:
    ToGb18030() : cd_(::iconv_open("GB18030", "UTF-8")) {}
    ~ToGb18030()
    {
        if (usable()) ::iconv_close(cd_);
    }
    ToGb18030(const ToGb18030&) = delete;
    ToGb18030& operator=(const ToGb18030&) = delete;

    bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    int length(std::string_view utf8)
    {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(utf8.data());
        size_t inLeft = utf8.size();
        int total = 0;
        char buffer[256];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
            total += static_cast<int>(sizeof buffer - outLeft);
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
                // EILSEQ, or a sequence cut short at the end: the byte counts as its stand-in.
                ++total;
                ++in;
                --inLeft;
            }
        }
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        ::iconv(cd_, nullptr, nullptr, &out, &outLeft);
        return total + static_cast<int>(sizeof buffer - outLeft);
    }

private:
    iconv_t cd_;
};

}  // namespace

int codePage936Length(std::string_view utf8)
{
    // ASCII is one byte each and needs no converter.
    size_t plain = 0;
    while (plain < utf8.size() && static_cast<unsigned char>(utf8[plain]) < 0x80) ++plain;
    if (plain == utf8.size()) return static_cast<int>(plain);
    thread_local ToGb18030 converter;
    if (!converter.usable()) return static_cast<int>(utf8.size());
    return static_cast<int>(plain) + converter.length(utf8.substr(plain));
}

}  // namespace accounts
