// Text built in fixed buffers, without the heap or stdio.
//
// Every libc function a program names costs each run a symbol lookup at
// start-up, as binding is immediate; so messages are joined here rather
// than formatted by printf, and no loop here may become a call to memcpy
// or strlen (the build forbids the compilers to make one).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace epochconv {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// isspace in the C locale.
constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// string_view's own searches and comparisons call memchr and memcmp, and
// its substr may throw, so the library uses these.

// count bytes of s from `from`, or as many as there are.
constexpr std::string_view slice(std::string_view s, std::size_t from, std::size_t count = std::string_view::npos)
{
	if (from > s.size())
		from = s.size();
	if (count > s.size() - from)
		count = s.size() - from;
	return { s.data() + from, count };
}

constexpr std::size_t find_byte(std::string_view s, char c, std::size_t from = 0)
{
	for (std::size_t i = from; i < s.size(); i++)
		if (s[i] == c)
			return i;
	return std::string_view::npos;
}

// A NUL-terminated string as a view.
constexpr std::string_view view_of(const char *s)
{
	std::size_t n = 0;
	while (s[n] != '\0')
		n++;
	return { s, n };
}

constexpr bool same_text(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (std::size_t i = 0; i < a.size(); i++)
		if (a[i] != b[i])
			return false;
	return true;
}

constexpr bool begins_with(std::string_view s, std::string_view prefix)
{
	return s.size() >= prefix.size() && same_text(slice(s, 0, prefix.size()), prefix);
}

constexpr bool contains(std::string_view s, std::string_view part)
{
	for (std::size_t i = 0; i + part.size() <= s.size(); i++)
		if (same_text(slice(s, i, part.size()), part))
			return true;
	return false;
}

// At most N bytes, appended in pieces and cut at the capacity.
template <std::size_t N>
class Text {
public:
	constexpr Text() = default;

	template <typename... Parts>
	constexpr explicit Text(const Parts &...parts) { append(parts...); }

	constexpr void clear() { size_ = 0; }

	template <typename... Parts>
	constexpr Text &append(const Parts &...parts)
	{
		(add(piece(parts)), ...);
		return *this;
	}

	constexpr Text &append(char c)
	{
		if (size_ < N)
			bytes_[size_++] = c;
		return *this;
	}

	constexpr std::string_view view() const { return { bytes_, size_ }; }
	constexpr operator std::string_view() const { return view(); }
	constexpr std::size_t size() const { return size_; }

private:
	// A literal's length is known without strlen.
	template <std::size_t M>
	static constexpr std::string_view piece(const char (&literal)[M]) { return { literal, M - 1 }; }
	static constexpr std::string_view piece(std::string_view s) { return s; }

	constexpr void add(std::string_view s)
	{
		std::size_t n = s.size() < N - size_ ? s.size() : N - size_;
		char *to = bytes_ + size_;
		for (std::size_t i = 0; i < n; i++)
			to[i] = s[i];
		size_ += n;
	}

	std::size_t size_ = 0;
	char bytes_[N];  // only the first size_ are ever read
};

// Decimal digits of n, with a minus sign if it is negative.
class Decimal {
public:
	explicit Decimal(std::int64_t n)
	{
		size_ = static_cast<std::size_t>(std::to_chars(digits_, digits_ + sizeof digits_, n).ptr - digits_);
	}
	constexpr operator std::string_view() const { return { digits_, size_ }; }

private:
	char digits_[20];  // "-9223372036854775808"
	std::size_t size_;
};

// An argument as a message shows it: bytes a terminal could take for a
// control sequence escaped, and cut after its first 64.
inline constexpr std::size_t quote_max = 64;
using Quoted = Text<quote_max * 4 + 3>;
Quoted quote(std::string_view arg);

// One line of a message: the longest holds two quoted arguments.  Large,
// so never copied: a copy would be a call to memcpy.
using Message = Text<2 * sizeof(Quoted) + 128>;

// An operand to be shown quoted in a message.
struct Quote {
	std::string_view operand;
};

// A message kept as its pieces, text and operands to quote, until it is
// written: small enough to return and copy as plain data.
class Refusal {
public:
	template <typename... Parts>
	constexpr explicit Refusal(const Parts &...parts)
	{
		static_assert(sizeof...(Parts) <= max_parts);
		(add(parts), ...);
	}
	Message text() const;

private:
	static constexpr std::size_t max_parts = 5;
	template <std::size_t M>
	constexpr void add(const char (&literal)[M]) { add(std::string_view(literal, M - 1)); }
	constexpr void add(std::string_view part) { parts_[count_++] = part; }
	constexpr void add(Quote quote)
	{
		quoted_ = static_cast<unsigned char>(quoted_ | 1u << count_);
		parts_[count_++] = quote.operand;
	}

	std::string_view parts_[max_parts];
	unsigned char count_ = 0, quoted_ = 0;
};

}  // namespace epochconv
