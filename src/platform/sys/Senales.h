#pragma once
// The polite stop: SIGTERM, SIGINT and SIGHUP end the run at its next step instead of killing it
// mid-write, and no core file keeps what the process held in memory.
#include <QObject>

class QSocketNotifier;

namespace sys {

// Catches SIGTERM, SIGINT and SIGHUP for the rest of the run. The handler only records the
// signal and wakes the event loop; the run stops itself at its next step.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // Installs the handlers (again): a library may have put its own in their place.
    static void take();

signals:
    // On the event loop, once per signal received.
    void received(int signal);

private:
    void readPipe();
    QSocketNotifier* notifier_ = nullptr;
};

// The first stop signal received, 0 while none came. Safe to read anywhere.
int stopSignal();
// "SIGTERM", "SIGINT", "SIGHUP", or the number.
QString signalName(int signal);

// Whether a process of this id runs (or ran and was not yet reaped).
bool processRunning(qint64 pid);

// No core file for this process: it holds passwords in memory.
void disableCoreDumps();

} // namespace sys
