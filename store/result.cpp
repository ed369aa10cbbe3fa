// SPDX-License-Identifier: GPL-3.0-or-later
// Result storage: every row read at query time into one text buffer with fixed-size cells.
#include "store/internal.h"

namespace store {

using detail::ColumnKind;
using detail::ResultData;

namespace {

// True only while the data exists and its alive flag is still set. drop() clears the flag of the
// kept copy, and every accessor below checks this first, so a handle cut off that way reads as a
// failure with no rows.
bool live(const std::shared_ptr<ResultData>& data, const std::shared_ptr<const bool>& alive)
{
    return data && alive && *alive;
}

}  // namespace

namespace detail {

// The flag is cleared before the rows are freed, so a handle read afterwards fails rather than
// indexing emptied storage. Swapping with empty containers releases their capacity, which clear()
// would keep, and the text goes through wipeText before its buffer is dropped.
void drop(Kept& k)
{
    *k.alive = false;
    // Frees the rows even while a caller still holds the handle.
    std::vector<ResultData::Cell>().swap(k.data->cells);
    wipeText(k.data->text);
    WipedText().swap(k.data->text);
    k.data->rows = 0;
}

}  // namespace detail

Result::Result() = default;

bool Result::atEnd() const
{
    return !live(data_, alive_) || row_ >= data_->rows;
}

void Result::moveNext()
{
    if (!atEnd())
        ++row_;
}

// Columns count from 1. A column out of range gives an empty text value, and a read past the last
// row gives the column's empty value of its kind. Cells lie row by row: with 3 columns, row 2 and
// column 2 sit at cell 2*3+1 = 7.
Value Result::read(int column) const
{
    if (!live(data_, alive_) || column < 1 || static_cast<std::size_t>(column) > data_->names.size())
        return detail::textValue({});
    const std::size_t i = static_cast<std::size_t>(column) - 1;
    if (row_ >= data_->rows)
        return detail::emptyValueOf(data_->kinds[i]);
    return data_->value(row_ * data_->names.size() + i);
}

// Names compare byte for byte, and the first match wins when two columns share a name. An unknown
// name reads as empty text, like an out-of-range number.
Value Result::read(const std::string& column) const
{
    if (!live(data_, alive_))
        return detail::textValue({});
    const auto& names = data_->names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == column)
            return read(static_cast<int>(i) + 1);
    return detail::textValue({});
}

bool Result::isFailure() const
{
    return !live(data_, alive_);
}

std::size_t Result::rowCount() const
{
    return live(data_, alive_) ? data_->rows : 0;
}

std::size_t Result::textBytes() const
{
    return live(data_, alive_) ? data_->text.size() : 0;
}

// Nothing is copied. The text is a view into the shared buffer, so it stays valid only while that
// buffer does, and drop() ends it. Int cells fill `number`; all other kinds take offset and length
// into the buffer.
Result::CellView Result::view(int column) const
{
    CellView v;
    if (!live(data_, alive_) || column < 1 || static_cast<std::size_t>(column) > data_->names.size())
        return v;
    const std::size_t i = static_cast<std::size_t>(column) - 1;
    if (row_ >= data_->rows) {
        const Value empty = detail::emptyValueOf(data_->kinds[i]);
        v.kind = empty.kind;
        return v;
    }
    const ResultData::Cell& c = data_->cells[row_ * data_->names.size() + i];
    v.kind = c.kind;
    if (c.kind == Kind::Int)
        v.number = c.number;
    else
        v.text = std::string_view(data_->text).substr(c.offset, c.length);
    return v;
}

}  // namespace store
