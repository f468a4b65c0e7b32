#pragma once

#include "app/milter_options.h"

// tobrin-milter's callbacks for libmilter: each message is collected,
// converted at its end and changed only through the protocol's header and
// body replacement, and only when the whole converted message is ready.

// Registers the filter with libmilter; `options` are kept for the
// process's life and read by every session's thread. False (with a line
// logged) when libmilter refuses.
bool RegisterMilterFilter(const MilterOptions& options);
