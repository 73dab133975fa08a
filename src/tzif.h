// A TZif zone file (RFC 8536), read from its bytes as glibc reads one:
// the same files accepted, the same block of transitions used, the same
// footer found.  No I/O: the view points into the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "result.h"

namespace epochconv {

// Why glibc would not read a file.
enum class TzifError {
	NoMagic,     // not a TZif file at all
	Truncated,   // it ends before its counts say
	BadCounts,   // more standard or UT flags than types
	BadIndex,    // a transition to a type that does not exist
	BadType,     // a type's DST flag is not 0 or 1, or its name lies outside
	PastTheBytes,  // the first bytes of a larger file end before its second header
};

// Where each part of the data that glibc uses lies, as its headers say,
// in offsets from the file's start.
struct TzifLayout {
	std::uint64_t width;  // of a transition's time: 4 or 8 bytes
	std::uint64_t times_at, transitions;
	std::uint64_t type_of_at;
	std::uint64_t types_at, types;
	std::uint64_t chars;
	std::uint64_t leap_seconds;
	std::uint64_t data_end;  // where a footer may follow

	// The end of the bytes that glibc checks one by one: the type of
	// each transition, and the types.
	std::uint64_t checked_end() const { return types_at + 6 * types; }
	// What glibc refuses among those of the bytes read at `at`.
	std::optional<TzifError> fault_in(std::uint64_t at, std::span<const unsigned char> bytes) const;
};

// The layout of a file of file_size bytes that begins with these bytes,
// once its headers and sizes pass glibc's checks.
Result<TzifLayout, TzifError> tzif_layout(std::span<const unsigned char> first_bytes, std::uint64_t file_size);

class Tzif;
Result<Tzif, TzifError> read_tzif(std::span<const unsigned char> file);

struct TzifType {
	std::int32_t offset;  // seconds east of UTC
	bool dst;
};

class Tzif {
public:
	std::size_t transition_count() const { return type_of_.size(); }
	std::int64_t transition(std::size_t i) const;
	// The type that holds from transition i on.
	TzifType type_after(std::size_t i) const { return type(type_of_[i]); }
	std::size_t type_count() const { return types_.size() / 6; }
	TzifType type(std::size_t i) const;
	std::size_t leap_second_count() const { return leap_seconds_; }
	// The POSIX rule for the time after the last transition, or empty.
	std::string_view footer() const { return footer_; }

private:
	friend Result<Tzif, TzifError> read_tzif(std::span<const unsigned char> file);
	std::span<const unsigned char> times_;    // width_ bytes each, big-endian
	std::size_t width_ = 4;
	std::span<const unsigned char> type_of_;  // a type index per transition
	std::span<const unsigned char> types_;    // six bytes each
	std::size_t leap_seconds_ = 0;
	std::string_view footer_;
};

}  // namespace epochconv
