// tessaro-document-probe FORMAT [--render-dpi DPI] < FILE
//
// Reads a Word ("docx") or PDF ("pdf") file from standard input the way the program does
// (readDocumentBytes: the package and its parts, or every page's text layer), in a process of its
// own, and with --render-dpi renders every page as the program does before recognising it. Some
// damaged files make Qt PDF loop for good; here that costs only this process, which the program
// kills when a step takes too long (document_probe.h). Writes "<index> <total> <stage>" on
// standard output before each page. Exit code 0: the read ended, whether or not it found text.
#include "translatable_document.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: tessaro-document-probe docx|pdf [--render-dpi DPI] < FILE\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() ||
        (arguments.first() != QLatin1String("docx") && arguments.first() != QLatin1String("pdf")))
        return usage();
    tessaro::PdfReadOptions options;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--render-dpi")) {
        bool ok = false;
        options.renderDpi = arguments.at(2).toInt(&ok);
        if (!ok)
            return usage();
        // The pages are rendered as for recognition; what they show does not matter here.
        options.ocrFallback = true;
        options.ocr = [](const QImage &, QString *) { return QString(); };
    } else if (arguments.size() != 1) {
        return usage();
    }
    options.progress = [](int index, int total, const QString &stage) {
        std::printf("%d %d %s\n", index, total, qPrintable(stage));
        std::fflush(stdout);
        return true;
    };

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read standard input\n");
        return 1;
    }
    const QByteArray bytes = input.readAll();
    QString error;
    if (!tessaro::readDocumentBytes(arguments.first(), bytes, options, &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return 0;
}
