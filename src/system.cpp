#include "system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace epochconv {

std::string_view describe(SystemError error)
{
	return view_of(std::strerror(error.number));
}

std::optional<std::string_view> environment(const char *name)
{
	const char *value = std::getenv(name);
	if (value == nullptr)
		return std::nullopt;
	return view_of(value);
}

Result<std::size_t, SystemError> read_some(int fd, std::span<char> into)
{
	for (;;) {
		long n = syscall(SYS_read, fd, into.data(), into.size());
		if (n >= 0)
			return static_cast<std::size_t>(n);
		if (errno != EINTR)
			return Failure{ SystemError{ errno } };
	}
}

Result<std::size_t, SystemError> write_all(int fd, std::string_view bytes)
{
	std::size_t done = 0;
	while (done < bytes.size()) {
		long n = syscall(SYS_write, fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno != EINTR)
			return Failure{ SystemError{ errno } };
		if (n > 0)
			done += static_cast<std::size_t>(n);
	}
	return done;
}

void report(std::string_view program, std::string_view text)
{
	Text<sizeof(Message) + 64> line(program, ": ", text);
	line.append('\n');
	(void)write_all(standard_error, line);
}

bool input_ready(int fd)
{
	pollfd wanted = { fd, POLLIN, 0 };
	// ppoll is the call every target has; a zero timeout reads the same
	// in either width of the kernel's timespec.
	long no_wait[2] = { 0, 0 };
	return syscall(SYS_ppoll, &wanted, 1, no_wait, nullptr, 0) != 0;
}

std::optional<std::span<const unsigned char>> read_file(const Path &path, std::span<unsigned char> into)
{
	if (path.empty())
		return std::nullopt;
	auto fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC));
	if (fd < 0)
		return std::nullopt;
	std::size_t got = 0;
	bool failed = false;
	while (got < into.size()) {
		auto n = read_some(fd, std::span(reinterpret_cast<char *>(into.data()) + got, into.size() - got));
		if (!n)
			failed = true;
		if (!n || *n == 0)
			break;
		got += *n;
	}
	syscall(SYS_close, fd);
	if (failed)
		return std::nullopt;
	return into.first(got);
}

}  // namespace epochconv
