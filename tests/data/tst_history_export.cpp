#include "test_environment.h"
class T : public QObject {
    Q_OBJECT
};
TESSARO_TEST_GUILESS_MAIN(T)
#include "tst_history_export.moc"
