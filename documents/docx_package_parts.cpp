/*
 * Finds the parts of a Word package that hold text beside the main one, and sorts its paragraph
 * styles into headings and numbered ones. Both jobs scan the XML with regular expressions and read
 * attributes through attributeOf, without building a tree. For parts, relationship targets are
 * turned into member names first and the usual file names are tried afterwards, so a part with an
 * unusual name is found too.
 */
#include "docx_package_parts.h"

#include <QRegularExpression>

#include <algorithm>

namespace tessaro {

namespace {

// Needs white space before the name, so that "Type" cannot match the tail of a longer attribute
// name. The value comes back as written, with references undecoded, and is empty when the
// attribute is absent.
QString attributeOf(const QString &tag, const QString &name)
{
    const QRegularExpression pattern(
        QStringLiteral("\\s%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return QString();
    return match.capturedLength(1) > 0 ? match.captured(1) : match.captured(2);
}

// A relationship target of word/document.xml as a member name: relative to word/, or absolute.
QString memberOfTarget(QString target)
{
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList path;
    if (!target.startsWith(QLatin1Char('/')))
        path.append(QStringLiteral("word"));
    // Resolves dot segments by hand: "header1.xml" gives "word/header1.xml", "../notes/a.xml"
    // gives "notes/a.xml", and "/word/footer2.xml" gives "word/footer2.xml". A ".." at the package
    // root is ignored.
    for (const QString &piece : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            if (!path.isEmpty())
                path.removeLast();
        } else if (piece != QLatin1String(".")) {
            path.append(piece);
        }
    }
    return path.join(QLatin1Char('/'));
}

int kindOrder(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Header:
        return 0;
    case BlockKind::Footer:
        return 1;
    case BlockKind::Footnote:
        return 2;
    default:
        return 3;
    }
}

} // namespace

QList<DocxPartName> docxSecondaryParts(const QByteArray &documentRelationships, const QStringList &memberNames)
{
    const struct {
        const char *type; // the end of the relationship type
        BlockKind kind;
    } types[] = {{"/header", BlockKind::Header},
                 {"/footer", BlockKind::Footer},
                 {"/footnotes", BlockKind::Footnote},
                 {"/endnotes", BlockKind::Endnote}};

    QList<DocxPartName> parts;
    // Drops targets the package does not contain. The first kind given to a member stays, so a
    // relationship outranks the guess from a file name made further down.
    const auto add = [&parts, &memberNames](const QString &member, BlockKind kind) {
        if (!memberNames.contains(member))
            return;
        for (const DocxPartName &part : parts) {
            if (part.member == member)
                return;
        }
        parts.append({member, kind});
    };

    // White space must follow the element name, which keeps the enclosing Relationships element
    // from matching.
    static const QRegularExpression relationship(QStringLiteral("<(?:\\w+:)?Relationship\\s[^>]*>"));
    QRegularExpressionMatchIterator it = relationship.globalMatch(QString::fromUtf8(documentRelationships));
    while (it.hasNext()) {
        const QString tag = it.next().captured(0);
        if (attributeOf(tag, QStringLiteral("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            continue;
        const QString type = attributeOf(tag, QStringLiteral("Type"));
        for (const auto &known : types) {
            // Only the end of the type is compared because the namespace before it differs between
            // the transitional and strict forms of the format.
            if (type.endsWith(QLatin1String(known.type)))
                add(memberOfTarget(attributeOf(tag, QStringLiteral("Target"))), known.kind);
        }
    }

    static const QRegularExpression standard(QStringLiteral("^word/(header|footer)\\d*\\.xml$"));
    for (const QString &name : memberNames) {
        const QRegularExpressionMatch match = standard.match(name);
        if (match.hasMatch())
            add(name, match.captured(1) == QLatin1String("header") ? BlockKind::Header : BlockKind::Footer);
    }
    add(QStringLiteral("word/footnotes.xml"), BlockKind::Footnote);
    add(QStringLiteral("word/endnotes.xml"), BlockKind::Endnote);

    // Names compare as text, so "word/header10.xml" comes before "word/header2.xml". Members are
    // unique in the list, which makes the order the same for the same package, however its
    // relationships are arranged.
    std::stable_sort(parts.begin(), parts.end(), [](const DocxPartName &a, const DocxPartName &b) {
        return kindOrder(a.kind) != kindOrder(b.kind) ? kindOrder(a.kind) < kindOrder(b.kind) : a.member < b.member;
    });
    return parts;
}

DocxStyles readDocxStyles(const QByteArray &stylesXml)
{
    DocxStyles styles;
    static const QRegularExpression style(QStringLiteral("<w:style\\s([^>]*)>(.*?)</w:style>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression name(QStringLiteral("<w:name\\s[^>]*w:val\\s*=\\s*\"([^\"]*)\""));
    static const QRegularExpression headingName(QStringLiteral("^(?:heading\\s*\\d+|title)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator it = style.globalMatch(QString::fromUtf8(stylesXml));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The pattern has already consumed the white space before the first attribute; attributeOf
        // needs it back to find a w:styleId in first place.
        const QString tag = QLatin1Char(' ') + match.captured(1);
        const QString id = attributeOf(tag, QStringLiteral("w:styleId"));
        if (id.isEmpty())
            continue;
        const QString body = match.captured(2);
        // A style without a name yields an empty capture, which is no heading. A style may land in
        // both sets, so the caller's order of checks decides.
        if (headingName.match(name.match(body).captured(1)).hasMatch())
            styles.headings.insert(id);
        if (body.contains(QLatin1String("<w:numPr")))
            styles.numbered.insert(id);
    }
    return styles;
}

} // namespace tessaro
