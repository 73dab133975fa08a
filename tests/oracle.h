// glibc as the oracle of the library's tests: its zone, set in this
// process, and its answers.
#pragma once

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "zonefiles/posix_rule.h"
#include "stream/spans.h"
#include "stream/stream_zone.h"
#include "glibc/zone.h"

#include "crafted.h"

namespace epochconv {
// Civil fields and offsets as a failed assertion shows them.
inline void PrintTo(const Civil &c, std::ostream *os)
{
	*os << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute << ':' << c.second;
}
inline void PrintTo(const UtcOffset &o, std::ostream *os)
{
	*os << o.seconds << (o.dst ? " s, DST" : " s");
}
}  // namespace epochconv

// Makes glibc load a UTC zone file of the process's own: glibc keeps some
// of what it fitted a rule without dates to until another zone file is
// read, so that a zone loaded after it is as a new process loads it.
void load_other_zone_file();
// Makes TZ the zone of this process, as a new process would load it.
void use_zone(const char *tz);

// localtime_r's offset and DST flag at t; false where it cannot convert.
struct GlibcAnswer {
	bool converts;
	long offset;
	bool dst;
	bool operator==(const GlibcAnswer &) const = default;
};
GlibcAnswer glibc_at(std::int64_t t);

// The moments at which glibc's answer changes, between from and to, found
// by stepping a day at a time and bisecting.
std::vector<std::int64_t> glibc_changes(std::int64_t from, std::int64_t to);

// Both changes of a rule with daylight saving time in each year from
// `from` to `to`.
std::vector<std::int64_t> rule_changes(const epochconv::PosixRule &rule, std::int64_t from, std::int64_t to);

// What the zone answers at these moments is what `oracle` (glibc, unless
// a test stands in for it) answers, fields and all; and where its table
// then knows a span, the oracle gives its offset at both ends.  Counts the
// moments the table answered.
void expect_answers_of(epochconv::StreamZone &zone, const std::vector<std::int64_t> &moments, std::size_t &answered,
		       epochconv::LocalTimeFunction oracle = epochconv::glibc_local_time);

// Every zone file of the installed tzdata, by name, each file once.
std::vector<std::string> installed_zones();
