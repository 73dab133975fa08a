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

#include "glibc/glibc_zone.h"
#include "command/program.h"
#include "command/lines.h"
#include "stream/stream_zone.h"

namespace fuzz {

// A zone loaded, and one never loaded, which asks glibc for everything.
inline epochconv::StreamZone zone, nothing;

// What a file made for output holds.
inline std::string contents(int fd)
{
	std::string bytes(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
	if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
		abort();
	return bytes;
}

// The bytes as a stream's input, whose plain lines must get the lines and
// status that the conversion gives them.
inline void as_stream(const epochconv::Program &program, const uint8_t *bytes, size_t n)
{
	int fd = memfd_create("stream", 0);
	if (fd < 0 || write(fd, bytes, n) != static_cast<ssize_t>(n))
		abort();
	std::string out[2];
	epochconv::Status status[2];
	for (epochconv::Reading reading : { epochconv::Reading::Fast, epochconv::Reading::Full }) {
		int to = memfd_create("lines", 0);
		lseek(fd, 0, SEEK_SET);
		epochconv::StreamSetup setup{ fd, to };
		setup.reading = reading;
		auto i = static_cast<std::size_t>(reading == epochconv::Reading::Full);
		status[i] = epochconv::run_stream(program, zone, setup);
		out[i] = contents(to);
		close(to);
	}
	if (out[0] != out[1] || status[0] != status[1])
		abort();
	close(fd);
}

// The line of a conversion and its warnings, or its message.
template <typename Zone>
std::string said(const epochconv::Program &program, epochconv::Operands operands, Zone &zone,
		 epochconv::Checking checking = epochconv::Checking::AsGlibc)
{
	epochconv::Warnings warnings;
	epochconv::Answer answer = program.convert(operands, zone, warnings, checking);
	if (!answer)
		return std::string(answer.error().text().view());
	std::string said(answer->line.view());
	for (const epochconv::Warning &warning : warnings.all())
		said += std::string(warning.text().view()) + "\n";
	return said;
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
	return 0;
}
