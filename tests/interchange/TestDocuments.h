/*
 * Builds a small Word document and a small OpenDocument text as byte arrays, so that an import can
 * be run on known input. Each builder assembles its XML from short lambdas and hands the parts to
 * one zip helper, which returns the archive's bytes. Both carry the same three questions in
 * different markup and share one expected list, so a change to the text or the marking in one has
 * to be made in the other and in that list.
 */
#pragma once

// Word and LibreOffice documents as the tests make them: a zip of the few XML parts a word processor
// writes, with a numbered list of questions, lettered variants, bold, underlined and marked right
// ones, a line break and a picture.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <zip.h>

#include <utility>

namespace testdocuments {

// The buffer writes straight into png through the pointer it is given, so the encoded image is in
// the array when it is returned.
inline QByteArray bluePng()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The archive is made under a path in a temporary directory, read back, and removed with the
// directory when dir goes out of scope. The result is empty when the finished file cannot be
// opened.
inline QByteArray zipped(const QList<std::pair<const char *, QByteArray>> &parts)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("document.zip")).toLocal8Bit();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto &[name, bytes] : parts) {
        // The last argument, 0, leaves the data with the caller: libzip keeps the pointer and
        // reads from it in zip_close, so parts must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
    }
    // The entries are written to disk by this call, so the file can be read only after it.
    zip_close(archive);
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testdocuments

// What both documents hold.
inline QStringList typedDocument()
{
    // Ag gets the point for its asterisk although Au is underlined in both documents, so an
    // explicit mark has to win over formatting. The title paragraph is no question and must not
    // show up here.
    return { QStringLiteral("Формула воды? | CO2=0 | H2O=1 | NaCl=0"),
        QStringLiteral("Символ золота? | Au=0 | Ag=1"), QStringLiteral("Сколько будет/2 + 2? | 3=0 | 4=1") };
}

