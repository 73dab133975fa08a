// The time zone as glibc finds it: where it looks for the zone TZ names,
// what it refuses, when it falls back to UTC, and local time asked either
// of glibc itself or of a stream's cache of its answers.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "calendar.h"
#include "offsets.h"
#include "system.h"
#include "text.h"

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

// A name that glibc refuses to a set-user-ID program: a path outside the
// zone folder and /etc/localtime, or one that climbs with "../".
bool refused_to_set_user_id(std::string_view name);

// The zone as a stream keeps it: glibc's load of it, the cache of glibc's
// answers, and the file it came from, watched for a replacement.
class StreamZone {
public:
	constexpr StreamZone() = default;

	// Loads the zone as glibc does on its first conversion, and teaches
	// the cache what it may keep of glibc's answers, which it asks of
	// `ask`.  Returns glibc's answer at the Epoch.
	std::optional<std::tm> load(Oracle ask = glibc_local_time);
	// Answers from the zone file as it is now: if it was replaced or
	// written since, glibc loads it again and the cache learns it anew.
	void recheck();
	Offsets &cache() { return cache_; }

private:
	void learn(const FileId &before);

	Offsets cache_;
	Oracle ask_ = glibc_local_time;
	FileId learnt_{};  // the file as it was when glibc loaded it
};

// Whether glibc could not read TZ and so took it for UTC: no zone file
// that glibc reads, and no POSIX rule.  Only a zone whose answers have
// offset 0 without daylight saving time can be such, so callers ask only
// then.
bool zone_is_unknown();

// A moment of local time, as localtime_r gives it.
struct LocalTime {
	Civil civil;
	std::int32_t offset;  // seconds east of UTC
	bool dst;
};

// As much of a local time as a search for one needs: its fields as a
// count, read as UTC, and its second, 60 in a leap second.
struct LocalCount {
	std::int64_t wall;
	int second;
	std::int32_t offset;
	bool dst;
};

// A count of seconds that mktime found, and the zone's offset there.
struct Moment {
	std::int64_t count;
	std::int32_t offset;
	bool dst;
};

// Local time as a conversion asks for it: of glibc, once, in a single run;
// in a stream, of the cache wherever it proves glibc's answer, with the
// answers that a new process would get.
class Clock {
public:
	static Clock single_run() { return Clock(nullptr); }
	static Clock stream(Offsets &cache) { return Clock(&cache); }

	// localtime_r's answer, or none where the year would not fit an int.
	std::optional<LocalTime> local(std::int64_t t);
	std::optional<LocalCount> local_count(std::int64_t t);
	// The cached span that holds t, if there is one.
	std::optional<Span> span(std::int64_t t) { return cache_ != nullptr ? cache_->find(t) : std::nullopt; }
	// mktime's answer for `wanted`, whose tm_isdst is -1, in a new process.
	std::optional<Moment> moment(const std::tm &wanted);

private:
	explicit Clock(Offsets *cache) : cache_(cache) {}
	// glibc's own answer, through the cache's oracle in a stream.
	std::optional<std::tm> ask(std::int64_t t) const { return cache_ != nullptr ? cache_->ask(t) : glibc_local_time(t); }
	Offsets *cache_;
};

}  // namespace epochconv
