#pragma once

#include <string>

// Where tobrin-milter's lines go: standard error in the foreground, else
// the system log (mail facility). Chosen once at start, before any thread.

enum class MilterLogTarget { StandardError, SystemLog };
enum class MilterLogLevel { Info, Warning, Error };

void StartMilterLog(MilterLogTarget target);
void MilterLog(MilterLogLevel level, const std::string& line);
