#include "stream/learn.h"

#include <algorithm>
#include <climits>

namespace epochconv {
namespace {

bool has_offset(const std::optional<std::tm> &local, UtcOffset offset)
{
	return local && offset_of(*local) == offset;
}

// glibc's answer at t is the span's: its offset, and its fields those of
// the count moved by the offset and the leap correction.
bool answers_as(const std::optional<std::tm> &local, std::int64_t t, const Span &span)
{
	return has_offset(local, span.offset) && civil_of(*local) == civil_from_seconds(t + span.shift());
}

// glibc keeps one offset from `from` on: its answer there is the tail's,
// which must be the one expected.
Proof learn_fixed(SpanTable &table, std::int64_t from, UtcOffset expected, LocalTimeFunction ask,
		   std::int32_t correction = 0)
{
	std::int64_t at = std::max<std::int64_t>(from, 0);
	std::optional<std::tm> local = ask(at);
	if (!local)
		return Proof::Proven;
	if (!answers_as(local, at, { from, int_years, expected, correction }))
		return Proof::Disproven;
	table.set_fixed_tail(from, expected, correction);
	return Proof::Proven;
}

// From the last transition on glibc follows the footer, or keeps the
// offset after it where there is none, with the leap correction of the
// last leap second before it.
Proof learn_footer(SpanTable &table, std::int64_t last, UtcOffset after_last, const Tzif &file,
		    const std::optional<PosixRule> &rule, LocalTimeFunction ask, std::int32_t correction = 0)
{
	if (file.footer().empty())
		return learn_fixed(table, last, after_last, ask, correction);
	if (!rule)
		return Proof::Proven;
	if (rule->shape == RuleShape::Fixed)
		return learn_fixed(table, last, { rule->standard_offset, false }, ask, correction);
	if (rule->shape == RuleShape::Yearly && last > -int_years && last < int_years)
		table.set_yearly_tail(last, year_day_of(last).year + 1, { rule->standard_offset, false },
				      { rule->daylight_offset, true }, correction);
	return Proof::Proven;
}

// The first second at which glibc answers `after`, between a second with
// the answer `before` and one with the new; none if some other answer
// lies between them.
std::optional<std::int64_t> change_between(std::int64_t from, std::int64_t to, UtcOffset before, UtcOffset after,
					   LocalTimeFunction ask)
{
	while (to - from > 1) {
		std::int64_t middle = from + (to - from) / 2;
		std::optional<std::tm> local = ask(middle);
		if (has_offset(local, after))
			to = middle;
		else if (has_offset(local, before))
			from = middle;
		else
			return std::nullopt;
	}
	return to;
}

struct Sample {
	std::int64_t at;
	UtcOffset offset;
};
using Samples = std::array<Sample, 13>;

// Why a year's samples prove nothing: glibc did not convert one, or its
// fields were not the offset's arithmetic, so nothing holds of the tail,
// or its offset was not the rule's, so glibc holds another zone.
enum class Unsampled { NoAnswer, NotArithmetic, OtherZone };

// glibc's answers at the start of each month of a UTC year and at its
// last second, into the caller's grid: a copy of one returned would be a
// call to memcpy.
Result<Done, Unsampled> sample_year(const SpanTable &table, std::int64_t year, LocalTimeFunction ask, Samples &grid)
{
	for (int month = 1; month <= 12; month++)
		grid[static_cast<std::size_t>(month - 1)].at = days_from_civil(year, month, 1) * seconds_per_day;
	grid[12].at = start_of_year(year + 1) - 1;
	for (Sample &sample : grid) {
		std::optional<std::tm> local = ask(sample.at);
		if (!local)
			return Failure{ Unsampled::NoAnswer };
		Civil mine = civil_from_seconds(sample.at + local->tm_gmtoff - table.tail_correction());
		LocalTime theirs = local_time_of(*local);
		if (mine != theirs.civil)
			return Failure{ Unsampled::NotArithmetic };
		if (!table.rule_offset(theirs.offset))
			return Failure{ Unsampled::OtherZone };
		sample.offset = theirs.offset;
	}
	return Done{};
}

// A UTC year's changes where the rule puts them, each held to glibc's
// answers on both of its sides, and the year's first and last seconds
// too: glibc puts the rule's two changes in each UTC year and no other,
// so that one or two inside the year are all there are.  For a year
// before 1970 glibc counts them from 1970's January 1, not the year's,
// so that none may fall inside it.  None where glibc answers otherwise,
// where no change falls inside a later year, or where the tail has leap
// seconds, which samples then tell.
std::optional<YearChanges> predicted_year(const SpanTable &table, const PosixRule &rule, std::int64_t year,
					  LocalTimeFunction ask)
{
	std::int64_t first = start_of_year(year), next = start_of_year(year + 1);
	std::int64_t counted_from = year < SpanTable::first_ruled_year ? start_of_year(SpanTable::first_ruled_year) : first;
	std::int64_t start = change_moment(rule.start, year, rule.standard_offset) - first + counted_from;
	std::int64_t end = change_moment(rule.end, year, rule.daylight_offset) - first + counted_from;
	if (table.tail_correction() != 0 || start == end)
		return std::nullopt;
	auto offset_at = [&](std::int64_t t) {
		bool dst = start < end ? t >= start && t < end : !(t >= end && t < start);
		return dst ? UtcOffset{ rule.daylight_offset, true } : UtcOffset{ rule.standard_offset, false };
	};
	auto agrees = [&](std::int64_t t) { return answers_as(ask(t), t, { t, t + 1, offset_at(t) }); };
	YearChanges changes{ 0, { 0, 0, 0 }, { offset_at(first), {}, {} } };
	for (std::int64_t at : { std::min(start, end), std::max(start, end) }) {
		if (at <= first || at >= next)
			continue;
		if (!agrees(at - 1) || !agrees(at))
			return std::nullopt;
		auto k = static_cast<std::size_t>(++changes.changes);
		changes.from[k] = at - first;
		changes.offset[k] = offset_at(at);
	}
	if ((changes.changes == 0 && counted_from == first) || !agrees(first) || !agrees(next - 1))
		return std::nullopt;
	return changes;
}

// A UTC year from glibc, a whole one after the last transition, with each
// change where the rule puts it, or else found between samples to the
// second, kept as seconds into the year.  With at most two changes in a
// year, one or two seen are all there are; none seen could hide a short
// one, so years of such a kind are left to glibc.
Proof learn_year(SpanTable &table, const PosixRule &rule, std::size_t kind, std::int64_t year, LocalTimeFunction ask)
{
	if (std::optional<YearChanges> predicted = predicted_year(table, rule, year, ask)) {
		table.set_year(kind, *predicted);
		return Proof::Proven;
	}
	Samples grid{};
	Result<Done, Unsampled> sampled = sample_year(table, year, ask, grid);
	if (!sampled) {
		if (sampled.error() == Unsampled::NotArithmetic)
			table.leave_tail_to_glibc();
		return sampled.error() == Unsampled::OtherZone ? Proof::Disproven : Proof::Proven;
	}
	std::int64_t start = start_of_year(year);
	YearChanges changes{ 0, { 0, 0, 0 }, { grid[0].offset, {}, {} } };
	for (std::size_t i = 1; i < grid.size(); i++) {
		const Sample &was = grid[i - 1], &is = grid[i];
		if (is.offset == was.offset)
			continue;
		if (changes.changes == 2)
			return Proof::Proven;
		std::optional<std::int64_t> at = change_between(was.at, is.at, was.offset, is.offset, ask);
		if (!at)
			return Proof::Proven;
		auto k = static_cast<std::size_t>(++changes.changes);
		changes.from[k] = *at - start;
		changes.offset[k] = is.offset;
	}
	if (changes.changes > 0)
		table.set_year(kind, changes);
	return Proof::Proven;
}

std::size_t kind_of_year(std::int64_t year)
{
	return SpanTable::year_kind(days_from_civil(year, 1, 1), is_leap_year(year));
}

// A year before 1969 from glibc, the last of its kind: one offset all
// year, which every year of the kind then has; a year that shows another,
// or that lies before the tail, leaves its kind to glibc.
Proof learn_early_year(SpanTable &table, std::size_t kind, std::int64_t tail_start, LocalTimeFunction ask)
{
	std::int64_t year = SpanTable::last_early_year;
	while (kind_of_year(year) != kind)
		year--;
	if (start_of_year(year) < tail_start)
		return Proof::Proven;
	Samples grid{};
	Result<Done, Unsampled> sampled = sample_year(table, year, ask, grid);
	if (!sampled)
		return sampled.error() == Unsampled::OtherZone ? Proof::Disproven : Proof::Proven;
	for (const Sample &sample : grid)
		if (sample.offset != grid[0].offset)
			return Proof::Proven;
	table.set_early_year(kind, grid[0].offset);
	return Proof::Proven;
}

// The segments of a zone file with leap seconds: its own, split at each
// leap second, local time behind by the correction so far, and the second
// of each leap, whose answer glibc makes 60, left to glibc.  The tail's
// correction is the last: where a leap second comes after the last
// transition, glibc is left to answer.
struct LeapSegments {
	std::size_t count = 0;
	std::array<std::int64_t, SpanTable::max_transitions> at{};
	std::array<SegmentKind, SpanTable::max_transitions> kind{};  // after each
};
Proof learn_leap_file(SpanTable &table, const Tzif &file, const std::optional<PosixRule> &rule, LocalTimeFunction ask)
{
	std::size_t n = file.transition_count(), leaps = file.leap_second_count();
	for (std::size_t j = 1; j < leaps; j++)
		if (file.leap_second(j).at <= file.leap_second(j - 1).at)
			return Proof::Nothing;
	if (n > 0 && file.leap_second(leaps - 1).at + 1 >= file.transition(n - 1))
		return Proof::Nothing;
	SegmentKind before{ file.type_before_transitions() }, now = before;
	// Static, as it is too large for the stack of a small program.
	static constinit LeapSegments split;
	split.count = 0;
	std::size_t i = 0, j = 0;
	std::int64_t leap_end = INT64_MAX;  // the end of the second of a leap
	while (i < n || j < leaps || leap_end != INT64_MAX) {
		std::int64_t next = std::min({ i < n ? file.transition(i) : INT64_MAX,
					       j < leaps ? file.leap_second(j).at : INT64_MAX, leap_end });
		if (leap_end == next) {
			now.glibc_only = false;
			leap_end = INT64_MAX;
		}
		if (i < n && file.transition(i) == next)
			now.offset = file.type_after(i++);
		if (j < leaps && file.leap_second(j).at == next) {
			std::int32_t correction = file.leap_second(j++).correction;
			if (correction > now.correction) {
				now.glibc_only = true;
				leap_end = next + 1;
			}
			now.correction = correction;
		}
		if (split.count == SpanTable::max_transitions)
			return Proof::Nothing;
		split.at[split.count] = next;
		split.kind[split.count++] = now;
	}
	table.set_segments(
		split.count, [](std::size_t k) { return split.at[k]; }, [](std::size_t k) { return split.kind[k]; }, before);
	std::int64_t last = split.at[split.count - 1];
	if (n == 0)
		return learn_fixed(table, last, now.offset, ask, now.correction);
	return learn_footer(table, last, now.offset, file, rule, ask, now.correction);
}

// The zone file that glibc read: its segments, and its tail.  Where
// glibc's own answers change as it is asked, it is left to them.
Proof learn_file(SpanTable &table, const LoadedZone &zone, LocalTimeFunction ask)
{
	const Tzif &file = *zone.tzif;
	if (zone.memory.kind != GlibcMemory::Kind::None)
		return Proof::Nothing;
	std::size_t n = file.transition_count();
	for (std::size_t i = 1; i < n; i++)
		if (file.transition(i) <= file.transition(i - 1))
			return Proof::Nothing;
	if (file.leap_second_count() != 0)
		return learn_leap_file(table, file, zone.rule, ask);
	if (n == 0)
		return learn_fixed(table, -int_years, file.type_before_transitions(), ask);
	if (n <= SpanTable::max_transitions)
		table.set_segments(file, file.type_before_transitions());
	return learn_footer(table, file.transition(n - 1), file.type_after(n - 1), file, zone.rule, ask);
}

// How far glibc moved a transition of posixrules, from `before` to `after`:
// glibc's answers change once within two days of it, and there.
std::optional<std::int64_t> move_of(std::int64_t at, UtcOffset before, UtcOffset after, LocalTimeFunction ask)
{
	constexpr std::int64_t reach = 2 * seconds_per_day;
	if (!has_offset(ask(at - reach), before) || !has_offset(ask(at + reach), after))
		return std::nullopt;
	std::optional<std::int64_t> change = change_between(at - reach, at + reach, before, after, ask);
	return change ? std::optional<std::int64_t>(*change - at) : std::nullopt;
}

// A rule without dates, which glibc takes from posixrules: its transitions,
// each of the rule's standard time or daylight saving time as the file's
// type is, and moved by an amount of its own for each type and whether
// daylight saving time came before, which glibc's answers show at the last
// transition of each such kind; the file's footer after them, from the
// last transition, moved as the others of its kind, before which glibc
// must answer as the segment before it and after which with an offset of
// the footer.  A moved transition that is not glibc's shows at the check
// of its segment; the last may show no change where the footer's offset
// there is the segment's, and is moved as the others of its kind, as
// glibc moves each by its kind alone.
Proof learn_default_dates(SpanTable &table, const LoadedZone &zone, LocalTimeFunction ask)
{
	if (!zone.defaults)
		return Proof::Nothing;
	const Tzif &file = *zone.defaults;
	std::size_t n = file.transition_count();
	if (n < 2 || n > SpanTable::max_transitions)
		return Proof::Nothing;
	UtcOffset standard{ zone.rule->standard_offset, false }, daylight{ zone.rule->daylight_offset, true };
	auto after = [&](std::size_t i) { return file.type_after(i).dst ? daylight : standard; };
	auto before = [&](std::size_t i) { return i > 0 ? after(i - 1) : standard; };
	std::array<std::optional<std::int64_t>, 2 * 256> moves;
	for (std::optional<std::int64_t> &move : moves)
		move = std::nullopt;
	auto move_at = [&](std::size_t i) -> std::optional<std::int64_t> & {
		return moves[before(i).dst * 256 + file.type_index_after(i)];
	};
	std::array<std::int64_t, SpanTable::max_transitions> moved;
	for (std::size_t i = n - 1; i-- > 0;) {
		moved[i] = file.transition(i);
		// A change of neither offset nor flag moves nothing glibc shows.
		if (before(i) == after(i))
			continue;
		std::optional<std::int64_t> &move = move_at(i);
		if (!move && !(move = move_of(file.transition(i), before(i), after(i), ask)))
			return Proof::Nothing;
		moved[i] += *move;
	}
	std::optional<std::int64_t> &last_move = move_at(n - 1);
	if (!last_move)
		return Proof::Nothing;
	moved[n - 1] = file.transition(n - 1) + *last_move;
	std::optional<std::tm> at_last = ask(moved[n - 1]);
	const std::optional<PosixRule> &footer = zone.defaults_rule;
	bool footer_offset = at_last && footer &&
			     (offset_of(*at_last) == UtcOffset{ footer->standard_offset, false } ||
			      (footer->shape != RuleShape::Fixed && offset_of(*at_last) == UtcOffset{ footer->daylight_offset, true }));
	if (!has_offset(ask(moved[n - 1] - 1), before(n - 1)) || !(footer_offset || (at_last && !footer)))
		return Proof::Nothing;
	for (std::size_t i = 1; i < n; i++)
		if (moved[i] <= moved[i - 1])
			return Proof::Nothing;
	table.set_segments(
		n, [&moved](std::size_t i) { return moved[i]; }, [&after](std::size_t i) { return SegmentKind{ after(i) }; },
		SegmentKind{ standard });
	return learn_footer(table, moved[n - 1], offset_of(*at_last), file, zone.defaults_rule, ask);
}

// A TZ rule that glibc read, which holds for all time.
Proof learn_rule(SpanTable &table, const LoadedZone &zone, LocalTimeFunction ask)
{
	const PosixRule &rule = *zone.rule;
	UtcOffset standard{ rule.standard_offset, false };
	if (rule.shape == RuleShape::Fixed)
		return learn_fixed(table, -int_years, standard, ask);
	if (rule.shape == RuleShape::DefaultDates)
		return learn_default_dates(table, zone, ask);
	if (rule.shape != RuleShape::Yearly)
		return Proof::Nothing;
	table.set_yearly_tail(-int_years, SpanTable::first_ruled_year, standard, { rule.daylight_offset, true });
	return Proof::Proven;
}

// glibc must give each segment's type at both ends of the part of it that
// the table answers, but where glibc alone answers.
Proof prove_segments(const SpanTable &table, LocalTimeFunction ask)
{
	for (std::size_t k = 0; k < table.segment_count(); k++) {
		Span segment = table.segment(k);
		if (table.left_to_glibc(k) || segment.end <= segment.start)
			continue;
		std::int64_t first = segment.start, last = segment.end - 1;
		if (!answers_as(ask(first), first, segment) || !answers_as(ask(last), last, segment))
			return Proof::Disproven;
	}
	return Proof::Proven;
}

// Each kind of year of a rule's tail, from the first whole year of its
// kind; and those before 1970 where the tail starts before them.
Proof learn_years(SpanTable &table, const PosixRule &rule, std::int64_t tail_start, LocalTimeFunction ask)
{
	for (std::size_t kind = 0; table.yearly_tail() && kind < SpanTable::year_kinds; kind++) {
		std::int64_t alike = table.first_full_year();
		while (kind_of_year(alike) != kind)
			alike++;
		if (learn_year(table, rule, kind, alike, ask) == Proof::Disproven)
			return Proof::Disproven;
	}
	for (std::size_t kind = 0; table.yearly_tail() && tail_start < start_of_year(SpanTable::last_early_year + 1) &&
				   kind < SpanTable::year_kinds;
	     kind++)
		if (learn_early_year(table, kind, tail_start, ask) == Proof::Disproven)
			return Proof::Disproven;
	// 1969 where the tail holds it all, from where the rule puts its
	// changes; else glibc answers it.
	if (table.yearly_tail() && tail_start <= start_of_year(SpanTable::year_before_epoch))
		if (std::optional<YearChanges> year = predicted_year(table, rule, SpanTable::year_before_epoch, ask))
			table.set_year_before_epoch(*year);
	return Proof::Proven;
}

// The facts the files say of the zone, as learnt from them.
Proof learn_facts(SpanTable &table, const LoadedZone &zone, LocalTimeFunction ask)
{
	if (zone.replaced)
		return Proof::Disproven;
	// A set-user-ID run makes glibc refuse some names, and only there is it
	// worth telling that run apart; so they are left to glibc, as asking
	// the kernel at every load would cost every stream.
	if (zone.refused_to_set_user_id)
		return Proof::Nothing;
	if (zone.tzif)
		return learn_file(table, zone, ask);
	if (!zone.files.file.file.exists && zone.rule)
		return learn_rule(table, zone, ask);
	return Proof::Nothing;
}

}  // namespace

Proof learn_zone(SpanTable &table, const LoadedZone &zone, LocalTimeFunction ask)
{
	table.forget();
	Proof learnt = learn_facts(table, zone, ask);
	if (learnt == Proof::Proven)
		learnt = prove_segments(table, ask);
	// The rule that the tail's years follow: the file's footer or TZ's own,
	// or, for a rule without dates, the footer of posixrules.
	const std::optional<PosixRule> &rule = zone.uses_defaults ? zone.defaults_rule : zone.rule;
	if (learnt == Proof::Proven && table.yearly_tail() && rule && rule->shape == RuleShape::Yearly)
		learnt = learn_years(table, *rule, table.tail_start(), ask);
	if (learnt != Proof::Proven)
		table.forget();
	return learnt;
}

}  // namespace epochconv
