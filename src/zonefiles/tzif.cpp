#include "zonefiles/tzif.h"

#include <optional>

#include "ground/text.h"

namespace epochconv {
namespace {

std::uint64_t big_endian(std::span<const unsigned char> bytes)
{
	std::uint64_t value = 0;
	for (unsigned char b : bytes)
		value = value << 8 | b;
	return value;
}

std::int32_t big_endian_32(std::span<const unsigned char> bytes)
{
	return static_cast<std::int32_t>(static_cast<std::uint32_t>(big_endian(bytes.first(4))));
}

// Bytes taken from the front of a file; asking past its end fails, and
// the failure sticks, so that a run of reads is checked once.
class ByteReader {
public:
	explicit ByteReader(std::span<const unsigned char> bytes) : rest_(bytes) {}

	std::span<const unsigned char> take(std::uint64_t n)
	{
		if (failed_ || n > rest_.size()) {
			failed_ = true;
			return {};
		}
		std::span<const unsigned char> taken = rest_.first(static_cast<std::size_t>(n));
		rest_ = rest_.subspan(static_cast<std::size_t>(n));
		return taken;
	}
	std::uint32_t u32()
	{
		std::span<const unsigned char> bytes = take(4);
		return failed_ ? 0 : static_cast<std::uint32_t>(big_endian(bytes));
	}
	bool failed() const { return failed_; }
	std::span<const unsigned char> rest() const { return rest_; }

private:
	std::span<const unsigned char> rest_;
	bool failed_ = false;
};

struct Header {
	unsigned char version;  // 0 for the first form
	std::uint64_t ut_flags, standard_flags, leap_seconds, times, types, chars;
};

// A header, where its magic and its counts are as glibc needs them.
std::optional<Header> read_header(ByteReader &in)
{
	std::span<const unsigned char> magic = in.take(4);
	if (in.failed() || magic[0] != 'T' || magic[1] != 'Z' || magic[2] != 'i' || magic[3] != 'f')
		return std::nullopt;
	std::span<const unsigned char> version_and_reserved = in.take(16);
	Header h{};
	h.version = in.failed() ? 0 : version_and_reserved[0];
	h.ut_flags = in.u32();
	h.standard_flags = in.u32();
	h.leap_seconds = in.u32();
	h.times = in.u32();
	h.types = in.u32();
	h.chars = in.u32();
	if (in.failed() || h.standard_flags > h.types || h.ut_flags > h.types)
		return std::nullopt;
	return h;
}

// The bytes of a block's data, each time `width` bytes wide.
std::uint64_t data_size(const Header &h, std::uint64_t width)
{
	return h.times * (width + 1) + h.types * 6 + h.chars + h.leap_seconds * (width + 4) +
	       h.standard_flags + h.ut_flags;
}

// A file of the second form or later carries its first block for readers
// of 32-bit times only; glibc skips to the second one and its footer.
std::optional<Header> read_used_header(ByteReader &in)
{
	std::optional<Header> first = read_header(in);
	if (!first || first->version == 0)
		return first;
	in.take(data_size(*first, 4));
	return read_header(in);
}

// Whether every transition's type exists, and every type's DST flag is 0
// or 1 and its name's index lies within the names, as glibc checks them.
bool types_valid(std::span<const unsigned char> type_of, std::span<const unsigned char> types, std::uint64_t chars)
{
	std::size_t count = types.size() / 6;
	for (unsigned char index : type_of)
		if (index >= count)
			return false;
	for (std::size_t at = 0; at < types.size(); at += 6)
		if (types[at + 4] > 1 || types[at + 5] > chars)
			return false;
	return true;
}

// The footer lies between a newline after the data and the last byte,
// which should be a newline too; glibc reads it up to a NUL.
std::string_view footer_of(std::span<const unsigned char> rest)
{
	if (rest.empty() || rest[0] != '\n')
		return {};
	std::string_view text(reinterpret_cast<const char *>(rest.data()) + 1, rest.size() - 2);
	return slice(text, 0, find_byte(text, '\0'));
}

// A time of either form: four bytes, signed, or eight.
std::int64_t time_of(std::span<const unsigned char> bytes)
{
	std::uint64_t bits = big_endian(bytes);
	if (bytes.size() == 4)
		return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
	return static_cast<std::int64_t>(bits);
}

}  // namespace

std::int64_t Tzif::transition(std::size_t i) const
{
	return time_of(times_.subspan(i * width_, width_));
}

Tzif::LeapSecond Tzif::leap_second(std::size_t i) const
{
	std::span<const unsigned char> record = leaps_.subspan(i * (width_ + 4), width_ + 4);
	return { time_of(record.first(width_)), big_endian_32(record.subspan(width_)) };
}

UtcOffset Tzif::type(std::size_t i) const
{
	std::span<const unsigned char> t = types_.subspan(i * 6, 6);
	return { big_endian_32(t), t[4] != 0 };
}

UtcOffset Tzif::type_before_transitions() const
{
	std::size_t first = 0;
	while (first < type_count() && type(first).dst)
		first++;
	return type(first == type_count() ? 0 : first);
}

std::optional<Tzif> read_tzif(std::span<const unsigned char> file)
{
	ByteReader in(file);
	std::optional<Header> header = read_used_header(in);
	if (!header)
		return std::nullopt;
	const Header &h = *header;
	std::size_t width = h.version == 0 ? 4 : 8;
	Tzif zone;
	zone.width_ = width;
	zone.times_ = in.take(h.times * width);
	zone.type_of_ = in.take(h.times);
	zone.types_ = in.take(h.types * 6);
	in.take(h.chars);
	zone.leaps_ = in.take(h.leap_seconds * (width + 4));
	in.take(h.standard_flags + h.ut_flags);
	// The second form needs room for its footer's two newlines at least.
	if (width == 8 && in.rest().size() < 2)
		return std::nullopt;
	if (in.failed() || !types_valid(zone.type_of_, zone.types_, h.chars))
		return std::nullopt;
	if (width == 8)
		zone.footer_ = footer_of(in.rest());
	return zone;
}

}  // namespace epochconv
