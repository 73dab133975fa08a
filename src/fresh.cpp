#include "fresh.h"

#include <algorithm>
#include <numeric>

#include "calendar.h"
#include "stream_zone.h"

namespace epochconv {
namespace {

constexpr int max_probes = 6;

// The wanted fields as one count, the month brought into its year and
// every other field left to carry.  The search counts 60 seconds to every
// minute, so seconds outside 0 to 59 are held inside for it and added
// back at the end.
struct Wanted {
	std::int64_t wall;  // with the seconds held
	int held_second;
	int second;
};

Wanted read_wanted(const std::tm &tm)
{
	bool in_range = tm.tm_mon >= 0 && tm.tm_mon < 12;
	std::int64_t year = tm.tm_year + 1900LL + (in_range ? 0 : floor_div(tm.tm_mon, 12));
	int month = (in_range ? tm.tm_mon : static_cast<int>(floor_mod(tm.tm_mon, 12))) + 1;
	int held = std::clamp(tm.tm_sec, 0, 59);
	std::int64_t days = days_from_civil(year, month, 1) + tm.tm_mday - 1;
	return { ((days * 24 + tm.tm_hour) * 60 + tm.tm_min) * 60 + held, held, tm.tm_sec };
}

struct Probe {
	std::int64_t at;
	LocalCount local;
};

// Local time at t or, where its year would not fit an int, at the moment
// nearest to t on the way to the Epoch whose year does.
std::optional<Probe> probe(StreamZone &zone, std::int64_t t)
{
	if (std::optional<LocalCount> local = zone.local_count(t))
		return Probe{ t, *local };
	std::int64_t beyond = t, within = 0;
	std::optional<Probe> nearest;
	for (;;) {
		std::int64_t middle = std::midpoint(beyond, within);
		if (middle == beyond || middle == within)
			return nearest;
		if (std::optional<LocalCount> local = zone.local_count(middle)) {
			within = middle;
			nearest = Probe{ middle, *local };
		} else {
			beyond = middle;
		}
	}
}

}  // namespace

std::optional<Moment> fresh_mktime(const std::tm &wanted_fields, StreamZone &zone)
{
	Wanted wanted = read_wanted(wanted_fields);
	// The first guess reads the fields as UTC: an offset of 0.
	std::int64_t guess = wanted.wall;
	// Most often the guess and the moment that its offset gives lie in one
	// span: the second probe then agrees with the first.
	if (std::optional<Span> span = zone.span(guess)) {
		std::int64_t count = guess - span->offset.seconds;
		if (count >= span->start && count < span->end && wanted.second == wanted.held_second)
			return Moment{ count, span->offset };
	}
	// A search that comes back to the guess before last, not the last,
	// is going back and forth across a skipped hour.
	std::int64_t last = guess, before_last = guess;
	bool last_dst = false;
	std::optional<Probe> found;
	for (int probes = 1;; probes++) {
		found = probe(zone, guess);
		if (!found)
			return std::nullopt;
		std::int64_t miss = wanted.wall - found->local.wall;
		if (miss == 0)
			break;
		// A new process then takes this side of the hour, unless only the
		// side before is daylight saving time.
		bool across_a_gap = found->at == before_last && found->at != last;
		if (across_a_gap && last_dst <= found->local.offset.dst)
			break;
		if (probes == max_probes)
			return std::nullopt;
		before_last = last;
		last = found->at;
		last_dst = found->local.offset.dst;
		guess = found->at + miss;
	}
	Moment moment{ found->at, found->local.offset };
	if (wanted.second == found->local.second)
		return moment;
	// Where the search settled on a leap second's 60 instead of a wanted
	// 0, the moment is one second on.
	bool leap_second = wanted.held_second == 0 && found->local.second == 60;
	moment.count += wanted.second - wanted.held_second + leap_second;
	std::optional<LocalCount> local = zone.local_count(moment.count);
	if (!local)
		return std::nullopt;
	return Moment{ moment.count, local->offset };
}

}  // namespace epochconv
