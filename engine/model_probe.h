#pragma once

#include <QString>

namespace tessaro {

// Some damaged model files make llama.cpp abort the whole process rather than fail (a block count
// of 0 or past the library's limit, two tokens with the same text). Before such a file is loaded in
// the program's own process, the probe program ("tessaro-model-probe", installed beside the
// executable) loads it in a short-lived process of its own and runs a short prompt through it.
// A file that passed is remembered in the settings by path, size and modification time, so that an
// unchanged model is not probed again.
class ModelProbe {
public:
    static constexpr int kDefaultTimeoutMs = 180000;

    // The probe program beside the running executable, with the default time limit.
    ModelProbe();

    void setProgram(const QString &program) { m_program = program; }
    QString program() const { return m_program; }
    void setTimeoutMs(int timeoutMs) { m_timeoutMs = timeoutMs; }

    // Whether `modelFile` may be loaded: true at once when the file is missing (the loader reports
    // that itself), when it passed before unchanged, or when the probe program is not installed (a
    // warning is logged); otherwise runs the probe on `fileToLoad` (the unscrambled copy of
    // `modelFile`, or the file itself) and, when it passes, remembers `modelFile`. False when the
    // probe crashed, failed or ran past the time limit, with its last error lines in `detail`.
    // Blocks the calling thread for the probe's run; any thread.
    bool check(const QString &modelFile, const QString &fileToLoad, QString *detail = nullptr) const;

    // Runs the probe on `fileToLoad` only, without the memory.
    bool run(const QString &fileToLoad, QString *detail = nullptr) const;

    // The memory of passed files, in the settings key "engine/checkedModel".
    static bool passedBefore(const QString &modelFile);
    static void rememberPassed(const QString &modelFile);
    static void forgetPassed();

private:
    QString m_program;
    int m_timeoutMs = kDefaultTimeoutMs;
};

} // namespace tessaro
