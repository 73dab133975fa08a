// datetosecs's reading of an operand held against sscanf's "%d/%d/%d" or
// "%d:%d:%d", by the notation tests and the fuzzing target alike.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datetosecs/date_and_time.h"

namespace oracle {

// What "%d" reads, by the C standard: the subject sequence of strtol in
// base 10, which strtoll gives with its value for every input, where
// sscanf's value is undefined for a number that does not fit an int.
struct Expected {
	int count = 0;  // numbers read that fit an int
	long long values[3] = {};
	bool out_of_range = false;  // the number after them does not fit one
};

inline Expected by_strtoll(const std::string &text, char separator)
{
	Expected want;
	const char *p = text.c_str();
	for (int i = 0; i < 3; i++) {
		if (i > 0 && *p++ != separator)
			return want;
		char *end;
		errno = 0;
		long long value = std::strtoll(p, &end, 10);
		if (end == p)
			return want;
		if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
			want.out_of_range = true;
			return want;
		}
		want.values[want.count++] = value;
		p = end;
	}
	return want;
}

inline std::string said(const epochconv::NumbersRead &read)
{
	const epochconv::Numbers &n = read.numbers;
	return std::to_string(n[0]) + " " + std::to_string(n[1]) + " " + std::to_string(n[2]) + " to " +
	       std::to_string(read.end);
}

inline std::string said(const epochconv::Result<epochconv::NumbersRead, epochconv::NumberFault> &read)
{
	if (read)
		return said(*read);
	bool malformed = read.error().kind == epochconv::NumberFault::Kind::Malformed;
	return (malformed ? "malformed " : "out of range ") + std::to_string(read.error().which);
}

// How the reading of text differs from sscanf's, where sscanf's is
// defined, and from the refusal of the number's value where it is not,
// or from its own full path; empty where all agree.
inline std::string differs_from_sscanf(const std::string &text, char separator)
{
	using namespace epochconv;
	Result<NumbersRead, NumberFault> full = read_numbers(text, separator, Reading::Full);
	std::string mine = said(full);
	if (std::string fast = said(read_numbers(text, separator)); fast != mine)
		return "fast path " + fast + ", full path " + mine;
	if (std::optional<NumbersRead> plain = read_plain_numbers(text, separator); plain && said(*plain) != mine)
		return "plain form " + said(*plain) + ", full path " + mine;
	Expected want = by_strtoll(text, separator);
	if (want.out_of_range) {
		std::string refused = "out of range " + std::to_string(want.count);
		return mine == refused ? "" : "read " + mine + ", not " + refused;
	}
	// %n says where the reading of all three stopped.
	const char format[] = { '%', 'd', separator, '%', 'd', separator, '%', 'd', '%', 'n', '\0' };
	int got[3] = {}, end = 0;
	int count = std::sscanf(text.c_str(), format, &got[0], &got[1], &got[2], &end);
	count = count < 0 ? 0 : count;
	for (int i = 0; i < count; i++)
		if (count != want.count || got[i] != want.values[i])
			return "the oracle's model of %d is wrong";
	std::string by_sscanf = count == 3 ? said(NumbersRead{ { got[0], got[1], got[2] }, static_cast<std::size_t>(end) })
					   : "malformed " + std::to_string(count);
	return mine == by_sscanf ? "" : "read " + mine + ", sscanf " + by_sscanf;
}

}  // namespace oracle
