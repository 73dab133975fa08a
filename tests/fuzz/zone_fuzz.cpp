// Arbitrary bytes as a zone file, for the stream's table: against glibc in
// a helper process, since some crafted files make glibc itself read
// memory it should not, and here, under the sanitizers, against a model
// of what glibc makes of the file, which the table must agree with too.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ground/calendar.h"
#include "glibc/zone.h"

#include "zone_check.h"

namespace {

std::string folder, path;

void install(const uint8_t *data, size_t size)
{
	std::string next = path + ".new";
	FILE *f = fopen(next.c_str(), "wb");
	if (f == nullptr || (size > 0 && fwrite(data, 1, size, f) != size) || fclose(f) != 0 ||
	    rename(next.c_str(), path.c_str()) != 0)
		abort();
}

// The helper's verdict: 0 the stream answered as glibc, 3 it did not, and
// anything else that glibc could not take the file.
int helper_verdict()
{
	std::string program = ZONE_PROBE;
	char *argv[] = { program.data(), path.data(), nullptr };
	std::string tz = "TZ=Zone", tzdir = "TZDIR=" + folder;
	char *envp[] = { tz.data(), tzdir.data(), nullptr };
	pid_t child;
	if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, envp) != 0)
		abort();
	int status = 0;
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

std::vector<uint8_t> file_bytes;

// glibc's answer as the file says it: the first standard type before the
// first transition, each transition's type after it, the last type at the
// end; UTC for a file glibc would not read.
std::optional<std::tm> model(std::int64_t t)
{
	using namespace epochconv;
	std::int32_t offset = 0;
	bool dst = false;
	if (std::optional<Tzif> file = read_tzif(file_bytes); file && file->type_count() > 0) {
		std::size_t n = file->transition_count(), k = 0;
		while (k < n && file->transition(k) <= t)
			k++;
		std::size_t first = 0;
		while (first < file->type_count() && file->type(first).dst)
			first++;
		UtcOffset type = k > 0 ? file->type_after(k - 1) : file->type(first == file->type_count() ? 0 : first);
		offset = type.seconds;
		dst = type.dst;
	}
	if (t < -int_years || t >= int_years)
		return std::nullopt;
	Civil c = civil_from_seconds(t + offset);
	std::tm tm = tm_of(c);
	tm.tm_yday = static_cast<int>(year_day_of(t + offset).days_in);
	tm.tm_isdst = dst;
	tm.tm_gmtoff = offset;
	return tm;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	folder = "/tmp/zone_fuzz." + std::to_string(getpid());
	path = folder + "/Zone";
	mkdir(folder.c_str(), 0700);
	setenv("TZDIR", folder.c_str(), 1);
	setenv("TZ", "Zone", 1);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 1 << 15)
		return 0;
	using namespace epochconv;
	install(data, size);
	if (helper_verdict() == 3)
		abort();
	file_bytes.assign(data, data + size);
	static StreamZone zone;
	zone.load(model);
	for (std::int64_t t : fuzz::moments_of(data, size)) {
		std::optional<std::tm> want = model(t);
		std::optional<LocalTime> got = zone.local_time(t);
		if (want.has_value() != got.has_value() || (want && got->offset != offset_of(*want)))
			abort();
	}
	return 0;
}
