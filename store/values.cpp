// SPDX-License-Identifier: GPL-3.0-or-later
// Values as read, their kinds, and the fatal data-type error.
#include "store/internal.h"

#include "store/ascii.h"

#include <cstdlib>
#include <utility>

namespace store {

namespace {

FatalHandler& fatalHandler()
{
    // A function-local static is made on first use, so a handler can be set no matter in which
    // order files are initialised.
    static FatalHandler handler;
    return handler;
}

bool contains(const std::string& upper, const char* part)
{
    return upper.find(part) != std::string::npos;
}

void dataTypeError()
{
    // When a handler is set, it is called and then returns to the reader, which gives an empty
    // text. When none is set, the process aborts.
    if (auto& handler = fatalHandler())
        handler();
    else
        std::abort();
}

}  // namespace

namespace detail {

ColumnKind kindOfDeclared(const char* decl)
{
    if (!decl)
        return ColumnKind::Undeclared;
    const std::string upper = foldAscii(decl);
    // INT is tested first, so a declared type holding both, such as "CHARINT", counts as Int.
    // "VARCHAR(20)" is Text, "BLOB" or "REAL" is Other, and a null declaration is Undeclared.
    if (contains(upper, "INT"))
        return ColumnKind::Int;
    if (contains(upper, "CHAR") || contains(upper, "CLOB") || contains(upper, "TEXT") || contains(upper, "NOTE"))
        return ColumnKind::Text;
    return ColumnKind::Other;
}

Value textValue(std::string s)
{
    Value v;
    v.kind = Kind::Text;
    v.text = std::move(s);
    return v;
}

Value intValue(std::int32_t n)
{
    Value v;
    v.kind = Kind::Int;
    v.number = n;
    return v;
}

Value emptyValueOf(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Int:
        return intValue(0);
    case ColumnKind::Other: {
        Value v;
        v.kind = Kind::Other;
        return v;
    }
    // Text and Undeclared columns both start as empty text.
    default:
        return textValue({});
    }
}

}  // namespace detail

std::string readAsText(const Value& v)
{
    // An Int reads as its decimal digits, so 42 gives "42". Any other kind gives its text as
    // stored.
    return v.kind == Kind::Int ? std::to_string(v.number) : v.text;
}

std::string readAsText(Value&& v)
{
    return v.kind == Kind::Int ? std::to_string(v.number) : std::move(v.text);
}

std::string readRequiringText(const Value& v)
{
    if (v.kind == Kind::Text)
        return v.text;
    dataTypeError();
    return {};
}

std::string readRequiringText(Value&& v)
{
    if (v.kind == Kind::Text)
        return std::move(v.text);
    dataTypeError();
    return {};
}

void setFatalDataTypeHandler(FatalHandler handler)
{
    fatalHandler() = std::move(handler);
}

}  // namespace store
