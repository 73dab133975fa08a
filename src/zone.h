// The time zone as glibc finds it and answers it, behind one door: what TZ
// says, the file glibc reads for it, the names it refuses to a set-user-ID
// program, when it reads UTC instead, how it is made to load the zone
// anew, what it remembers from one conversion to the next, and its own
// answers, localtime_r's and mktime's.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "local_time.h"
#include "posix_rule.h"
#include "system.h"
#include "tzif.h"

namespace epochconv {

// What TZ says, as glibc reads it.
struct ZoneSetting {
	enum class Kind {
		SystemDefault,  // TZ unset: /etc/localtime
		Utc,            // TZ empty, or a lone colon
		Named,          // a zone file's name or path, or a POSIX rule
	};
	Kind kind;
	std::string_view name;  // Named: TZ less a leading colon
	std::string_view tz;    // TZ itself
};
ZoneSetting zone_setting();

// The file glibc opens for a zone name: the name itself if it is a path,
// else the name under TZDIR or /usr/share/zoneinfo.
Path zone_file(std::string_view name);
// The file glibc opens for TZ as it is now; empty for UTC.
Path zone_path();

// A name that glibc refuses to a set-user-ID program: a path outside the
// zone folder and /etc/localtime, or one that climbs with "../".
bool refused_to_set_user_id(std::string_view name);

// The zone file that TZ names, read into the programs' one buffer for it,
// which the next read overwrites.
FileRead read_zone_file();

// Whether glibc could not read TZ and so took it for UTC: no zone file
// that glibc reads, and no POSIX rule.  Only a zone whose answers have
// offset 0 without daylight saving time can be such, so callers ask only
// then: of the file as already read, or as it is now.
bool zone_is_unknown(const ZoneSetting &zone, const FileRead &file);
bool zone_is_unknown();

// glibc's answer at a moment, as localtime_r gives it; none where the year
// would not fit an int.  A test may stand in for it.
using Oracle = std::optional<std::tm> (*)(std::int64_t t);
std::optional<std::tm> glibc_local_time(std::int64_t t);
UtcOffset offset_of(const std::tm &local);
LocalTime local_time_of(const std::tm &local);
// The civil fields of a broken-down time, its year counted from 0.
Civil civil_of(const std::tm &fields);
// mktime's answer, which starts its search from the offset its last call
// found: a new process's only on its first call.
std::optional<Moment> glibc_mktime(const std::tm &wanted);

// Makes glibc load the zone anew, as a new process would: glibc reads TZ
// again only once its text has changed, and with TZ unset, /etc/localtime
// only once the file has, so TZ is set to another zone and back.  A zone
// that is no regular file is left as glibc first loaded it, as glibc
// would wait in opening a FIFO; false then, or where TZ is too long to
// copy.
bool reload_zone();

// What glibc remembers of the questions it was asked, so that a later one
// is answered otherwise than a new process would: nothing, for nearly
// every zone.
struct GlibcMemory {
	enum class Kind {
		None,
		// A file whose footer has daylight saving time without its dates
		// makes glibc load its default rules over the file once a moment
		// at or past the last transition is asked.
		DefaultRules,
		// A rule that glibc reads only in part keeps the changes of UTC
		// year 0 at 0 until it computes those of another year.
		YearZero,
	} kind;
	std::int64_t last_transition;  // DefaultRules

	// Whether asking t changes glibc from a new process's.
	bool changed_by(std::int64_t t) const
	{
		return kind == Kind::DefaultRules ? t >= last_transition : kind == Kind::YearZero && !in_year_zero(t);
	}
	// Whether glibc so changed answers t otherwise than a new process.
	bool changes_answer(std::int64_t t) const
	{
		return kind == Kind::DefaultRules || (kind == Kind::YearZero && in_year_zero(t));
	}
	static bool in_year_zero(std::int64_t t) { return t >= start_of_year(0) && t < start_of_year(1); }
};
GlibcMemory memory_of_file(const Tzif &file);
GlibcMemory memory_of_rule(const Result<PosixRule, NotARule> &rule);

}  // namespace epochconv
