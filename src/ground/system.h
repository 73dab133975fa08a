// This file makes the few system calls the programs make, and reads the
// environment.
//
// The calls are made by number, directly on x86-64 and through syscall(2)
// elsewhere: at most one libc symbol for all of them, where each function
// of their own would cost every run a lookup at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "ground/result.h"
#include "ground/text.h"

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

// Some bytes, or none at the end of the input.  A descriptor that another
// process made non-blocking is waited for, not taken for broken.
Result<std::size_t, SystemError> read_some(int fd, std::span<char> into);

// All of bytes, or the error that stopped them; waits as read_some does.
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
	// Made at compile time, as a static one is, it is all zeros, its
	// first byte the NUL, so that it lies in the program's zeroed memory.
	constexpr Path()
	{
		if (!std::is_constant_evaluated())
			text_.append('\0');
	}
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

// What tells one file from another, and a file from itself changed: a
// replacement renamed over it, or new bytes written into it.
struct FileStatus {
	bool exists;
	bool regular;
	std::uint32_t device_major, device_minor;
	std::uint64_t inode, size;
	std::int64_t modified, changed;  // seconds
	std::uint32_t modified_ns, changed_ns;
	bool operator==(const FileStatus &) const = default;
};

// A path's file, links followed as glibc's open follows them, and the
// path itself where it is a symbolic link: a link made anew and renamed
// over the old one has another change time, even where it points to the
// same file, so a link flipped away and back is told from one untouched.
struct FileId {
	FileStatus file;  // one that does not exist if it cannot be found
	FileStatus link;  // one that does not exist if the path is no link
	bool operator==(const FileId &) const = default;
};
FileId identify(const Path &path);
// The status of the file an open descriptor reads.
FileStatus descriptor_status(int fd);

// A regular file as read: all of it, or why there is nothing.
struct FileRead {
	enum class Kind {
		Missing,     // nothing there that can be opened
		NotRegular,  // a FIFO, a device or a folder, which is not read
		Failed,      // opened, but a read failed
		Whole,
	} kind;
	std::span<const unsigned char> bytes;
	FileStatus id;  // of the file opened
};

// Reads the whole of a regular file without waiting, as opening a FIFO
// would wait for a writer: into `small` where it fits, else into memory
// mapped for it, which the next call of a file larger than `small` gives
// back.  A FIFO, a device or a folder is not read.
FileRead read_whole_file(const Path &path, std::span<unsigned char> small);

// A file of the process's own that glibc reads as UTC: a zone file with no
// transition and one type of offset 0, at a path of /proc/self/fd, empty
// where it cannot be made.  It is open only while this lives, so that a
// process short of descriptors needs no more of them afterwards.
class UtcZoneFile {
public:
	UtcZoneFile();
	~UtcZoneFile();
	UtcZoneFile(const UtcZoneFile &) = delete;
	UtcZoneFile &operator=(const UtcZoneFile &) = delete;
	const Path &path() const { return path_; }

private:
	int fd_ = -1;
	Path path_;
};

// Whether the process runs with more privilege than its user's, set-user-ID
// or set-group-ID, as glibc then refuses some zone names.
bool set_user_id_run();

}  // namespace epochconv
