// The few system calls the programs make, and the environment they read.
//
// The calls go through syscall(2) by number: one libc symbol for all of
// them, where each function of their own would cost every run a lookup
// at start-up.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <span>
#include <string_view>

#include "result.h"
#include "text.h"

static_assert(sizeof(std::time_t) >= 8,
	      "time_t must have 64 bits: build with -D_TIME_BITS=64 "
	      "-D_FILE_OFFSET_BITS=64 against glibc 2.34 or later");

namespace epochconv {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// A failed call's errno.
struct SystemError {
	int number;
};

// strerror's text for it.
std::string_view describe(SystemError error);

// The value of an environment variable, if it is set.
std::optional<std::string_view> environment(const char *name);

// Some bytes, or none at the end of the input.
Result<std::size_t, SystemError> read_some(int fd, std::span<char> into);

// All of bytes, or the error that stopped them.
Result<std::size_t, SystemError> write_all(int fd, std::string_view bytes);

// "program: text" and a newline on standard error, in one write so that
// it stays whole; there is nowhere to tell of a failure to write it.
void report(std::string_view program, std::string_view text);

// Whether a read of fd would return at once.
bool input_ready(int fd);

// A path for the kernel: NUL-terminated, or empty where it would be too
// long to be one.
class Path {
public:
	template <typename... Parts>
	explicit Path(const Parts &...parts)
	{
		text_.append(parts...);
		if (text_.size() >= capacity)
			text_.clear();
		text_.append('\0');
	}
	bool empty() const { return text_.size() <= 1; }
	const char *c_str() const { return text_.view().data(); }
	std::string_view view() const { return slice(text_.view(), 0, text_.size() - 1); }

private:
	static constexpr std::size_t capacity = 4096;  // PATH_MAX, its NUL included
	Text<capacity + 1> text_;
};

// The first bytes of a file, at most into.size(); none if it cannot be
// opened or read.
std::optional<std::span<const unsigned char>> read_file(const Path &path, std::span<unsigned char> into);

}  // namespace epochconv
