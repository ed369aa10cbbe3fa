// SPDX-License-Identifier: GPL-3.0-or-later
// KeePass 2's unencrypted XML, as KeePass and KeePassXC export it and `keepassxc-cli import`
// reads it: KeePassFile / Meta / Root / Group (nested) / Entry / String {Key, Value}. An entry's
// History holds its earlier versions; the group Meta/RecycleBinUUID names holds deleted entries.
#include "formats/formats.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <map>

namespace formats {

namespace {

class XmlReading {
public:
    XmlReading(QIODevice& in, const Take& take) : xml_(&in) { r_.take = take; }

    Reading run()
    {
        if (!xml_.readNextStartElement() || xml_.name() != u"KeePassFile") {
            if (!xml_.hasError())
                r_.fail(int(xml_.lineNumber()), QCoreApplication::translate("formats", "not a KeePass XML file (no KeePassFile element)"));
            return finish();
        }
        while (r_.ok() && xml_.readNextStartElement()) {
            if (xml_.name() == u"Meta")
                meta();
            else if (xml_.name() == u"Root")
                root();
            else
                xml_.skipCurrentElement();
        }
        return finish();
    }

private:
    Reading finish()
    {
        if (xml_.hasError())
            r_.fail(int(xml_.lineNumber()), xml_.errorString());
        if (!r_.ok())
            r_.records.clear();
        return std::move(r_);
    }

    void meta()
    {
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"RecycleBinUUID")
                bin_ = xml_.readElementText();
            else if (xml_.name() == u"RecycleBinEnabled")
                binEnabled_ = xml_.readElementText().compare(u"False", Qt::CaseInsensitive) != 0;
            else
                xml_.skipCurrentElement();
        }
    }

    void root()
    {
        while (r_.ok() && xml_.readNextStartElement()) {
            if (xml_.name() == u"Group")
                group(false, 0);
            else
                xml_.skipCurrentElement();
        }
    }

    // Groups are read by recursion, one frame each: a file nested deeper than any real database
    // is refused before the stack runs out.
    static constexpr int kDeepestGroups = 1000;

    // `depth` 0 is the root group, whose name the path leaves out, as KeePassXC's CSV gives it.
    void group(bool inBin, int depth)
    {
        if (depth >= kDeepestGroups) {
            r_.fail(int(xml_.lineNumber()), QCoreApplication::translate("formats", "groups are nested more than %1 deep")
                                                .arg(kDeepestGroups));
            return;
        }
        const qsizetype pathLength = path_.size();
        while (r_.ok() && xml_.readNextStartElement()) {
            if (xml_.name() == u"UUID") {
                const QString uuid = xml_.readElementText();
                inBin = inBin || (binEnabled_ && !bin_.isEmpty() && uuid == bin_);
            } else if (xml_.name() == u"Name" && depth > 0) {
                path_.resize(pathLength);
                path_ += (pathLength > 0 ? QStringLiteral("/") : QString()) + xml_.readElementText();
            } else if (xml_.name() == u"Group")
                group(inBin, depth + 1);
            else if (xml_.name() == u"Entry")
                entry(inBin);
            else
                xml_.skipCurrentElement();
        }
        path_.resize(pathLength);
    }

    void entry(bool inBin)
    {
        std::map<QString, QString> strings;
        std::vector<std::pair<QString, QString>> others; // further fields, in file order
        while (r_.ok() && xml_.readNextStartElement()) {
            if (xml_.name() != u"String") {
                xml_.skipCurrentElement(); // History among them: earlier versions are not entries
                continue;
            }
            QString key, value;
            while (xml_.readNextStartElement()) {
                if (xml_.name() == u"Key") {
                    key = xml_.readElementText();
                } else if (xml_.name() == u"Value") {
                    if (xml_.attributes().value(QLatin1String("Protected")).compare(u"True", Qt::CaseInsensitive) == 0) {
                        r_.fail(int(xml_.lineNumber()),
                                QCoreApplication::translate("formats", "the value is protected (encrypted): this is a database's inner XML, not an export"));
                        return;
                    }
                    value = xml_.readElementText();
                } else {
                    xml_.skipCurrentElement();
                }
            }
            static const QStringList standard = {QStringLiteral("Title"), QStringLiteral("UserName"),
                                                 QStringLiteral("Password"), QStringLiteral("URL"),
                                                 QStringLiteral("Notes")};
            if (standard.contains(key))
                strings[key] = value;
            else
                others.emplace_back(key, value);
        }
        if (!r_.ok() || xml_.hasError())
            return;
        const QString title = strings[QStringLiteral("Title")];
        if (inBin) {
            r_.skip(inTheRecycleBin(), title);
            return;
        }
        std::vector<QString> parts{title, strings[QStringLiteral("URL")], strings[QStringLiteral("Notes")],
                                   fieldLine(QStringLiteral("Group"), path_)};
        for (const auto& [key, value] : others)
            parts.push_back(fieldLine(key, fieldLabel(key) == u"TOTP"
                                               ? keepassxcOtp(value, title, strings[QStringLiteral("UserName")])
                                               : value));
        r_.add({strings[QStringLiteral("UserName")], strings[QStringLiteral("Password")], joinNote(parts)},
               {title, strings[QStringLiteral("URL")]});
    }

