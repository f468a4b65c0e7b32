/*
 * Sends each log line to the system log or to standard error, as one variable set by
 * StartMilterLog decides; it is read without a lock, so it has to be set before other threads log.
 */
#include "app/milter_log.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace {

MilterLogTarget logTarget = MilterLogTarget::StandardError;
std::mutex standardErrorLock;

int SyslogPriority(MilterLogLevel level)
{
    switch (level) {
    case MilterLogLevel::Info:
        return LOG_INFO;
    case MilterLogLevel::Warning:
        return LOG_WARNING;
    case MilterLogLevel::Error:
        return LOG_ERR;
    }
    return LOG_ERR;
}

} // namespace

void StartMilterLog(MilterLogTarget target)
{
    logTarget = target;
    if (target == MilterLogTarget::SystemLog)
        openlog("tobrin-milter", LOG_PID | LOG_NDELAY, LOG_MAIL);
}

void MilterLog(MilterLogLevel level, const std::string& line)
{
    if (logTarget == MilterLogTarget::SystemLog) {
        // The line goes in as an argument, so that a percent sign in it is not read as a format.
        syslog(SyslogPriority(level), "%s", line.c_str());
        return;
    }
    // Whole lines from many sessions' threads, never interleaved.
    std::lock_guard<std::mutex> hold(standardErrorLock);
    std::fprintf(stderr, "tobrin-milter: %s\n", line.c_str());
    std::fflush(stderr);
}
