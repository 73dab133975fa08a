#include "stream/snapshot.h"

#include <algorithm>
#include <limits>

namespace epochconv {

Proof Snapshot::make(const ZoneFiles &found, LocalTimeFunction ask)
{
	years_.clear();
	zone_.files = found;
	load_zone(zone_);
	return learn_zone(table_, zone_, ask);
}

void Snapshot::drop()
{
	table_.forget();
	years_.clear();
}

// The year's spans, taken from the table one after another from January
// 1 on; none where one is unknown, or where more are needed than an entry
// holds.  A year of a rule's tail is like every other of its kind: the
// first of a kind is taken from the table, and copied for the others.
const YearSpans *Snapshot::index_year(std::int64_t year) const
{
	if (year < YearIndex::first_year || year > YearIndex::last_year)
		return nullptr;
	YearSpans &entry = years_.slot(year);
	std::int64_t start = start_of_year(year);
	bool leap = is_leap_year(year);
	std::optional<std::size_t> kind = table_.alike_years_kind(year, start, leap);
	YearSpans *alike = kind ? &years_.alike(*kind) : nullptr;
	bool copied = alike && alike->year != 0;
	if (copied)
		entry = *alike;
	else
		fill_year(entry, start, leap);
	entry.start = start;
	entry.year = static_cast<std::int16_t>(year);
	if (alike && !copied)
		*alike = entry;
	return entry.spans != 0 ? &entry : nullptr;
}

void Snapshot::fill_year(YearSpans &entry, std::int64_t start, bool leap) const
{
	entry.start = start;
	entry.leap = leap;
	entry.seconds = (365 + leap) * static_cast<std::int32_t>(seconds_per_day);
	auto into = [&entry](std::int64_t t) {
		std::int64_t from = t - entry.start;
		return static_cast<std::int32_t>(std::clamp<std::int64_t>(from, -YearSpans::reach, entry.length() + YearSpans::reach));
	};
	entry.days_before = days_before_less_one[leap];
	std::uint8_t n = 0;
	for (std::int64_t t = start, end = start + entry.length(); t < end;) {
		std::optional<Span> glibc_only = table_.glibc_only_segment(t);
		std::optional<Span> within = glibc_only ? glibc_only : table_.find(t);
		bool fits = within && within->start <= t && within->end > t && (n == 0 || within->start == t) &&
			    within->shift() > -YearSpans::max_offset && within->shift() < YearSpans::max_offset;
		if (!fits || n == YearSpans::max_spans) {
			n = 0;
			break;
		}
		if (n == 0)
			entry.bound[0] = into(within->start);
		entry.offset[n] = glibc_only ? YearSpans::left_to_glibc : static_cast<std::int32_t>(within->shift());
		entry.bound[++n] = into(within->end);
		t = within->end;
	}
	entry.spans = n;
	if (n == 0) {
		entry.bound[0] = std::numeric_limits<std::int32_t>::max();
		entry.offset[0] = YearSpans::left_to_glibc;
	}
	for (std::size_t k = n + 1u; k <= YearSpans::max_spans; k++)
		entry.bound[k] = std::numeric_limits<std::int32_t>::max();
}

}  // namespace epochconv
