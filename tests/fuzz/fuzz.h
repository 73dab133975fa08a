// What both fuzzing targets share, included after the program's source:
// the zone as a stream caches it and as glibc answers it directly, and
// bytes fed to the program's stream.
#include <cstdint>
#include <sys/mman.h>

static struct zone cached, direct;
static int devnull;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	struct tm tm;

	setenv("TZ", "America/New_York", 0);
	zoneinit(&cached, &tm);
	memset(&direct, 0, sizeof direct);
	direct.kind = DIRECT;
	devnull = open("/dev/null", O_WRONLY);
	return 0;
}

static void asstream(const char *bytes, size_t n)
{
	int fd = memfd_create("stream", 0);
	if (fd < 0 || write(fd, bytes, n) != (ssize_t)n)
		abort();
	lseek(fd, 0, SEEK_SET);
	stream(fd, devnull, &cached);
	close(fd);
}