inline QByteArray wordDocument()
{
    // Level 0 makes a question, level 1 a variant, and a negative level a paragraph outside the
    // list. The w:tab within w:tabs defines a tab stop, while the same element in a run is a tab
    // character, so it must not end up in the text.
    const auto paragraph = [](int level, const QByteArray &runs) {
        const QByteArray numbering = level < 0
            ? QByteArray()
            : "<w:pPr><w:numPr><w:ilvl w:val=\"" + QByteArray::number(level)
                + "\"/><w:numId w:val=\"1\"/></w:numPr><w:tabs><w:tab w:val=\"left\" "
                  "w:pos=\"709\"/></w:tabs></w:pPr>";
        return "<w:p>" + numbering + runs + "</w:p>";
    };
    // xml:space keeps the space at the end of "Формула "; without it the two runs of the first
    // question could join into one word.
    const auto run = [](const QByteArray &text, const QByteArray &properties = {}) {
        return "<w:r><w:rPr>" + properties + "</w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    };
    const QByteArray picture
        = "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
          "<a:blip r:embed=\"rIdPicture\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
          "</wp:inline></w:drawing></w:r>";
    // Bold appears in three forms: w:b without a value and with "true" is on, with "0" it is off,
    // so H2O and 4 are right and NaCl is not. NaCl is also split over two runs, and the picture
    // has an unnumbered paragraph between the question and its variants.
    const QByteArray body = paragraph(-1, run("Тест по химии")) + paragraph(0, run("Формула ") + run("воды?"))
        + paragraph(-1, picture) + paragraph(1, run("CO2")) + paragraph(1, run("H2O", "<w:b/>"))
        + paragraph(1, run("Na") + run("Cl", "<w:b w:val=\"0\"/>")) + paragraph(0, run("Символ золота?"))
        + paragraph(1, run("Au", "<w:u w:val=\"single\"/>")) + paragraph(1, run("*Ag"))
        + paragraph(0, run("Сколько будет") + "<w:r><w:br/></w:r>" + run("2 + 2?")) + paragraph(1, run("3"))
        + paragraph(1, run("4", "<w:b w:val=\"true\"/>"));
    const QByteArray document
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
          "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
          "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
          "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
        + body + "</w:body></w:document>";
    // Paragraphs name numId 1, which leads to abstractNum 7. The two ids differ, so the level
    // formats are found only by going through w:num.
    const QByteArray numbering
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:abstractNum w:abstractNumId=\"7\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
          "w:val=\"decimal\"/></w:lvl>"
          "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"russianLower\"/></w:lvl></w:abstractNum>"
          "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num></w:numbering>";
    // The target is relative to the word folder, so rIdPicture leads to word/media/image1.png, the
    // entry name used below.
    const QByteArray relations
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rIdPicture\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
          "Target=\"media/image1.png\"/></Relationships>";
    return testdocuments::zipped({ { "[Content_Types].xml", "<Types/>" }, { "word/document.xml", document },
        { "word/numbering.xml", numbering }, { "word/_rels/document.xml.rels", relations },
        { "word/media/image1.png", testdocuments::bluePng() } });
}

inline QByteArray openDocument()
{
    const auto item
        = [](const QByteArray &paragraph) { return "<text:list-item>" + paragraph + "</text:list-item>"; };
    const auto p = [](const QByteArray &content, const QByteArray &style = "Standard") {
        return "<text:p text:style-name=\"" + style + "\">" + content + "</text:p>";
    };
    // The variants form a list nested in the question's own item, where the Word document gives a
    // level number. Bold is not visible at the text itself: it has to be looked up through the
    // style name T1.
    const QByteArray variants1 = "<text:list>" + item(p("CO2"))
        + item(p("<text:span text:style-name=\"T1\">H2O</text:span>")) + item(p("NaCl")) + "</text:list>";
    // The underline of Au comes from the paragraph style P1, not from a span as the bold does.
    const QByteArray variants2 = "<text:list>" + item(p("Au", "P1")) + item(p("*Ag")) + "</text:list>";
    const QByteArray variants3 = "<text:list>" + item(p("3"))
        + item(p("<text:span text:style-name=\"T1\">4</text:span>")) + "</text:list>";
    const QByteArray picture
        = "<draw:frame draw:name=\"Image1\" text:anchor-type=\"as-char\">"
          "<draw:image xlink:href=\"Pictures/blue.png\" xlink:type=\"simple\"/></draw:frame>";
    // text:s stands for a space and text:line-break for a break. Both are elements, so reading the
    // character data alone would lose them.
    const QByteArray text = p("Тест по химии") + "<text:list text:style-name=\"L1\">" + "<text:list-item>"
        + p("Формула<text:s/>воды?") + p(picture) + variants1 + "</text:list-item>" + "<text:list-item>"
        + p("Символ золота?") + variants2 + "</text:list-item>" + "<text:list-item>"
        + p("Сколько будет<text:line-break/>2 + 2?") + variants3 + "</text:list-item>" + "</text:list>";
    // The names T1, P1 and L1 defined here must match those used in the text. The inner lists name
    // no style and so take L1 from the outer one, whose second level is lettered.
    const QByteArray content
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
          "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
          "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
          "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
          "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><office:automatic-styles>"
          "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
          "fo:font-weight=\"bold\"/></style:style>"
          "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:text-properties "
          "style:text-underline-style=\"solid\"/></style:style>"
          "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" "
          "style:num-format=\"1\"/>"
          "<text:list-level-style-number text:level=\"2\" style:num-format=\"а\"/></text:list-style>"
          "</office:automatic-styles><office:body><office:text>"
        + text + "</office:text></office:body></office:document-content>";
    return testdocuments::zipped({ { "mimetype", "application/vnd.oasis.opendocument.text" },
        { "content.xml", content }, { "Pictures/blue.png", testdocuments::bluePng() } });
}