    QXmlStreamReader xml_;
    Reading r_;
    QString bin_;
    bool binEnabled_ = true;
    QString path_; // the group path below the root, "a/b"
};

// XML 1.0 carries no control character but tab and the line breaks, not even as a reference.
bool xmlCarries(const QString& text)
{
    for (QChar c : text)
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0xFFFE
            || c.unicode() == 0xFFFF)
            return false;
    return true;
}

// A reader folds a bare carriage return into a line feed; written as a reference it comes back.
void writeText(QXmlStreamWriter& xml, const QString& text)
{
    qsizetype from = 0;
    for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', from)) {
        xml.writeCharacters(text.mid(from, cr - from));
        xml.writeEntityReference(QStringLiteral("#13"));
        from = cr + 1;
    }
    xml.writeCharacters(text.mid(from));
}

QString newUuid()
{
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64());
}

} // namespace

Reading readKeepassXml(QIODevice& in, const Take& take)
{
    // QXmlStreamReader reads the bytes itself: BOM, UTF-16 and the declared encoding.
    return XmlReading(in, take).run();
}

Reading readKeepassXml(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    return readKeepassXml(in, {});
}

QByteArray writeKeepassXml(const std::vector<Record>& records, const QString& group, QString* error)
{
    for (const Record& r : records)
        if (!xmlCarries(r.account) || !xmlCarries(r.password) || !xmlCarries(r.note)) {
            if (error)
                *error = QCoreApplication::translate("formats", "entry %1 holds a control character that XML cannot carry; export it as csv or json")
                             .arg(r.id);
            return {};
        }
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // tabs, as KeePass writes it
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    auto times = [&] {
        xml.writeStartElement(QStringLiteral("Times"));
        xml.writeTextElement(QStringLiteral("LastModificationTime"), now);
        xml.writeTextElement(QStringLiteral("CreationTime"), now);
        xml.writeTextElement(QStringLiteral("LastAccessTime"), now);
        xml.writeTextElement(QStringLiteral("ExpiryTime"), now);
        xml.writeTextElement(QStringLiteral("Expires"), QStringLiteral("False"));
        xml.writeTextElement(QStringLiteral("UsageCount"), QStringLiteral("0"));
        xml.writeTextElement(QStringLiteral("LocationChanged"), now);
        xml.writeEndElement();
    };
    auto string = [&](const QString& key, const QString& value, bool protect) {
        xml.writeStartElement(QStringLiteral("String"));
        xml.writeTextElement(QStringLiteral("Key"), key);
        xml.writeStartElement(QStringLiteral("Value"));
        if (protect)
            xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
        writeText(xml, value);
        xml.writeEndElement();
        xml.writeEndElement();
    };
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("vorbel"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), group);
    xml.writeTextElement(QStringLiteral("RecycleBinEnabled"), QStringLiteral("False"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), newUuid());
    xml.writeTextElement(QStringLiteral("Name"), group);
    times();
    for (const Record& r : records) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeTextElement(QStringLiteral("UUID"), newUuid());
        times();
        string(QStringLiteral("Title"), titleOf(r), false);
        string(QStringLiteral("UserName"), r.account, false);
        string(QStringLiteral("Password"), r.password, true);
        string(QStringLiteral("URL"), firstWebAddress(r.note), false);
        string(QStringLiteral("Notes"), r.note, false);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // Group
    xml.writeEndElement(); // Root
    xml.writeEndElement(); // KeePassFile
    xml.writeEndDocument();
    return out;
}

} // namespace formats
