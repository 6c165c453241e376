// The verdict of a value against its pass and warn limits.
#pragma once

#include "assess/checks.h"

namespace basetrim::assess {

// pass when value <= pass_limit, warn when <= warn_limit, else fail (NaN fails).
inline check::verdict at_most(double value, double pass_limit, double warn_limit) {
    if (value <= pass_limit) return check::pass;
    if (value <= warn_limit) return check::warn;
    return check::fail;
}

// pass when value >= pass_limit, warn when >= warn_limit, else fail (NaN fails).
inline check::verdict at_least(double value, double pass_limit, double warn_limit) {
    if (value >= pass_limit) return check::pass;
    if (value >= warn_limit) return check::warn;
    return check::fail;
}

}  // namespace basetrim::assess
