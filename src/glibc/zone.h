// This file holds glibc's side of the zone: it reads TZ as glibc reads it,
// names the file glibc opens for it and the names glibc refuses to a
// set-user-ID program, asks localtime_r and mktime, makes glibc load the
// zone anew, and says what glibc remembers from one conversion to the
// next.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "ground/local_time.h"
#include "ground/system.h"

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
// The file glibc opens for a setting; empty for UTC.
Path zone_file(const ZoneSetting &zone);

// Whether glibc refuses a name to a set-user-ID program: a path outside the
// zone folder and /etc/localtime, or one that climbs with "../".
bool refused_to_set_user_id(std::string_view name);

// glibc's answer at a moment, as localtime_r gives it; none where the year
// would not fit an int.  Learning asks it through a pointer, for which a
// test may give a function that stands in for glibc's.
using LocalTimeFunction = std::optional<std::tm> (*)(std::int64_t t);
std::optional<std::tm> glibc_local_time(std::int64_t t);
UtcOffset offset_of(const std::tm &local);
LocalTime local_time_of(const std::tm &local);
// The civil fields of a broken-down time, its year counted from 0; and the
// broken-down time of civil fields, with DST left for the zone to decide,
// whose year must fit an int once 1900 is taken off.
Civil civil_of(const std::tm &fields);
std::tm tm_of(const Civil &civil);
// mktime's answer for the wanted fields, with tm_isdst -1; it starts its
// search from the offset its last call found: a new process's only on its
// first call.
std::optional<Moment> glibc_mktime(const Civil &wanted);

// Makes glibc load the zone anew, as a new process would: glibc reads TZ
// again only once its text has changed, and with TZ unset, /etc/localtime
// only once the file has, so TZ is set to another zone and back.  A zone
// that is no regular file is left as glibc first loaded it, as glibc
// would wait in opening a FIFO; false then, or where TZ is too long to
// copy.
bool reload_zone(const FileStatus &zone_file);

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

// What glibc remembers of the questions a stream asks it, since it last
// loaded the zone, so that each line's first is answered as a new
// process's first would be: glibc must load the zone anew before it where
// what it remembers would change that answer, and with it the rest of the
// line's.
class GlibcRecall {
public:
	void start_line() { line_unasked_ = true; }
	// Whether glibc must load the zone anew before it is asked t: only
	// before a line's first question.
	bool must_forget_before(std::int64_t t, const GlibcMemory &memory)
	{
		bool first = line_unasked_;
		line_unasked_ = false;
		return first && remembered_ && memory.changes_answer(t);
	}
	void asked(std::int64_t t, const GlibcMemory &memory) { remembered_ = remembered_ || memory.changed_by(t); }
	void forgot() { remembered_ = false; }

private:
	// All false at first, as a zone held in static memory is zeros: no
	// line has started.
	bool remembered_ = false;
	bool line_unasked_ = false;
};

}  // namespace epochconv
