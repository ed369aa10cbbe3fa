// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/text936.h"

#include "accounts/sign_in_limit.h"

#include <iconv.h>

#include <cerrno>

namespace shell {

namespace {

class Converter {
public:
    // iconv_open yields (iconv_t)-1 on failure; the destructor and run check for that value, and
    // run then returns empty.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `in`; an input sequence the converter refuses is replaced by `bad`.
    QByteArray run(const QByteArray& in, const QByteArray& bad)
    {
        QByteArray out;
        if (cd_ == reinterpret_cast<iconv_t>(-1) || in.isEmpty()) return out;
        // Resets the conversion state, so nothing from an earlier call on this reused converter
        // carries over.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            // Output made before an error is kept: iconv advances src and dst past what it
            // converted even when it stops.
            out.append(buffer, static_cast<qsizetype>(dst - buffer));
            if (rc == static_cast<size_t>(-1)) {
                // E2BIG only means the 1024-byte buffer filled; its contents are already appended,
                // so the loop resumes with an empty buffer.
                if (errno == E2BIG) continue;
                // EILSEQ or a truncated sequence at the end: skip one byte.
                out.append(bad);
                // For example "a\xFFb" read as GB18030 gives a, then the replacement, then b,
                // since the loop resumes after the bad byte.
                ++src;
                --srcLeft;
            }
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // Null input asks iconv to write any closing shift sequence into the buffer.
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<qsizetype>(dst - buffer));
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

QByteArray toCodePage936(const QString& text)
{
    // One descriptor per thread, opened on that thread's first call: an iconv_t carries conversion
    // state and must not be used by two threads at once.
    thread_local Converter toGb("GB18030", "UTF-8");
    return toGb.run(text.toUtf8(), QByteArray("?"));
}

QString fromCodePage936(const QByteArray& bytes)
{
    thread_local Converter fromGb("UTF-8", "GB18030");
    return QString::fromUtf8(fromGb.run(bytes, QByteArray("\xEF\xBF\xBD")));
}

int codePage936Length(const QString& text)
{
    // ASCII is one byte; the rest is counted by the sign-in limit's one counter.
    for (QChar c : text) {
        // Any UTF-16 unit at or above 0x80, surrogates included, sends the whole text to the
        // shared counter; pure ASCII such as "abc" is just its size, 3.
        if (c.unicode() >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            return accounts::codePage936Length(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
        }
    }
    return static_cast<int>(text.size());
}

}  // namespace shell
