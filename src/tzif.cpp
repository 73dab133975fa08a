#include "tzif.h"

#include <optional>

#include "text.h"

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

Result<Header, TzifError> read_header(ByteReader &in)
{
	std::span<const unsigned char> magic = in.take(4);
	if (in.failed() || magic[0] != 'T' || magic[1] != 'Z' || magic[2] != 'i' || magic[3] != 'f')
		return Failure{ TzifError::NoMagic };
	std::span<const unsigned char> version_and_reserved = in.take(16);
	Header h{};
	h.version = in.failed() ? 0 : version_and_reserved[0];
	h.ut_flags = in.u32();
	h.standard_flags = in.u32();
	h.leap_seconds = in.u32();
	h.times = in.u32();
	h.types = in.u32();
	h.chars = in.u32();
	if (in.failed())
		return Failure{ TzifError::Truncated };
	if (h.standard_flags > h.types || h.ut_flags > h.types)
		return Failure{ TzifError::BadCounts };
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
// `beyond` is how much of the file follows the bytes at hand.
Result<Header, TzifError> read_used_header(ByteReader &in, std::uint64_t beyond)
{
	constexpr std::uint64_t header_size = 44;
	Result<Header, TzifError> first = read_header(in);
	if (!first || first->version == 0)
		return first;
	std::uint64_t skipped = data_size(*first, 4);
	if (skipped > in.rest().size() + beyond)
		return Failure{ TzifError::Truncated };
	if (beyond > 0 && skipped + header_size > in.rest().size())
		return Failure{ TzifError::PastTheBytes };
	in.take(skipped);
	return read_header(in);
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

}  // namespace

std::int64_t Tzif::transition(std::size_t i) const
{
	std::uint64_t bits = big_endian(times_.subspan(i * width_, width_));
	if (width_ == 4)
		return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
	return static_cast<std::int64_t>(bits);
}

TzifType Tzif::type(std::size_t i) const
{
	std::span<const unsigned char> t = types_.subspan(i * 6, 6);
	return { big_endian_32(t), t[4] != 0 };
}

std::optional<TzifError> TzifLayout::fault_in(std::uint64_t at, std::span<const unsigned char> bytes) const
{
	// The part of [from, to) that the bytes hold, as offsets into them.
	auto overlap = [&](std::uint64_t from, std::uint64_t to) {
		std::uint64_t first = from > at ? from - at : 0;
		std::uint64_t last = to > at ? (to - at < bytes.size() ? to - at : bytes.size()) : 0;
		return std::pair{ first, last };
	};
	auto [index_from, index_to] = overlap(type_of_at, type_of_at + transitions);
	for (std::uint64_t i = index_from; i < index_to; i++)
		if (bytes[i] >= types)
			return TzifError::BadIndex;
	auto [type_from, type_to] = overlap(types_at, checked_end());
	for (std::uint64_t i = type_from; i < type_to; i++) {
		std::uint64_t field = (at + i - types_at) % 6;
		if ((field == 4 && bytes[i] > 1) || (field == 5 && bytes[i] > chars))
			return TzifError::BadType;
	}
	return std::nullopt;
}

Result<TzifLayout, TzifError> tzif_layout(std::span<const unsigned char> first_bytes, std::uint64_t file_size)
{
	ByteReader in(first_bytes);
	// A file that grew while it was read is as long as what was read.
	std::uint64_t beyond = file_size > first_bytes.size() ? file_size - first_bytes.size() : 0;
	Result<Header, TzifError> header = read_used_header(in, beyond);
	if (!header)
		return Failure{ header.error() };
	const Header &h = *header;
	std::uint64_t width = h.version == 0 ? 4 : 8;
	// The second form needs room for its footer's two newlines at least.
	if (data_size(h, width) + (width == 8 ? 2 : 0) > in.rest().size() + beyond)
		return Failure{ TzifError::Truncated };
	std::uint64_t times_at = first_bytes.size() - in.rest().size(), type_of_at = times_at + h.times * width;
	return TzifLayout{ width,	   times_at, h.times,	     type_of_at, type_of_at + h.times,
			   h.types,	   h.chars,  h.leap_seconds, times_at + data_size(h, width) };
}

Result<Tzif, TzifError> read_tzif(std::span<const unsigned char> file)
{
	Result<TzifLayout, TzifError> layout = tzif_layout(file, file.size());
	if (!layout)
		return Failure{ layout.error() };
	if (std::optional<TzifError> fault = layout->fault_in(0, file))
		return Failure{ *fault };
	auto part = [&file](std::uint64_t at, std::uint64_t size) {
		return file.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(size));
	};
	Tzif zone;
	zone.width_ = static_cast<std::size_t>(layout->width);
	zone.times_ = part(layout->times_at, layout->transitions * layout->width);
	zone.type_of_ = part(layout->type_of_at, layout->transitions);
	zone.types_ = part(layout->types_at, layout->types * 6);
	zone.leap_seconds_ = static_cast<std::size_t>(layout->leap_seconds);
	if (layout->width == 8)
		zone.footer_ = footer_of(file.subspan(static_cast<std::size_t>(layout->data_end)));
	return zone;
}

}  // namespace epochconv
