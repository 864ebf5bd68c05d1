// Runs a fuzz target's entry point over files and folders named on the command line, as libFuzzer
// would over its corpus, so that the normal test suite keeps every seed and every saved crash input
// passing. A missing folder counts as empty; a crash, a broken property or an input that does not
// finish within kInputLimit ends the run.
#include "fuzz_support.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Far beyond any input's run, sanitizers and a loaded machine included: an input that takes this
// long hangs, and a hang is a finding like a crash (libFuzzer's own -timeout).
constexpr std::chrono::seconds kInputLimit(120);

// Ends the process when an input is not through in time, naming it, instead of leaving the suite
// to its own, much later, time limit.
class InputWatchdog {
public:
    InputWatchdog()
        : m_thread([this] { watch(); })
    {
    }
    ~InputWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    void begin(const QByteArray &input)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input = input;
        ++m_generation;
        m_changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            const quint64 generation = m_generation;
            const bool moved = m_changed.wait_for(lock, kInputLimit, [&] { return m_done || m_generation != generation; });
            if (!moved && generation > 0) {
                std::fprintf(stderr, "%s did not finish within %lld s\n", m_input.constData(),
                             static_cast<long long>(kInputLimit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_input;
    quint64 m_generation = 0;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv)
{
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                inputs.append(it.next());
        } else if (QFileInfo(path).isFile()) {
            inputs.append(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    InputWatchdog watchdog;
    for (const QString &input : inputs) {
        QFile file(input);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
            return 1;
        }
        if (QFileInfo(input).fileName() == QLatin1String("README.md"))
            continue;
        const QByteArray bytes = file.readAll();
        std::printf("%s (%lld bytes)\n", qPrintable(input), static_cast<long long>(bytes.size()));
        std::fflush(stdout);
        watchdog.begin(QFile::encodeName(input));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(inputs.size()));
    return inputs.isEmpty() ? 1 : 0;
}
