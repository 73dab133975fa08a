// mktime's answer as a new process gets it.
//
// mktime inverts localtime by search: it reads the wanted fields as UTC
// for a first guess and moves each guess by the difference between the
// wanted fields and those that localtime gives for it.  glibc starts that
// search from the offset its previous call found, so in a stream its
// answer in a skipped or repeated hour would depend on the line before;
// a new process starts from an offset of 0, as this search always does.
#pragma once

#include <ctime>
#include <optional>

#include "local_time.h"

namespace epochconv {

class StreamZone;

// The count for `wanted`, whose tm_isdst is -1, asking `zone` for local
// times; none where mktime would fail.
std::optional<Moment> fresh_mktime(const std::tm &wanted, StreamZone &zone);

}  // namespace epochconv
