// The broken-down time of civil fields, as the tests and fuzzers hand it
// to mktime or compare it with localtime_r's.
#pragma once

#include <ctime>

#include "calendar.h"

// The fields of `civil`, with DST left for the zone to decide; the year
// must fit an int once 1900 is taken off.
inline std::tm tm_of(const epochconv::Civil &civil)
{
	std::tm tm{};
	tm.tm_year = static_cast<int>(civil.year - 1900);
	tm.tm_mon = civil.month - 1;
	tm.tm_mday = civil.day;
	tm.tm_hour = civil.hour;
	tm.tm_min = civil.minute;
	tm.tm_sec = civil.second;
	tm.tm_isdst = -1;
	return tm;
}
