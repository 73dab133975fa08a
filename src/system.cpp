#include "system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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

namespace {

// Whether a call that failed may simply be made again: it was interrupted,
// or its descriptor is non-blocking and had to wait, as it now has.
bool try_again(int fd, short event)
{
	if (errno == EINTR)
		return true;
	if (errno != EAGAIN && errno != EWOULDBLOCK)
		return false;
	pollfd wanted = { fd, event, 0 };
	// No timeout: ppoll waits for as long as it takes.
	return syscall(SYS_ppoll, &wanted, 1, nullptr, nullptr, 0) >= 0 || errno == EINTR;
}

}  // namespace

Result<std::size_t, SystemError> read_some(int fd, std::span<char> into)
{
	for (;;) {
		long n = syscall(SYS_read, fd, into.data(), into.size());
		if (n >= 0)
			return static_cast<std::size_t>(n);
		if (!try_again(fd, POLLIN))
			return Failure{ SystemError{ errno } };
	}
}

Result<std::size_t, SystemError> write_all(int fd, std::string_view bytes)
{
	std::size_t done = 0;
	while (done < bytes.size()) {
		long n = syscall(SYS_write, fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && !try_again(fd, POLLOUT))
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

namespace {

// statx, the one call that reads a file's status with the same layout on
// every target, 32-bit or 64-bit time alike.
FileStatus status_at(int dirfd, const char *path, int flags)
{
	struct statx status;
	if (syscall(SYS_statx, dirfd, path, flags, STATX_BASIC_STATS, &status) != 0)
		return FileStatus{};
	return { true,
		 (status.stx_mode & S_IFMT) == S_IFREG,
		 status.stx_dev_major,
		 status.stx_dev_minor,
		 status.stx_ino,
		 status.stx_size,
		 status.stx_mtime.tv_sec,
		 status.stx_ctime.tv_sec,
		 status.stx_mtime.tv_nsec,
		 status.stx_ctime.tv_nsec };
}

}  // namespace

FileId identify(const Path &path)
{
	if (path.empty())
		return FileId{};
	FileStatus link = status_at(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
	FileStatus file = status_at(AT_FDCWD, path.c_str(), 0);
	// Only a link's own status tells of it; a file's is in `file`.
	bool is_link = link.exists && !link.regular && link.inode != file.inode;
	return { file, is_link ? link : FileStatus{} };
}

FileStatus descriptor_status(int fd)
{
	return status_at(fd, "", AT_EMPTY_PATH);
}

namespace {

// All that fits into `into` from fd, and whether the file holds more.
FileRead read_open_file(int fd, std::span<unsigned char> into, const FileStatus &id)
{
	auto read_into = [fd](std::span<unsigned char> bytes) {
		std::size_t got = 0;
		while (got < bytes.size()) {
			auto n = read_some(fd, std::span(reinterpret_cast<char *>(bytes.data()) + got, bytes.size() - got));
			if (!n)
				return std::optional<std::size_t>();
			if (*n == 0)
				break;
			got += *n;
		}
		return std::optional<std::size_t>(got);
	};
	std::optional<std::size_t> got = read_into(into);
	if (!got)
		return { FileRead::Kind::Failed, {}, id };
	unsigned char more[1];
	std::optional<std::size_t> beyond = *got == into.size() ? read_into(more) : std::optional<std::size_t>(0);
	if (!beyond)
		return { FileRead::Kind::Failed, {}, id };
	return { *beyond != 0 ? FileRead::Kind::TooLarge : FileRead::Kind::Whole, into.first(*got), id };
}

}  // namespace

OpenFile open_regular(const Path &path)
{
	if (path.empty())
		return { -1, {} };
	// Opening a FIFO that has no writer would wait for one for ever.
	auto fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
	if (fd < 0)
		return { -1, {} };
	FileStatus status = status_at(fd, "", AT_EMPTY_PATH);
	if (!status.regular) {
		close_file(fd);
		return { -1, status };
	}
	return { fd, status };
}

void close_file(int fd)
{
	syscall(SYS_close, fd);
}

FileRead read_file(const Path &path, std::span<unsigned char> into)
{
	OpenFile file = open_regular(path);
	if (file.fd < 0)
		return { file.status.exists ? FileRead::Kind::NotRegular : FileRead::Kind::Missing, {}, file.status };
	FileRead read = read_open_file(file.fd, into, file.status);
	close_file(file.fd);
	return read;
}

}  // namespace epochconv
