#include "ground/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace epochconv {
namespace {

// A call's argument as the machine word the kernel takes it in.
template <typename T>
long word(T value)
{
	if constexpr (std::is_null_pointer_v<T>)
		return 0;
	else if constexpr (std::is_pointer_v<T>)
		return reinterpret_cast<long>(value);
	else
		return static_cast<long>(value);
}

// The kernel's own answer: the result, or the error number negated, as
// only the last 4095 values are.
bool failed(long answer)
{
	return answer < 0 && answer >= -4095;
}

#if defined(__x86_64__)
// Made directly on x86-64, which spares every run the start-up lookups of
// syscall and errno: the number in rax, the arguments in rdi, rsi, rdx,
// r10, r8 and r9; the instruction itself takes rcx and r11.
long kernel_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0)
{
	register long r10 asm("r10") = d;
	register long r8 asm("r8") = e;
	register long r9 asm("r9") = f;
	long answer;
	asm volatile("syscall"
		     : "=a"(answer)
		     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
		     : "rcx", "r11", "memory");
	return answer;
}
#else
// Elsewhere through syscall(2), its failure made the kernel's form.
long kernel_call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0)
{
	long answer = syscall(number, a, b, c, d, e, f);
	return answer == -1 ? -errno : answer;
}
#endif

template <typename... Args>
long call(long number, Args... args)
{
	return kernel_call(number, word(args)...);
}

}  // namespace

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
bool try_again(int fd, short event, long error)
{
	if (error == -EINTR)
		return true;
	if (error != -EAGAIN && error != -EWOULDBLOCK)
		return false;
	pollfd wanted = { fd, event, 0 };
	// No timeout: ppoll waits for as long as it takes.
	long waited = call(SYS_ppoll, &wanted, 1, nullptr, nullptr, 0);
	return !failed(waited) || waited == -EINTR;
}

}  // namespace

Result<std::size_t, SystemError> read_some(int fd, std::span<char> into)
{
	for (;;) {
		long n = call(SYS_read, fd, into.data(), into.size());
		if (!failed(n))
			return static_cast<std::size_t>(n);
		if (!try_again(fd, POLLIN, n))
			return Failure{ SystemError{ static_cast<int>(-n) } };
	}
}

Result<std::size_t, SystemError> write_all(int fd, std::string_view bytes)
{
	std::size_t done = 0;
	while (done < bytes.size()) {
		long n = call(SYS_write, fd, bytes.data() + done, bytes.size() - done);
		if (failed(n) && !try_again(fd, POLLOUT, n))
			return Failure{ SystemError{ static_cast<int>(-n) } };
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
	return call(SYS_ppoll, &wanted, 1, no_wait, nullptr, 0) != 0;
}

namespace {

// statx, the one call that reads a file's status with the same layout on
// every target, 32-bit or 64-bit time alike.
FileStatus status_at(int dirfd, const char *path, int flags)
{
	struct statx status;
	if (call(SYS_statx, dirfd, path, flags, STATX_BASIC_STATS, &status) != 0)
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

#ifdef SYS_mmap2
constexpr long mmap_call = SYS_mmap2;  // 32-bit targets; the offset is 0 in any unit
#else
constexpr long mmap_call = SYS_mmap;
#endif

// Memory for a file larger than the caller's buffer; the one mapped for the
// file before is given back first.
std::span<unsigned char> mapped_memory(std::size_t size)
{
	static constinit unsigned char *mapped = nullptr;
	static constinit std::size_t mapped_size = 0;
	if (mapped != nullptr)
		call(SYS_munmap, mapped, mapped_size);
	long at = call(mmap_call, nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	mapped = failed(at) ? nullptr : reinterpret_cast<unsigned char *>(at);
	mapped_size = mapped == nullptr ? 0 : size;
	return { mapped, mapped_size };
}

// As many bytes from the file's start as fit; none where a read failed.
// lseek takes a long offset on every target, where pread's 64-bit one would
// take two registers, aligned, on some.
std::optional<std::size_t> read_from_start(int fd, std::span<unsigned char> into)
{
	if (call(SYS_lseek, fd, 0L, SEEK_SET) != 0)
		return std::nullopt;
	std::size_t got = 0;
	while (got < into.size()) {
		Result<std::size_t, SystemError> n =
			read_some(fd, { reinterpret_cast<char *>(into.data()) + got, into.size() - got });
		if (!n)
			return std::nullopt;
		if (*n == 0)
			break;
		got += *n;
	}
	return got;
}

// The whole of an open file, in a buffer a byte larger than its size, so
// that a full one tells of a file that grew while it was read: it is read
// again into one twice as large.
FileRead read_open_file(int fd, std::span<unsigned char> small, const FileStatus &id)
{
	std::size_t size = static_cast<std::size_t>(id.size) + 1;
	for (int tries = 0; tries < 8; tries++, size *= 2) {
		std::span<unsigned char> into = size <= small.size() ? small.first(size) : mapped_memory(size);
		if (into.empty())
			return { FileRead::Kind::Failed, {}, id };
		std::optional<std::size_t> got = read_from_start(fd, into);
		if (!got)
			return { FileRead::Kind::Failed, {}, id };
		if (*got < into.size())
			return { FileRead::Kind::Whole, into.first(*got), id };
	}
	return { FileRead::Kind::Failed, {}, id };
}

}  // namespace

FileRead read_whole_file(const Path &path, std::span<unsigned char> small)
{
	if (path.empty())
		return { FileRead::Kind::Missing, {}, {} };
	// Opening a FIFO that has no writer would wait for one for ever.
	long opened = call(SYS_openat, AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (failed(opened))
		return { FileRead::Kind::Missing, {}, {} };
	auto fd = static_cast<int>(opened);
	FileStatus status = status_at(fd, "", AT_EMPTY_PATH);
	FileRead read = status.regular ? read_open_file(fd, small, status) : FileRead{ FileRead::Kind::NotRegular, {}, status };
	call(SYS_close, fd);
	return read;
}

UtcZoneFile::UtcZoneFile()
{
	// The first form's header, its counts (one type and four bytes of
	// names), the type and its name.
	static constexpr unsigned char zone[] = { 'T', 'Z', 'i', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
						  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 4,
						  0, 0, 0, 0, 0, 0, 'U', 'T', 'C', 0 };
	long made = call(SYS_memfd_create, "utc-zone", MFD_CLOEXEC);
	if (failed(made))
		return;
	fd_ = static_cast<int>(made);
	if (!write_all(fd_, { reinterpret_cast<const char *>(zone), sizeof zone })) {
		call(SYS_close, fd_);
		fd_ = -1;
		return;
	}
	path_ = Path("/proc/self/fd/", Decimal(fd_));
}

UtcZoneFile::~UtcZoneFile()
{
	if (fd_ >= 0)
		call(SYS_close, fd_);
}

bool set_user_id_run()
{
#ifdef SYS_getuid32
	constexpr long ids[] = { SYS_getuid32, SYS_geteuid32, SYS_getgid32, SYS_getegid32 };
#else
	constexpr long ids[] = { SYS_getuid, SYS_geteuid, SYS_getgid, SYS_getegid };
#endif
	return call(ids[0]) != call(ids[1]) || call(ids[2]) != call(ids[3]);
}

}  // namespace epochconv
