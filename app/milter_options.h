#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What tobrin-milter's arguments asked for.

enum class DamageAction { Accept, TempFail };

constexpr uint64_t DefaultMaxMessageSize = 64ull * 1024 * 1024;

struct MilterOptions {
    std::string socket; // as libmilter takes it: unix:PATH, inet:PORT@HOST, inet6:...
    bool foreground = false;
    std::string user; // empty: keep the starting user
    uint64_t maxSize = DefaultMaxMessageSize;
    DamageAction onDamage = DamageAction::Accept;
    bool keepTnef = false;
    bool help = false;
    bool version = false;
};

// The options, or none with `error` saying which argument is wrong.
std::optional<MilterOptions> ParseMilterOptions(int argc, char** argv, std::string& error);

extern const char MilterUsage[];
