// secstodate's reading of a count held against strptime's "%s", by the
// notation tests and the fuzzing target alike, in the process's zone.
#pragma once

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "secstodate/count_and_line.h"

namespace oracle {

// The count's value, computed here: its digits after a minus sign, past
// their leading zeros, as text against the largest magnitude that fits.
struct Value {
	bool digits;  // the count begins with a digit, after its minus sign
	bool minus;
	bool fits;    // within -2^63 to 2^63 - 1
	std::int64_t count;
	std::size_t end;  // where the digits end
};

inline Value value_of(const std::string &text)
{
	Value v{};
	v.minus = !text.empty() && text[0] == '-';
	std::size_t i = v.minus, first = i;
	while (i < text.size() && text[i] >= '0' && text[i] <= '9')
		i++;
	v.digits = i > first;
	v.end = i;
	std::string digits = text.substr(first, i - first);
	digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
	std::string limit = v.minus ? "9223372036854775808" : "9223372036854775807";
	v.fits = v.digits && (digits.size() < limit.size() || (digits.size() == limit.size() && digits <= limit));
	if (v.fits && !digits.empty()) {
		unsigned long long magnitude = std::stoull(digits);
		v.count = static_cast<std::int64_t>(v.minus ? 0 - magnitude : magnitude);
	}
	return v;
}

inline std::string said(const epochconv::Result<epochconv::CountRead, epochconv::CountError> &read)
{
	if (read)
		return std::to_string(read->count) + " to " + std::to_string(read->end);
	return read.error() == epochconv::CountError::Malformed ? "malformed" : "out of range";
}

// localtime_r's answer, as strptime fills its record with it.
inline bool local_time(std::int64_t count, std::tm &tm)
{
	auto t = static_cast<std::time_t>(count);
	return localtime_r(&t, &tm) != nullptr;
}

inline std::vector<long> fields_of(const std::tm &tm)
{
	return { tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday, tm.tm_yday,
		 tm.tm_isdst, tm.tm_gmtoff };
}

// How the count read differs from strptime's, wherever strptime's reading
// is defined (a count of digits whose value fits a time_t: the same local
// time, or a refusal alike), from the count's own value or its refusal
// elsewhere, or from its own full path; empty where all agree.
inline std::string differs_from_strptime(const std::string &text)
{
	using namespace epochconv;
	Result<CountRead, CountError> full = read_count(text, Reading::Full);
	std::string mine = said(full);
	if (std::string fast = said(read_count(text)); fast != mine)
		return "fast path " + fast + ", full path " + mine;
	Value want = value_of(text);
	std::string by_value = !want.digits ? "malformed"
			       : !want.fits ? "out of range"
					    : std::to_string(want.count) + " to " + std::to_string(want.end);
	if (mine != by_value)
		return "read " + mine + ", not " + by_value;
	if (want.minus || !want.fits)
		return "";
	std::tm by_strptime, by_count;
	std::memset(&by_strptime, 0, sizeof by_strptime);
	const char *end = strptime(text.c_str(), "%s", &by_strptime);
	bool read = end != nullptr;
	if (read && static_cast<std::size_t>(end - text.c_str()) != full->end)
		return "strptime's reading ends elsewhere";
	if (read != local_time(full->count, by_count))
		return read ? "strptime read it, localtime_r refused it" : "strptime refused it";
	if (read && fields_of(by_strptime) != fields_of(by_count))
		return "strptime's local time differs";
	return "";
}

}  // namespace oracle
