// What the fuzzing targets share: the zone as a stream keeps it and as
// glibc alone answers it, and bytes fed to a program's stream.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "glibc_zone.h"
#include "program.h"
#include "stream.h"
#include "stream_zone.h"

namespace fuzz {

// A zone loaded, and one never loaded, which asks glibc for everything.
inline epochconv::StreamZone zone, nothing;
inline int devnull = -1;

inline void as_stream(const epochconv::Program &program, const uint8_t *bytes, size_t n)
{
	int fd = memfd_create("stream", 0);
	if (fd < 0 || write(fd, bytes, n) != static_cast<ssize_t>(n))
		abort();
	lseek(fd, 0, SEEK_SET);
	epochconv::run_stream(program, zone, { fd, devnull });
	close(fd);
}

// The line of a conversion, or its message.
inline std::string said(const epochconv::Answer &answer)
{
	return std::string(answer ? answer->line.view() : answer.error().text().view());
}

// The operands' bytes of an input whose first byte is even; an input whose
// first byte is odd goes to the program's stream instead.
inline std::optional<std::string_view> operands_of(const epochconv::Program &program, const uint8_t *data,
						    size_t size)
{
	if (size == 0 || size > 2 * epochconv::max_line)
		return std::nullopt;
	if (data[0] & 1) {
		as_stream(program, data + 1, size - 1);
		return std::nullopt;
	}
	return std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1);
}

}  // namespace fuzz

// Each fuzzing target is a program of its own, with this once.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	setenv("TZ", "America/New_York", 0);
	fuzz::zone.load();
	fuzz::devnull = open("/dev/null", O_WRONLY);
	return 0;
}
