#pragma once

#include <QMainWindow>

// The program's only main window. It will own every long-lived object of the run (engine, stores,
// hotkeys, capture, OCR, popup) and host the Translate and History pages.
class Tessaro : public QMainWindow {
    Q_OBJECT
public:
    explicit Tessaro(QWidget *parent = nullptr);
    ~Tessaro() override;
};
