#include "tessaro_window.h"

#include <QCoreApplication>

Tessaro::Tessaro(QWidget *parent)
    : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TessaroClass"));
    setWindowTitle(QCoreApplication::translate("TessaroClass", "Tessaro · AI Translator"));
    resize(960, 720);
}

Tessaro::~Tessaro() = default;
