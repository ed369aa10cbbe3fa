// SPDX-License-Identifier: GPL-3.0-or-later
// The order the administration window lists users in, for every front end.
#include "accounts/accounts.h"

#include <unicode/ucol.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace accounts {

namespace {

bool startsWithHan(const std::string& name)
{
    if (name.empty())
        return false;
    UChar32 first = 0;
    int32_t i = 0;
    U8_NEXT(name.data(), i, static_cast<int32_t>(name.size()), first);
    UErrorCode status = U_ZERO_ERROR;
    return first >= 0 && uscript_getScript(first, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

// Chinese collation with letter case ignored (ICU's secondary strength), as a Chinese desktop
// sorts names. Opened once; ICU's compare may be called from any thread on a shared collator.
class ChineseOrder {
public:
    ChineseOrder()
    {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open("zh_CN", &status);
        if (U_FAILURE(status)) {
            ucol_close(collator_);
            collator_ = nullptr;
            return;
        }
        ucol_setStrength(collator_, UCOL_SECONDARY);
        ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    }
    ~ChineseOrder() { ucol_close(collator_); }
    ChineseOrder(const ChineseOrder&) = delete;
    ChineseOrder& operator=(const ChineseOrder&) = delete;

    int compare(const std::string& a, const std::string& b) const
    {
        // Names in Latin letters first, then those in Han characters, as a Chinese Windows lists
        // them; Chinese collation alone would put Han first.
        const bool hanA = startsWithHan(a), hanB = startsWithHan(b);
        if (hanA != hanB)
            return hanA ? 1 : -1;
        if (!collator_)
            return 0;  // ties by code point below
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                    static_cast<int32_t>(b.size()), &status);
        return U_FAILURE(status) ? 0 : (r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0));
    }

private:
    UCollator* collator_ = nullptr;
};

}  // namespace

void orderUserNames(std::vector<std::string>& names)
{
    static const ChineseOrder order;
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = order.compare(a, b);
        // UTF-8 bytes compare in code point order.
        return c != 0 ? c < 0 : a < b;
    });
}

}  // namespace accounts
