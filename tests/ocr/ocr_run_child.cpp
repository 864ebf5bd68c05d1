// A whole OCR request in a process of its own, for tests that watch what the process leaves on
// disk: loads the PP-OCRv4 models from the models folder given, reads the image given with them and
// with the system engine, and prints both texts.
//   ocr_run_child MODELS_DIR IMAGE
#include "paddle_ocr_engine.h"
#include "tesseract_ocr_engine.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: ocr_run_child MODELS_DIR IMAGE\n");
        return 2;
    }
    const QImage image(args[2]);
    tessaro::PaddleOcrEngine paddle;
    paddle.setModelsDirectory(args[1]);
    if (!paddle.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(paddle.name()));
        return 1;
    }
    const tessaro::OcrResult read = paddle.recognizeSync(image);
    const tessaro::OcrResult system = tessaro::TesseractOcrEngine().recognizeSync(image);
    std::printf("%s\n%s\n", qPrintable(read.ok ? read.text : read.error),
                qPrintable(system.ok ? system.text : system.error));
    return read.ok && system.ok ? 0 : 1;
}
