// The report fixture of the Word block tests: a package with the parts and features Word writes.
#include "documents_docx_report.h"
#include "documents_docx_builder.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

namespace tessaro::test {

namespace {

// XML allows the declaration only at the very start of a document, so the part builders put this
// in front of the root element and never inside it.
const QByteArray kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The leading space lets this follow an element name directly, as in "<w:styles" + kNamespaces. A
// prefix used in any of the WordprocessingML parts must be declared here, or a namespace-aware
// parser rejects that part.
const QByteArray kNamespaces = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                               " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
                               " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
                               " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                               " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
                               " xmlns:v=\"urn:schemas-microsoft-com:vml\"";

// Only `text` is escaped. `properties` goes in as ready markup and must hold the children of
// w:rPr, such as "<w:b/>".
QByteArray run(const QString &text, const QByteArray &properties = QByteArray())
{
    // Turns "Costs fell & margins <grew>." into "Costs fell &amp; margins &lt;grew&gt;.", without
    // which the part would not be well-formed XML.
    const QByteArray escaped = text.toHtmlEscaped().toUtf8();
    // The run's properties have to come before its text. xml:space="preserve" keeps spaces at the
    // edges of a run, which the sentences split over several runs depend on: "This report " would
    // otherwise lose the space before "covers".
    return "<w:r>" + (properties.isEmpty() ? QByteArray() : "<w:rPr>" + properties + "</w:rPr>") +
           "<w:t xml:space=\"preserve\">" + escaped + "</w:t></w:r>";
}

// Both arguments are inserted as markup, so text has to come through run() first. With both empty
// the result is a bare "<w:p></w:p>", which reportBody() uses for its empty paragraph.
QByteArray paragraph(const QByteArray &properties, const QByteArray &content)
{
    return "<w:p>" + (properties.isEmpty() ? QByteArray() : "<w:pPr>" + properties + "</w:pPr>") + content + "</w:p>";
}

// Gives the style reference for paragraph()'s properties. The schema wants w:pStyle as the first
// child of w:pPr, so anything else, such as the list's w:numPr, is appended after it.
QByteArray styled(const char *style)
{
    return QByteArray("<w:pStyle w:val=\"") + style + "\"/>";
}

// Encodes the picture in memory. Its 8 by 6 pixels have the same 4:3 shape as the extent in
// inlineImage(), so it is scaled up without distortion.
QByteArray pngImage()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The drawing finds its picture through r:embed: rId11 has to be the id that writeReportDocx()
// gives to media/image1.png. The size is in EMU, 12700 to the point, so 762000 by 571500 is 60 by
// 45 points; it is stated twice, in wp:extent and in a:ext, and the two should change together.
QByteArray inlineImage()
{
    return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
           "<wp:extent cx=\"762000\" cy=\"571500\"/><wp:docPr id=\"1\" name=\"Picture 1\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"image1.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
           "<pic:blipFill><a:blip r:embed=\"rId11\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
           "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"762000\" cy=\"571500\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Builds word/document.xml. Sentences spread over several runs are spelled out here instead of
// being taken from `t`: the pieces must join up to paragraphs 0, 1 and 3 of reportDocxTexts(), so
// a change to one of those texts has to be made in both places. Paragraphs 2, 4 and 5 are read
// from `t`.
QByteArray reportBody(const ReportDocxTexts &t)
{
    // Level 0 of list 1. The number 1 leads to the w:num with that id in reportNumbering(), so the
    // list items carry no typed label of their own.
    const QByteArray numbered = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>";
    // A VML text box is content of a run, so this w:p ends up nested inside the paragraph that
    // holds the run. A reader that assumes paragraphs never nest would mix the boxed text into the
    // sentence around it.
    const QByteArray textBox = "<w:r><w:pict><v:shape style=\"width:120pt;height:40pt\"><v:textbox><w:txbxContent>" +
                               paragraph(QByteArray(), run(t.paragraphs.at(4))) +
                               "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
    // A table cell must contain at least one paragraph, hence the wrapping even for a single word.
    // Widths in dxa are twentieths of a point: 2000 is 100 points, and two such cells make up the
    // 4000 of the table.
    const auto cell = [](const QString &text) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + paragraph(QByteArray(), run(text)) +
               "</w:tc>";
    };
    QByteArray body;
    // The bookmark's start and end are paired by their id and add no text, so the paragraph's text
    // is still just the heading.
    body += paragraph(styled("Heading1"), "<w:bookmarkStart w:id=\"0\" w:name=\"top\"/>" + run(t.headings.at(0)) +
                                              "<w:bookmarkEnd w:id=\"0\"/>");
    // One paragraph in three runs of different formatting, the footnote's reference among them.
    body += paragraph(QByteArray(), run(QStringLiteral("This report "), "<w:b/>") +
                                        run(QStringLiteral("covers the year."), "<w:i/>") +
                                        "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr>"
                                        "<w:footnoteReference w:id=\"1\"/></w:r>");
    body += paragraph(styled("Heading2"), run(t.headings.at(1)));
    // Both items share one numId, so they count on in the same list: with the "%1." format they
    // are labelled "1." and "2.".
    body += paragraph(styled("ListParagraph") + numbered, run(t.listItems.at(0)));
    body += paragraph(styled("ListParagraph") + numbered, run(t.listItems.at(1)));
    // The linked run is a child of w:hyperlink and not of the paragraph itself. A reader that
    // looks only at direct child runs would get "Read the  online." and miss the middle. The id
    // rId10 leads to the external target in the document's relationships.
    body += paragraph(QByteArray(), run(QStringLiteral("Read the ")) + "<w:hyperlink r:id=\"rId10\" w:history=\"1\">" +
                                        run(QStringLiteral("full results"), "<w:rStyle w:val=\"Hyperlink\"/>") +
                                        "</w:hyperlink>" + run(QStringLiteral(" online.")));
    body += paragraph("<w:jc w:val=\"center\"/>", inlineImage() + run(t.paragraphs.at(2)));
    // The box sits between two runs of one sentence, which must still read "Before box after box."
    // with "Boxed text" as a paragraph of its own.
    body += paragraph(QByteArray(), run(QStringLiteral("Before box")) + textBox + run(QStringLiteral(" after box.")));
    // Has neither properties nor runs, to show how a reader treats a paragraph without text.
    body += paragraph(QByteArray(), QByteArray());
    // Two rows of two cells, taken from t.cells row by row: 0 and 1 form the first row, 2 and 3
    // the second.
    body += "<w:tbl><w:tblPr><w:tblW w:w=\"4000\" w:type=\"dxa\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
            "<w:gridCol w:w=\"2000\"/></w:tblGrid>"
            "<w:tr>" +
            cell(t.cells.at(0)) + cell(t.cells.at(1)) +
            "</w:tr>"
            "<w:tr>" +
            cell(t.cells.at(2)) + cell(t.cells.at(3)) + "</w:tr></w:tbl>";
    body += paragraph(QByteArray(), run(t.paragraphs.at(5)));
    // The section properties must be the last child of w:body. They tie in the header and footer
    // parts by relationship id, rId12 and rId13. Page sizes are in twentieths of a point: 11906 by
    // 16838 is A4, and a margin of 1440 is one inch.
    body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId12\"/>"
            "<w:footerReference w:type=\"default\" r:id=\"rId13\"/>"
            "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
            "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";
    // kNamespaces brings its own leading space, and the ">" after it closes the root's start tag.
    return kXmlDeclaration + "<w:document" + kNamespaces + "><w:body>" + body + "</w:body></w:document>";
}

// Normal is written out by hand because it alone carries w:default="1", which the `style` helper
// has no parameter for.
QByteArray reportStyles()
{
    // `id` is what w:pStyle and w:rStyle refer to, while `name` is the name Word knows the style
    // by: "Heading1" against "heading 1". A reader may recognise headings by either.
    const auto style = [](const char *id, const char *name, const char *type = "paragraph") {
        return QByteArray("<w:style w:type=\"") + type + "\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name +
               "\"/></w:style>";
    };
    return kXmlDeclaration + "<w:styles" + kNamespaces + ">" +
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>" +
           style("Heading1", "heading 1") + style("Heading2", "heading 2") + style("ListParagraph", "List Paragraph") +
           style("Hyperlink", "Hyperlink", "character") +
           style("FootnoteReference", "footnote reference", "character") + "</w:styles>";
}

// Numbering takes two steps: the w:num with id 1, used by the paragraphs, points to abstract
// definition 0, which holds the format. The schema wants the abstract definitions before the w:num
// elements.
QByteArray reportNumbering()
{
    return kXmlDeclaration + "<w:numbering" + kNamespaces +
           "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
           "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
           "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
}

// The notes with ids -1 and 0 are the separator lines Word stores beside the real notes, told
// apart by their w:type. The second also holds the text "-", which shows up in the result of a
// reader that fails to skip them. The real note has id 1, the one that reportBody() refers to.
QByteArray reportFootnotes(const ReportDocxTexts &t)
{
    // The note's text follows its reference mark after a space, so the stored run is " A note on
    // the method." while t.footnote has no leading space.
    return kXmlDeclaration + "<w:footnotes" + kNamespaces +
           "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
           "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r>"
           "<w:r><w:t>-</w:t></w:r></w:p></w:footnote>"
           "<w:footnote w:id=\"1\">" +
           paragraph(styled("FootnoteText"), "<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr>"
                                             "<w:footnoteRef/></w:r>" +
                                                 run(QLatin1Char(' ') + t.footnote)) +
           "</w:footnote></w:footnotes>";
}

// Header and footer parts differ only in their root element, so `element` is the qualified name,
// "w:hdr" or "w:ftr", used for both the start and the end tag.
QByteArray reportHeaderOrFooter(const char *element, const QString &text)
{
    return kXmlDeclaration + "<" + element + kNamespaces + ">" + paragraph(styled("Header"), run(text)) + "</" +
           element + ">";
}

} // namespace

// The expected texts are picked by position in reportBody(), so inserting or reordering entries
// changes the document too, and a list that is too short breaks its at() calls.
ReportDocxTexts reportDocxTexts()
{
    ReportDocxTexts t;
    t.headings = QStringList{QStringLiteral("Annual report"), QStringLiteral("Results")};
    // The second item holds the characters that XML reserves, to check that they survive escaping
    // and reading back.
    t.listItems = QStringList{QStringLiteral("Sales rose."), QStringLiteral("Costs fell & margins <grew>.")};
    t.paragraphs = QStringList{QStringLiteral("This report covers the year."),
                               QStringLiteral("Read the full results online."),
                               QStringLiteral("Figure one shows the trend."),
                               QStringLiteral("Before box after box."),
                               QStringLiteral("Boxed text"),
                               QStringLiteral("The end.")};
    t.cells =
        QStringList{QStringLiteral("Region"), QStringLiteral("Growth"), QStringLiteral("North"), QStringLiteral("12")};
    t.header = QStringLiteral("Company confidential");
    t.footer = QStringLiteral("Prepared by the finance team");
    t.footnote = QStringLiteral("A note on the method.");
    return t;
}

bool writeReportDocx(const QString &path, QString *error)
{
    const ReportDocxTexts t = reportDocxTexts();
    // Parts ending in .xml would count as plain application/xml by the Default entry, so each Word
    // part needs an Override with its own type. Part names start with a slash here, unlike the
    // member names in the archive.
    const QByteArray contentTypes =
        kXmlDeclaration +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/numbering.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
        "<Override PartName=\"/word/footnotes.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
        "<Override PartName=\"/word/footer1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
        "</Types>";
    // The entry point of the package: a reader finds the main part by this relationship's type.
    // Ids count only within their own relationships part, so rId1 here does not clash with rId1 of
    // the document.
    const QByteArray packageRelationships =
        kXmlDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" "
                          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                          "Target=\"word/document.xml\"/></Relationships>";
    const QByteArray relationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // `type` is only the last segment of the relationship type. An external target is marked as
    // such, or it would be taken for the path of a part inside the package.
    const auto relationship = [&relationshipType](const char *id, const char *type, const char *target,
                                                  bool external = false) {
        return QByteArray("<Relationship Id=\"") + id + "\" Type=\"" + relationshipType + type + "\" Target=\"" +
               target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
    };
    // Targets are relative to the folder of the document part, so "styles.xml" means
    // word/styles.xml. Ids rId10 to rId13 are named in reportBody() and must match it, while rId1
    // to rId3 are found by their type alone.
    const QByteArray documentRelationships =
        kXmlDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
        relationship("rId1", "styles", "styles.xml") + relationship("rId2", "numbering", "numbering.xml") +
        relationship("rId3", "footnotes", "footnotes.xml") +
        relationship("rId10", "hyperlink", "https://example.com/results", true) +
        relationship("rId11", "image", "media/image1.png") + relationship("rId12", "header", "header1.xml") +
        relationship("rId13", "footer", "footer1.xml") + "</Relationships>";
    // The member names must agree with the overrides and relationship targets above; a renamed
    // part has to be changed in all of these places.
    return writeZip(path,
                    {{QStringLiteral("[Content_Types].xml"), contentTypes},
                     {QStringLiteral("_rels/.rels"), packageRelationships},
                     {QStringLiteral("word/document.xml"), reportBody(t)},
                     {QStringLiteral("word/_rels/document.xml.rels"), documentRelationships},
                     {QStringLiteral("word/styles.xml"), reportStyles()},
                     {QStringLiteral("word/numbering.xml"), reportNumbering()},
                     {QStringLiteral("word/footnotes.xml"), reportFootnotes(t)},
                     {QStringLiteral("word/header1.xml"), reportHeaderOrFooter("w:hdr", t.header)},
                     {QStringLiteral("word/footer1.xml"), reportHeaderOrFooter("w:ftr", t.footer)},
                     {QStringLiteral("word/media/image1.png"), pngImage()}},
                    error);
}

} // namespace tessaro::test
