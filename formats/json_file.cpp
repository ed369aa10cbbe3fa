// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/json_file.h"

#include "formats/text.h"

namespace formats {

QJsonDocument readJsonFile(const QByteArray& bytes, Reading& r)
{
    const Text t = decode(bytes);
    if (!t.error.isEmpty()) {
        r.fail(t.line, t.error);
        return {};
    }
    const QByteArray utf8 = t.text.toUtf8();
    QJsonParseError parsed;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        r.fail(int(utf8.left(parsed.offset).count('\n')) + 1, parsed.errorString());
        return {};
    }
    return doc;
}

} // namespace formats
