// This file reads a TZif zone file (RFC 8536) from its bytes as glibc
// reads one: it accepts the same files, uses the same block of
// transitions and finds the same footer.  It does no I/O: the view points
// into the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ground/local_time.h"

namespace epochconv {

class Tzif {
public:
	std::size_t transition_count() const { return type_of_.size(); }
	std::int64_t transition(std::size_t i) const;
	// The type that holds from transition i on, and its index.
	UtcOffset type_after(std::size_t i) const { return type(type_of_[i]); }
	std::size_t type_index_after(std::size_t i) const { return type_of_[i]; }
	std::size_t type_count() const { return types_.size() / 6; }
	UtcOffset type(std::size_t i) const;
	// glibc's type before the first transition, and for all time in a file
	// without one: the first standard-time type, or the first.
	UtcOffset type_before_transitions() const;
	std::size_t leap_second_count() const { return leaps_.size() / (width_ + 4); }
	// A leap second's record: from `at` on, local times are `correction`
	// seconds behind the count's reading.
	struct LeapSecond {
		std::int64_t at;
		std::int32_t correction;
	};
	LeapSecond leap_second(std::size_t i) const;
	// The POSIX rule for the time after the last transition, or empty.
	std::string_view footer() const { return footer_; }

private:
	friend std::optional<Tzif> read_tzif(std::span<const unsigned char> file);
	std::span<const unsigned char> times_;    // width_ bytes each, big-endian
	std::size_t width_ = 4;
	std::span<const unsigned char> type_of_;  // a type index per transition
	std::span<const unsigned char> types_;    // six bytes each
	std::span<const unsigned char> leaps_;    // width_ + 4 bytes each
	std::string_view footer_;
};

// The file, where glibc would read it.
std::optional<Tzif> read_tzif(std::span<const unsigned char> file);

}  // namespace epochconv
